/*
 * Implements the module's UDP datagrams. Each message starts with FF and ends in a checksum over
 * the bytes between. ParseModuleRequest accepts only the two request shapes with a correct
 * checksum; the two builders fill fixed layouts and append that checksum last.
 */
#include "sim/module_protocol.h"

#include <algorithm>
#include <cstring>

namespace prn::sim {

uint8_t ModuleChecksum(std::span<const uint8_t> m) {
    uint8_t sum = 0;
    // Skips the leading FF and the last byte, which holds the checksum itself. For discovery FF 01
    // 01 02, 01 + 01 gives 02.
    for (std::size_t i = 1; i + 1 < m.size(); ++i) sum = static_cast<uint8_t>(sum + m[i]);
    return sum;
}

std::optional<ModuleRequest> ParseModuleRequest(std::span<const uint8_t> d) {
    // The size test comes first, so d[0], d[1], d[2] and back() are always readable.
    if (d.size() < 4 || d[0] != 0xFF || d.back() != ModuleChecksum(d)) return std::nullopt;
    ModuleRequest r;
    if (d.size() == 4 && d[1] == 0x01 && d[2] == 0x01) {
        r.kind = ModuleRequestKind::Discovery;
        return r;
    }
    // Query layout: identity 3-8, login 9-14, password 15-20, checksum 21.
    if (d.size() == kStatusQuerySize && d[1] == 0x13 && d[2] == 0x06) {
        r.kind = ModuleRequestKind::StatusQuery;
        std::copy_n(&d[3], 6, r.identity.begin());
        std::copy_n(&d[9], 6, r.login.begin());
        std::copy_n(&d[15], 6, r.password.begin());
        return r;
    }
    return std::nullopt;
}

std::vector<uint8_t> BuildModuleRecord(const std::array<uint8_t, 4>& a,
                                       const std::array<uint8_t, 6>& identity,
                                       const std::string& model) {
    std::vector<uint8_t> r(kModuleRecordSize, 0);
    r[0] = 0xFF;
    r[1] = 0x01;
    r[2] = 0x81;
    r[4] = 0x20;
    // Address {127, 0, 0, 5} is written as 05 00 00 7F.
    for (int i = 0; i < 4; ++i) r[5 + i] = a[3 - i];
    std::copy(identity.begin(), identity.end(), r.begin() + 9);
    const uint8_t mask[] = {0, 0, 0, 255}, gateway[] = {1, 0, 0, 127};
    std::copy(std::begin(mask), std::end(mask), r.begin() + 15);
    std::copy(std::begin(gateway), std::end(gateway), r.begin() + 19);
    // Names longer than 12 bytes are cut; shorter ones keep the vector's zero fill.
    std::memcpy(&r[23], model.data(), std::min<std::size_t>(model.size(), 12));
    r.back() = ModuleChecksum(r);
    return r;
}

std::vector<uint8_t> BuildModuleStatusReply(std::span<const uint8_t> status) {
    // Sized up front: growing a three-byte vector by insert trips a false
    // array-bounds warning of GCC 12 at -O2.
    std::vector<uint8_t> r(3 + status.size());
    r[0] = 0xFF;
    r[1] = 0x13;
    r[2] = 0x86;
    std::copy(status.begin(), status.end(), r.begin() + 3);
    // With 40 status bytes, the reply is 44 bytes: header, data and the checksum computed over
    // them.
    r.push_back(0);
    r.back() = ModuleChecksum(r);
    return r;
}

std::array<uint8_t, 6> ModuleField(const std::string& text) {
    std::array<uint8_t, 6> f{};
    // Longer text is cut to 6 bytes; "abc" gives 61 62 63 00 00 00.
    std::memcpy(f.data(), text.data(), std::min(text.size(), f.size()));
    return f;
}

}  // namespace prn::sim
