/*
 * Converts between UTF-8 or UTF-16 and a named code page through iconv. A shared loop, Convert,
 * keeps calling iconv until the input is used up and lets each caller choose what replaces a
 * position that cannot be converted. Encoding writes '?' and skips a whole UTF-8 sequence, while
 * decoding writes U+FFFD and skips one byte. When iconv cannot open the code page, both directions
 * pass ASCII bytes through and replace everything else. UTF-16 goes through UTF-8 both ways.
 */
#include "platform/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

#include "platform/utf.h"

namespace prn {
namespace {

constexpr char kDefaultChar = '?';
constexpr std::string_view kReplacementUtf8 = "\xEF\xBF\xBD";  // U+FFFD

class Iconv {
  public:
    Iconv(const std::string& to, const std::string& from)
        : cd_(::iconv_open(to.c_str(), from.c_str())) {}
    ~Iconv() {
        if (Valid()) ::iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    // iconv_open returns (iconv_t)-1 on failure, which is why the destructor tests Valid before
    // closing.
    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t Get() const { return cd_; }

  private:
    iconv_t cd_;
};

// Runs the conversion, handing each position iconv cannot convert to onBad,
// which appends a replacement and says how many input bytes to skip.
template <typename OnBad>
std::string Convert(const Iconv& cd, std::string_view in, OnBad onBad) {
    std::string out;
    // The chunk holds four output bytes per input byte plus slack. When a conversion needs more,
    // iconv reports E2BIG and the loop appends what was written and calls again, reusing the
    // chunk.
    std::string chunk(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    ::iconv(cd.Get(), nullptr, nullptr, nullptr, nullptr);
    while (srcLeft > 0) {
        char* dst = chunk.data();
        size_t dstLeft = chunk.size();
        const size_t r = ::iconv(cd.Get(), &src, &srcLeft, &dst, &dstLeft);
        // errno is saved before the append, since the append may allocate.
        const int err = errno;
        out.append(chunk.data(), chunk.size() - dstLeft);
        // A return other than -1 means iconv consumed all the input.
        if (r != static_cast<size_t>(-1)) break;
        if (err == E2BIG) continue;
        // EILSEQ (unmappable or invalid) or EINVAL (cut short at the end).
        const size_t skip = std::min(srcLeft, onBad(out, std::string_view(src, srcLeft)));
        src += skip;
        srcLeft -= skip;
    }
    // Flush any shift state back to the initial one.
    char* dst = chunk.data();
    size_t dstLeft = chunk.size();
    ::iconv(cd.Get(), nullptr, nullptr, &dst, &dstLeft);
    out.append(chunk.data(), chunk.size() - dstLeft);
    return out;
}

}  // namespace

std::string Utf8ToCodePage(std::string_view utf8, const std::string& codepage, bool* lossy) {
    bool replaced = false;
    std::string out;
    Iconv cd(codepage, "UTF-8");
    // Without a converter, bytes below 0x80 pass through and each other sequence becomes one '?',
    // skipping as many bytes as Utf8SequenceLength reports.
    if (!cd.Valid()) {
        for (size_t i = 0; i < utf8.size();) {
            const auto b = static_cast<unsigned char>(utf8[i]);
            if (b < 0x80) {
                out += static_cast<char>(b);
                ++i;
            } else {
                out += kDefaultChar;
                replaced = true;
                i += Utf8SequenceLength(utf8.substr(i));
            }
        }
    } else {
        out = Convert(cd, utf8, [&](std::string& o, std::string_view rest) {
            o += kDefaultChar;
            replaced = true;
            return Utf8SequenceLength(rest);
        });
    }
    if (lossy) *lossy = replaced;
    return out;
}

std::string CodePageToUtf8(std::string_view bytes, const std::string& codepage) {
    Iconv cd("UTF-8", codepage);
    if (!cd.Valid()) {
        std::string out;
        for (char c : bytes) {
            if (static_cast<unsigned char>(c) < 0x80)
                out += c;
            else
                out += kReplacementUtf8;
        }
        return out;
    }
    // One bad byte is replaced at a time, so two invalid bytes in a row give two U+FFFD.
    return Convert(cd, bytes, [](std::string& o, std::string_view) {
        o += kReplacementUtf8;
        return size_t{1};
    });
}

std::string Utf16ToCodePage(std::u16string_view text, const std::string& codepage, bool* lossy) {
    return Utf8ToCodePage(Utf16ToUtf8(text), codepage, lossy);
}

std::u16string CodePageToUtf16(std::string_view bytes, const std::string& codepage) {
    return Utf8ToUtf16(CodePageToUtf8(bytes, codepage));
}

// A name iconv can open in only one direction counts as unknown.
bool IsKnownCodePage(const std::string& codepage) {
    Iconv to(codepage, "UTF-8");
    Iconv from("UTF-8", codepage);
    return to.Valid() && from.Valid();
}

}  // namespace prn
