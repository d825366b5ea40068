/*
 * Turns an UpdateStatus message into the window's status texts. Each '/'-ended field is parsed as
 * an automatic-base unsigned number. Status codes become texts through LookupStatusText, and
 * temperature fields are formatted from hundredths.
 */
#include "prnsetup/status_update.h"

#include <cstdio>

#include "params/status_text.h"
#include "prnsetup/pipe_messages.h"

namespace prn {
namespace {

int DigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    // 99 exceeds every base used (at most 16), so a non-digit ends the number loop and fails the
    // hexadecimal-prefix test.
    return 99;
}

bool IsBlank(char16_t c) {
    // Tab through carriage return covers tab, newline, vertical tab, form feed and carriage
    // return.
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

std::string CodeText(uint32_t code) {
    std::string text;
    // A failed lookup gives an empty text rather than whatever the lookup left behind.
    if (!LookupStatusText(code, text)) text.clear();
    return text;
}

}  // namespace

uint32_t ParseStatusField(std::u16string_view field) {
    size_t i = 0;
    while (i < field.size() && IsBlank(field[i])) ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == u'+' || field[i] == u'-')) {
        negative = field[i] == u'-';
        ++i;
    }
    int base = 10;
    if (i < field.size() && field[i] == u'0') {
        // "0x" is a prefix only when a hex digit follows. "0x" alone is read as octal: the 0
        // parses and 'x' stops it, giving 0.
        if (i + 2 < field.size() && (field[i + 1] == u'x' || field[i + 1] == u'X') &&
            DigitValue(field[i + 2]) < 16) {
            base = 16;
            i += 2;
        } else {
            base = 8;
        }
    }
    uint64_t value = 0;
    bool overflow = false;
    for (; i < field.size(); ++i) {
        const int digit = DigitValue(field[i]);
        if (digit >= base) break;
        value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
        // Clamping keeps every later step at most 0xFFFFFFFF*16+15, so the 64-bit value never
        // wraps.
        if (value > 0xFFFFFFFFull) {
            overflow = true;
            value = 0xFFFFFFFFull;
        }
    }
    if (overflow) return 0xFFFFFFFFu;
    const auto result = static_cast<uint32_t>(value);
    // Negation wraps modulo 2^32: "-1" gives 4294967295.
    return negative ? static_cast<uint32_t>(0u - result) : result;
}

std::string TemperatureText(uint32_t hundredths) {
    char buf[32];
    // 3550 hundredths gives "35.50".
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(hundredths) / 100.0);
    return buf;
}

void ApplyStatusUpdate(std::u16string_view message, StatusTexts& texts) {
    // The keyword and the separator after it, which is not examined.
    const size_t start = pipemsg::kUpdateStatus.size() + 1;
    if (message.size() < start) return;
    uint32_t fields[5] = {};
    size_t pos = start;
    for (int n = 0; n < 5; ++n) {
        const size_t slash = message.find(u'/', pos);
        // A missing '/' stops here, keeping what earlier fields assigned.
        if (slash == std::u16string_view::npos) return;
        fields[n] = ParseStatusField(message.substr(pos, slash - pos));
        pos = slash + 1;
        switch (n) {
            case 0:
                texts.mainStatus = CodeText(fields[0]);
                break;
            case 2:
                // Set only once field 2 is parsed, since it may need it. When field 1 equals
                // kSeeWarningCode, field 2's code is shown instead.
                texts.subStatus = CodeText(fields[1] == kSeeWarningCode ? fields[2] : fields[1]);
                break;
            case 3:
                texts.headTemp = TemperatureText(fields[3]);
                break;
            case 4:
                texts.heaterTemp = TemperatureText(fields[4]);
                break;
            default:
                break;
        }
    }
}

}  // namespace prn
