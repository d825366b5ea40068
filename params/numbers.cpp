#include "params/numbers.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace prn {
namespace {

bool IsSpace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    return 99;
}

// An optional sign, then at least one decimal digit.
bool WellFormedExponent(const char* p, const char* end) {
    if (p != end && (*p == '+' || *p == '-')) ++p;
    return p != end && *p >= '0' && *p <= '9';
}

// Whether a number too far out of range for a double is too large rather
// than too small. Neither the exponent's sign nor the mantissa alone says
// that ("1000...0e-50" is large, "0.000...01e50" small): the place of the
// first non-zero digit plus the exponent does. Hexadecimal digits count 4
// bits each against the binary exponent after 'p'; in them 'e' is a digit.
bool TooLarge(const char* p, const char* end, bool hex) {
    int64_t place = 0;  // the value's digits before the point (negative: zeros after it)
    bool significant = false;
    bool afterPoint = false;
    for (; p != end; ++p) {
        if (*p == '.') {
            afterPoint = true;
            continue;
        }
        if (DigitValue(*p) >= (hex ? 16 : 10)) break;
        if (!significant && *p == '0') {
            if (afterPoint) --place;
            continue;
        }
        if (!significant) {
            significant = true;
            if (!afterPoint) place = 1;
        } else if (!afterPoint) {
            ++place;
        }
    }
    int64_t exponent = 0;
    if (p != end) {
        ++p;  // 'e' or 'p'
        const bool negative = p != end && *p == '-';
        if (p != end && (*p == '+' || *p == '-')) ++p;
        for (; p != end && *p >= '0' && *p <= '9'; ++p)
            exponent = std::min<int64_t>(exponent * 10 + (*p - '0'), int64_t{1} << 40);
        if (negative) exponent = -exponent;
    }
    return (hex ? place * 4 : place) + exponent > 0;
}

size_t SkipSpace(std::string_view text, size_t pos) {
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    return pos;
}

}  // namespace

int32_t ReadInteger(std::string_view text) {
    size_t pos = SkipSpace(text, 0);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    int base = 10;
    if (pos < text.size() && text[pos] == '0') {
        // "0x" only counts when a hexadecimal digit follows; "0x" alone is 0.
        if (pos + 2 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
            DigitValue(text[pos + 2]) < 16) {
            base = 16;
            pos += 2;
        } else {
            base = 8;
        }
    }
    // Accumulate the magnitude in 64 bits and clamp once it leaves the range.
    const int64_t limit = negative ? -int64_t{std::numeric_limits<int32_t>::min()}
                                   : int64_t{std::numeric_limits<int32_t>::max()};
    int64_t magnitude = 0;
    for (; pos < text.size(); ++pos) {
        int digit = DigitValue(text[pos]);
        if (digit >= base) break;
        magnitude = magnitude * base + digit;
        if (magnitude > limit) magnitude = limit + 1;  // stays saturated
    }
    if (magnitude > limit) magnitude = limit;
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

bool IntegerTextValid(std::string_view text) {
    size_t pos = SkipSpace(text, 0);
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    int base = 10;
    size_t digits = 0;
    if (pos < text.size() && text[pos] == '0') {
        if (pos + 2 < text.size() && (text[pos + 1] == 'x' || text[pos + 1] == 'X') &&
            DigitValue(text[pos + 2]) < 16) {
            base = 16;
            pos += 2;
        } else {
            base = 8;
        }
    }
    while (pos < text.size() && DigitValue(text[pos]) < base) {
        ++pos;
        ++digits;
    }
    return digits > 0 && (pos == text.size() || DigitValue(text[pos]) >= 10);
}

bool DecimalTextValid(std::string_view text) {
    size_t pos = SkipSpace(text, 0);
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    if (pos < text.size() && text[pos] == '.') ++pos;
    return pos < text.size() && DigitValue(text[pos]) < 10;
}

double ReadDecimal(std::string_view text) {
    size_t pos = SkipSpace(text, 0);
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const char* first = text.data() + pos;
    const char* last = text.data() + text.size();
    // from_chars takes neither a second sign nor the "0x" of a hexadecimal
    // number, both of which a C reader handles itself.
    if (first != last && (*first == '+' || *first == '-')) return 0.0;
    auto format = std::chars_format::general;
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X') &&
        (DigitValue(first[2]) < 16 || first[2] == '.')) {
        format = std::chars_format::hex;
        first += 2;
    }
    double value = 0.0;
    auto result = std::from_chars(first, last, value, format);
    if (result.ec == std::errc::invalid_argument) return 0.0;
    if (format == std::chars_format::hex) {
        // The standard library takes "0x81p+-88" as 0x81 * 2^-88; a C reader
        // stops at a 'p' that no well-formed exponent follows, giving 0x81.
        const char* p =
            std::find_if(first, result.ptr, [](char c) { return c == 'p' || c == 'P'; });
        if (p != result.ptr && !WellFormedExponent(p + 1, result.ptr))
            result = std::from_chars(first, p, value, format);
    }
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone: tell overflow from underflow.
        value = TooLarge(first, result.ptr, format == std::chars_format::hex)
                    ? std::numeric_limits<double>::infinity()
                    : 0.0;
    }
    return negative ? -value : value;
}

std::string FormatFixed2(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    if (result.ec != std::errc{}) return {};
    return std::string(buffer, result.ptr);
}

std::string FormatHundredths(int64_t hundredths) {
    return FormatFixed2(static_cast<double>(hundredths) / 100.0);
}

}  // namespace prn
