/*
 * Parses module replies from raw bytes: the assembler accumulates datagrams into fixed-size
 * records, and ReadModuleStatus copies a status payload.
 */
#include "link/module_reply.h"

#include <algorithm>
#include <cstring>

namespace prn {

ModuleRecordAssembler::Step ModuleRecordAssembler::Add(const uint8_t* datagram, size_t length) {
    // A too-long datagram leaves the partial record untouched; e.g. with 20 bytes held, at most 16
    // may come.
    if (length > Missing()) return Step::Invalid;
    if (length > 0) std::memcpy(area_.data() + have_, datagram, length);
    have_ += length;
    if (have_ < kModuleRecordSize) return Step::Partial;
    record_ = area_;
    have_ = 0;
    return Step::Complete;
}

int ReadModuleStatus(const uint8_t* datagram, size_t length, uint8_t* out, size_t outCapacity) {
    if (datagram == nullptr || length < 4) return 0;
    const size_t count = std::min({length - 4, kModuleStatusMax, outCapacity});
    if (out != nullptr && count > 0) std::memcpy(out, datagram + 3, count);
    return static_cast<int>(length - 4);
}

}  // namespace prn
