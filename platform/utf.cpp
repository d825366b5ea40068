/*
 * Converts text between UTF-8, UTF-16 and UTF-16 stored as little-endian byte pairs. DecodeUtf8
 * reads one code point at a time and turns every malformed case into U+FFFD while advancing one
 * byte, so each decoding loop always moves forward. AppendUtf8 writes a code point back as UTF-8.
 * Surrogate pairs are split when going to UTF-16 and joined when coming back, and an unpaired
 * surrogate becomes U+FFFD.
 */
#include "platform/utf.h"

namespace prn {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at s[i], advancing i; malformed input yields
// U+FFFD and advances by one byte.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
    // The caller must keep i below s.size(). An ASCII byte is its own code point and takes one
    // byte.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    char32_t min = 0;
    // The lead byte's top bits give the sequence length and its payload bits. min is the smallest
    // code point that length may carry, so an overlong form is caught below. For example, C0 80
    // decodes to 0, which is under 0x80, and becomes U+FFFD.
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // A sequence cut short by the end of s is replaced, and only its lead byte is consumed.
    if (i + len > s.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    // Refuses overlong forms, values past U+10FFFF and UTF-16 surrogate halves that were encoded
    // as UTF-8.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += len;
    return cp;
}

// Callers here pass at most U+10FFFF. For example, U+20AC gives E2 82 AC: 0xE0|0x2, then
// 0x80|0x02, then 0x80|0x2C.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

}  // namespace

size_t Utf8SequenceLength(std::string_view s) {
    size_t i = 0;
    // An empty s leaves i at 0. Otherwise the bytes consumed are the length.
    if (!s.empty()) DecodeUtf8(s, i);
    return i;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Each UTF-8 byte yields at most one UTF-16 unit (a 4-byte sequence gives 2 units), so this
    // reserve is always enough.
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const char32_t cp = DecodeUtf8(utf8, i);
        // For example, U+1F600 minus 0x10000 is 0xF600. Its top ten bits, 0x3D, give 0xD83D, and
        // its low ten bits, 0x200, give 0xDE00.
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t cu = text[i];
        // A high surrogate followed by a low one is joined into one code point, and both units are
        // consumed.
        if (cu >= 0xD800 && cu <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            cu = 0x10000 + ((cu - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cu >= 0xD800 && cu <= 0xDFFF) {
            cu = kReplacement;
        }
        AppendUtf8(out, cu);
    }
    return out;
}

std::vector<uint8_t> Utf16ToLeBytes(std::u16string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() * 2);
    for (char16_t cu : text) {
        out.push_back(static_cast<uint8_t>(cu & 0xFF));
        out.push_back(static_cast<uint8_t>(cu >> 8));
    }
    return out;
}

std::u16string LeBytesToUtf16(const uint8_t* bytes, size_t count) {
    std::u16string out;
    out.reserve(count / 2);
    // The condition i + 1 < count stops before an odd last byte. A count of 0 or 1 gives an empty
    // string.
    for (size_t i = 0; i + 1 < count; i += 2)
        out += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
    return out;
}

}  // namespace prn
