// The network module's replies (link/module_reply.h). Byte 0 even: a
// discovery, the rest a series of datagrams (a length byte, then the bytes;
// a datagram longer than what the record misses arrives cut, as a receive
// with MSG_TRUNC delivers it). Byte 0 odd: the rest is one status reply.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "link/module.h"
#include "link/module_reply.h"

namespace {

using prn::fuzz::Check;

// The assembled record must equal the received bytes. Its address text is bytes 8, 7, 6 and 5 in
// dotted decimal. The status query built from it must start 0xFF 0x13 0x06, carry record bytes 9
// to 14 at 3 to 8, and hold at index 21 the checksum of every byte but the last.
void CheckRecord(const prn::ModuleRecord& record, const std::vector<uint8_t>& expected) {
    Check(std::equal(record.begin(), record.end(), expected.begin(), expected.end()),
          "record differs from the bytes received");
    char dotted[20];
    std::snprintf(dotted, sizeof dotted, "%d.%d.%d.%d", record[8], record[7], record[6], record[5]);
    Check(prn::ModuleRecordAddress(record) == dotted, "record address text is wrong");
    const auto query = prn::BuildStatusQuery(record, "login", "pass");
    Check(query[0] == 0xFF && query[1] == 0x13 && query[2] == 0x06, "query header is wrong");
    Check(std::equal(query.begin() + 3, query.begin() + 9, record.begin() + 9),
          "query does not carry the identity");
    Check(query[21] == prn::ModuleChecksum(query.data(), query.size() - 1),
          "query checksum is wrong");
}

void Discovery(const uint8_t* data, size_t size) {
    prn::ModuleRecordAssembler records;
    std::vector<uint8_t> current;  // the bytes of the record being put together
    size_t pos = 0;
    while (pos < size) {
        // Lengths run from 0 to kModuleReplyMax.
        const size_t length = data[pos++] % (prn::kModuleReplyMax + 1);
        const size_t missing = records.Missing();
        Check(missing >= 1 && missing <= prn::kModuleRecordSize, "missing count out of range");
        // What the receive delivers: at most the missing bytes of the datagram.
        const size_t delivered = std::min({length, missing, size - pos});
        std::vector<uint8_t> buffer(missing, 0);
        std::memcpy(buffer.data(), data + pos, delivered);
        pos += delivered;
        // Add is told the datagram's full length, not what was delivered, as a receive with
        // MSG_TRUNC reports it.
        const auto step = records.Add(buffer.data(), length);
        if (length > missing) {
            Check(step == prn::ModuleRecordAssembler::Step::Invalid, "oversized datagram kept");
            return;  // the discovery ends
        }
        // The record takes length bytes, including the zero padding when the input ran out.
        current.insert(current.end(), buffer.begin(),
                       buffer.begin() + static_cast<ptrdiff_t>(length));
        if (current.size() < prn::kModuleRecordSize) {
            Check(step == prn::ModuleRecordAssembler::Step::Partial, "incomplete record completed");
            continue;
        }
        Check(step == prn::ModuleRecordAssembler::Step::Complete, "complete record not seen");
        CheckRecord(records.Record(), current);
        // The next datagram starts a new record.
        current.clear();
    }
}

void StatusReply(const uint8_t* data, size_t size) {
    // Input past kModuleReplyMax is cut. Each capacity reads the same datagram into a buffer with
    // four extra guard bytes of 0xEE.
    const size_t length = std::min(size, prn::kModuleReplyMax);
    const std::vector<uint8_t> datagram(data, data + length);
    for (size_t capacity : {size_t{0}, size_t{7}, prn::kModuleStatusMax}) {
        std::vector<uint8_t> out(prn::kModuleStatusMax + 4, 0xEE);
        const int announced = prn::ReadModuleStatus(datagram.empty() ? data : datagram.data(),
                                                    datagram.size(), out.data(), capacity);
        // The announced count is the length minus 4, or 0 under 4 bytes: a 10-byte datagram
        // announces 6.
        Check(announced == (length >= 4 ? static_cast<int>(length - 4) : 0),
              "status length is wrong");
        // Only min(announced, kModuleStatusMax, capacity) bytes may be written, so capacity 0
        // writes none and capacity 7 writes at most 7.
        const size_t copied =
            std::min({static_cast<size_t>(announced), prn::kModuleStatusMax, capacity});
        Check(copied == 0 || std::equal(out.begin(), out.begin() + static_cast<ptrdiff_t>(copied),
                                        datagram.begin() + 3),
              "status data are not bytes 3 on");
        Check(std::all_of(out.begin() + static_cast<ptrdiff_t>(copied), out.end(),
                          [](uint8_t b) { return b == 0xEE; }),
              "status written past its count");
    }
}

}  // namespace

// Bit 0 of byte 0 picks the status check or the discovery check; empty input is skipped.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    if (data[0] & 1)
        StatusReply(data + 1, size - 1);
    else
        Discovery(data + 1, size - 1);
    return 0;
}
