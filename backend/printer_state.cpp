/*
 * Decodes the printer's status bytes into a PrinterState and derives the three things the backend
 * reports: the PrnSetup UpdateStatus message, the CUPS state reasons and the INFO text. A code
 * counts as present only when its top byte is non-zero. An absent main status means the printer
 * does not report, and it short-circuits both the reasons and the text. StateReasons and StateInfo
 * apply the same filters, so an error outranks a warning in both.
 */
#include "backend/printer_state.h"

#include <cstdio>

#include "params/status_text.h"
#include "prnsetup/pipe_messages.h"
#include "prnsetup/status_update.h"

namespace prn::backend {
namespace {

// Error and warning codes with a CUPS reason of their own; every other
// error is "other-error".
struct CodeReason {
    uint32_t code;
    const char* reason;
};
// Matched by exact code; a code can supply a reason both as the error and as the warning.
constexpr CodeReason kReasons[] = {
    {0x45008001, "cover-open"},
    {0x45008002, "media-empty-error"},
    {0x45008003, "marker-supply-empty-error"},  // transfer film
    {0x4500A006, "media-jam-error"},
    {0x4500A007, "marker-supply-empty-error"},  // ribbon
    {0x4500A002, "other-error"},
    {0x57000001, "marker-supply-low-warning"},  // ribbon
    {0x57000002, "marker-supply-low-warning"},  // transfer film
};
constexpr uint32_t kNoWarning = 0x57000000;

uint32_t Be32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// Only the top byte decides: 0x00FFFFFF is absent, 0x45008001 is present.
bool Present(uint32_t code) {
    return (code >> 24) != 0;
}

std::string CodeText(uint32_t code) {
    std::string text;
    if (LookupStatusText(code, text)) return text;
    char buf[32];
    // A code without status text reads like "status 45008001".
    std::snprintf(buf, sizeof buf, "status %08X", code);
    return buf;
}

}  // namespace

bool DecodePrinterState(const uint8_t* bytes, size_t count, PrinterState& out) {
    // Only the first 16 bytes are read; anything after them is ignored.
    if (bytes == nullptr || count < 16) return false;
    out.main = Be32(bytes);
    out.error = Be32(bytes + 4);
    out.warning = Be32(bytes + 8);
    // The temperatures are low byte first, unlike the codes: bytes 0x10, 0x27 give 0x2710 = 10000.
    out.headTemp = static_cast<int16_t>(bytes[12] | (bytes[13] << 8));
    out.heaterTemp = static_cast<int16_t>(bytes[14] | (bytes[15] << 8));
    return true;
}

std::u16string UpdateStatusMessage(const PrinterState& s) {
    char buf[128];
    // The longest text is three 10-digit numbers, two 6-character signed numbers and six slashes,
    // 48 characters, well inside the buffer.
    std::snprintf(buf, sizeof buf, "/%u/%u/%u/%d/%d/", s.main, s.error, s.warning, s.headTemp,
                  s.heaterTemp);
    std::u16string text(pipemsg::kUpdateStatus);
    // The ASCII text is widened character by character into the UTF-16 message.
    for (const char* p = buf; *p != '\0'; ++p) text.push_back(static_cast<char16_t>(*p));
    return text;
}

std::set<std::string> StateReasons(const PrinterState& s) {
    std::set<std::string> reasons;
    if (!Present(s.main)) {
        reasons.insert("offline-report");
        return reasons;
    }
    // kSeeWarningCode in the error field is not an error of its own; the warning field is read
    // instead.
    const bool error = Present(s.error) && s.error != kSeeWarningCode;
    const bool warning = Present(s.warning) && s.warning != kNoWarning;
    bool errorNamed = false;
    for (const CodeReason& r : kReasons) {
        if (error && r.code == s.error) {
            reasons.insert(r.reason);
            errorNamed = true;
        }
        if (warning && r.code == s.warning) reasons.insert(r.reason);
    }
    // An error code missing from the table still yields "other-error". A warning missing from the
    // table adds no reason.
    if (error && !errorNamed) reasons.insert("other-error");
    return reasons;
}

std::string StateInfo(const PrinterState& s) {
    if (!Present(s.main)) return "The printer does not report its status";
    if (Present(s.error) && s.error != kSeeWarningCode) return CodeText(s.error);
    if (Present(s.warning) && s.warning != kNoWarning) return CodeText(s.warning);
    return CodeText(s.main);
}

}  // namespace prn::backend
