// The echo reply parser (ParseEchoReply). Byte 0 bit 0: the packet starts
// with an IP header (raw socket); bytes 1-4: the identifier and sequence
// looked for (little-endian); the rest is the packet. A reply that is
// accepted must hold every field read; the checksum of any packet is
// computed too.

#include <cstdint>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "link/echo.h"

using prn::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5) return 0;
    const bool withIpHeader = data[0] & 1;
    const auto identifier = static_cast<uint16_t>(data[1] | (data[2] << 8));
    const auto sequence = static_cast<uint16_t>(data[3] | (data[4] << 8));
    // The packet in a buffer of its own size, so ASan sees any read past it.
    const std::vector<uint8_t> packet(data + 5, data + size);
    const uint8_t* bytes = packet.empty() ? data + 5 : packet.data();

    const auto answer =
        prn::ParseEchoReply(bytes, packet.size(), withIpHeader, identifier, sequence);
    (void)prn::InternetChecksum(bytes, packet.size());
    if (!answer) return 0;

    const size_t ipHeader = withIpHeader ? static_cast<size_t>(packet[0] & 0x0F) * 4 : 0;
    Check(!withIpHeader || ipHeader >= 20, "accepted an IP header under 20 bytes");
    Check(packet.size() >= ipHeader + 12, "accepted a packet too short for its fields");
    const uint8_t* icmp = packet.data() + ipHeader;
    Check(icmp[0] == 0, "accepted a packet that is no echo reply");
    Check(answer->sequence == sequence, "answer carries another sequence");
    Check(answer->dataSize == static_cast<int>(packet.size() - ipHeader - 12),
          "data size is wrong");
    Check(answer->ttl == (withIpHeader ? packet[8] : 0), "ttl is wrong");

    // Our own request, as a raw socket sees it too, is never an answer.
    std::vector<uint8_t> request(packet.begin(), packet.begin() + static_cast<ptrdiff_t>(ipHeader));
    uint8_t message[prn::kEchoMessageSize];
    prn::BuildEchoRequest(message, identifier, sequence, 1234);
    Check(prn::InternetChecksum(message, sizeof message) == 0, "request checksum does not verify");
    request.insert(request.end(), message, message + sizeof message);
    Check(!prn::ParseEchoReply(request.data(), request.size(), withIpHeader, identifier, sequence),
          "our own request taken as an answer");
    return 0;
}
