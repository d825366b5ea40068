// The text conversions outside text passes through: UTF-8 and UTF-16 (the
// port monitor's answer, the pipe), the printer's code pages, the queue
// name from the command line and the pipe path made from it. Byte 0 picks
// the code page and how the rest is split into arguments (at zero bytes).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "platform/codepage.h"
#include "platform/pipe.h"
#include "platform/utf.h"
#include "prnsetup/command_line.h"

namespace {

using prn::fuzz::Check;

bool ValidUtf16(std::u16string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

void Unicode(std::string_view utf8) {
    const std::u16string wide = prn::Utf8ToUtf16(utf8);
    Check(ValidUtf16(wide), "UTF-8 decoding made an unpaired surrogate");
    const std::string back = prn::Utf16ToUtf8(wide);
    // Decoded text encodes back to itself.
    Check(prn::Utf8ToUtf16(back) == wide, "UTF-8 does not round-trip");
    const auto bytes = prn::Utf16ToLeBytes(wide);
    Check(prn::LeBytesToUtf16(bytes.data(), bytes.size()) == wide, "LE bytes do not round-trip");
    // Any code units, paired or not, encode without loss of count.
    const auto units =
        prn::LeBytesToUtf16(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
    Check(ValidUtf16(prn::Utf8ToUtf16(prn::Utf16ToUtf8(units))), "UTF-16 encoding made a bad text");
}

void CodePage(std::string_view bytes, const std::string& codepage) {
    const std::string utf8 = prn::CodePageToUtf8(bytes, codepage);
    bool lossy = false;
    const std::string again = prn::Utf8ToCodePage(utf8, codepage, &lossy);
    (void)prn::CodePageToUtf16(bytes, codepage);
    (void)prn::Utf16ToCodePage(prn::Utf8ToUtf16(utf8), codepage);
    (void)prn::Utf8ToCodePage(bytes, codepage);
    Check(prn::Utf8ToUtf16(utf8).find(u'\0') == std::u16string::npos ||
              bytes.find('\0') != std::string_view::npos,
          "decoding made a zero from no zero byte");
    (void)again;
}

void QueueName(std::string_view text) {
    // The arguments: the program name, then the input cut at zero bytes.
    std::vector<std::string> parts{"PrnSetup"};
    for (size_t pos = 0; pos <= text.size() && parts.size() < 64;) {
        size_t end = text.find('\0', pos);
        if (end == std::string_view::npos) end = text.size();
        parts.emplace_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    std::vector<const char*> argv;
    for (const auto& p : parts) argv.push_back(p.c_str());
    const auto result = prn::PrinterNameFromArguments(static_cast<int>(argv.size()), argv.data());
    Check(result.ok != result.name.empty() || (result.ok && parts.size() == 2 && parts[1].empty()),
          "name and result disagree");
    if (!result.ok) return;

    const std::string path = prn::PipeSocketPath("/tmp/prn-fuzz-pipes", result.name);
    if (path.empty()) return;
    Check(path.size() <= 107, "pipe path longer than a socket address");
    Check(path.rfind("/tmp/prn-fuzz-pipes/", 0) == 0, "pipe path leaves its folder");
    const std::string_view leaf = std::string_view(path).substr(20);
    Check(leaf.find('/') == std::string_view::npos && leaf.find('\0') == std::string_view::npos,
          "pipe name holds a separator or a zero");
    Check(leaf != "." && leaf != "..", "pipe name is a folder");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::string kCodePages[] = {"CP1252", "CP936", "CP932", "UNKNOWN-CP"};
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    Unicode(text);
    CodePage(text, kCodePages[data[0] % 4]);
    QueueName(text);
    return 0;
}
