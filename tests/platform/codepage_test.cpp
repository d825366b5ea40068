#include "platform/codepage.h"

#include <gtest/gtest.h>

#include "platform/utf.h"

namespace prn {
namespace {

struct Encode {
    const char* codepage;
    std::string utf8;
    std::string bytes;
    bool lossy;
};

const Encode kEncode[] = {
    {"CP1252", "Caf\xC3\xA9 \xE2\x82\xAC", "Caf\xE9 \x80", false},
    // No best fit: A with macron is not turned into a plain A.
    {"CP1252", "\xC4\x80z", "?z", true},
    {"CP1252", "\xE4\xB8\xAD", "?", true},
    {"CP936", "\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4", false},
    {"CP936",
     "a\xF0\x9F\x98\x80"
     "b",
     "a?b", true},  // U+1F600: one character, one '?'
    {"CP1252",
     "a\xFF"
     "b",
     "a?b", true},  // malformed UTF-8
    {"NO-SUCH-PAGE", "ab\xC3\xA9", "ab?", true},
};

TEST(CodePage, EncodesWithTheDefaultCharacterForWhatThePageLacks) {
    for (const auto& c : kEncode) {
        SCOPED_TRACE(std::string(c.codepage) + " " + c.utf8);
        bool lossy = !c.lossy;
        EXPECT_EQ(Utf8ToCodePage(c.utf8, c.codepage, &lossy), c.bytes);
        EXPECT_EQ(lossy, c.lossy);
        lossy = !c.lossy;
        EXPECT_EQ(Utf16ToCodePage(Utf8ToUtf16(c.utf8), c.codepage, &lossy), c.bytes);
        EXPECT_EQ(lossy, c.lossy);
    }
}

TEST(CodePage, DecodesAndRoundTripsWhatThePageHolds) {
    for (const auto& c : kEncode) {
        if (c.lossy) continue;
        SCOPED_TRACE(c.codepage);
        EXPECT_EQ(CodePageToUtf8(c.bytes, c.codepage), c.utf8);
        EXPECT_EQ(CodePageToUtf16(c.bytes, c.codepage), Utf8ToUtf16(c.utf8));
    }
}

TEST(CodePage, BytesThePageDoesNotDefineBecomeReplacementCharacters) {
    // A lead byte without its second byte, then a byte after an invalid pair.
    EXPECT_EQ(CodePageToUtf8("a\x81", "CP936"), "a\xEF\xBF\xBD");
    EXPECT_EQ(CodePageToUtf16("\x81", "CP1252"), std::u16string(u"\uFFFD"));
    EXPECT_EQ(CodePageToUtf8("a\xE9", "NO-SUCH-PAGE"), "a\xEF\xBF\xBD");
    EXPECT_TRUE(IsKnownCodePage("CP936"));
    EXPECT_FALSE(IsKnownCodePage("NO-SUCH-PAGE"));
}

TEST(Utf, ConvertsBothWaysAndMarksMalformedInput) {
    const std::u16string text = u"A\u00E9\u4E2D\U0001F600";
    EXPECT_EQ(Utf16ToUtf8(text), "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf8ToUtf16(Utf16ToUtf8(text)), text);
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf8ToUtf16("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong form
    const auto bytes = Utf16ToLeBytes(u"Ex\u4E2D");
    EXPECT_EQ(bytes, (std::vector<uint8_t>{'E', 0, 'x', 0, 0x2D, 0x4E}));
    EXPECT_EQ(LeBytesToUtf16(bytes.data(), bytes.size()), u"Ex\u4E2D");
}

}  // namespace
}  // namespace prn
