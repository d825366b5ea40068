// The readings of typed text (params/parse.h, params/numbers.h): byte 0
// picks the reading, the rest is the text. Integers and decimals are held
// against the C library's readings in the "C" locale (base 0 and strtod),
// which is what they promise; addresses must read back what they print.

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_util.h"
#include "params/numbers.h"
#include "params/parse.h"

namespace {

using prn::fuzz::Check;

void Integer(std::string_view text) {
    const int32_t value = prn::ReadInteger(text);
    // The C reading stops at a zero byte; the text goes on as other bytes would.
    const std::string copy(text.substr(0, text.find('\0')));
    if (copy.size() != text.size()) return;
    errno = 0;
    const long long c = std::strtoll(copy.c_str(), nullptr, 0);
    const long long clamped = c < INT32_MIN ? INT32_MIN : c > INT32_MAX ? INT32_MAX : c;
    Check(value == clamped, "ReadInteger differs from strtol");
}

void Decimal(std::string_view text) {
    const double value = prn::ReadDecimal(text);
    const std::string copy(text.substr(0, text.find('\0')));
    if (copy.size() != text.size()) return;
    const double c = std::strtod(copy.c_str(), nullptr);
    if (std::isnan(c)) {
        Check(std::isnan(value), "ReadDecimal misses a NaN");
        return;
    }
    // Below the smallest normal number the C reading may keep a subnormal
    // where ours gives zero; both are "nothing" to a printer value.
    if (std::fabs(c) < 2.3e-308 && std::fabs(value) < 2.3e-308) return;
    Check(value == c, "ReadDecimal differs from strtod");
    (void)prn::FormatFixed2(value);
}

void Ip(std::string_view text) {
    const auto octets = prn::ParseIpText(text);
    if (!octets) return;
    char again[20];
    std::snprintf(again, sizeof again, "%d.%d.%d.%d", (*octets)[0], (*octets)[1], (*octets)[2],
                  (*octets)[3]);
    Check(prn::ParseIpText(again) == octets, "an address does not read back");
}

void Mac(std::string_view text) {
    const auto bytes = prn::ParseMacText(text);
    if (!bytes) return;
    Check((*bytes)[5] != 0, "a MAC address ending in 0 accepted");
    char again[20];
    std::snprintf(again, sizeof again, "%02x-%02x-%02x-%02x-%02x-%02x", (*bytes)[0], (*bytes)[1],
                  (*bytes)[2], (*bytes)[3], (*bytes)[4], (*bytes)[5]);
    Check(prn::ParseMacText(again) == bytes, "a MAC address does not read back");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    // The text in a buffer of its own size, so ASan sees any read past it.
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
        case 0:
            Integer(text);
            break;
        case 1:
            Decimal(text);
            break;
        case 2:
            Ip(text);
            break;
        default:
            Mac(text);
            break;
    }
    return 0;
}
