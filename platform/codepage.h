#pragma once
// Conversions between Unicode and the code page of the printer's byte strings
// (iconv names such as "CP1252" or "CP936"; the setting is
// settings::CodePage()). No best-fit mapping: a character the code page
// cannot hold becomes its default character '?', never a look-alike.
//
// Decoding bytes that are not valid in the code page gives U+FFFD for each
// bad byte. A code page iconv does not know converts as plain ASCII: every
// other character becomes '?' (or U+FFFD when decoding) and counts as lossy.

#include <string>
#include <string_view>

namespace prn {

// lossy, when given, is set to whether any character had to be replaced.
std::string Utf8ToCodePage(std::string_view utf8, const std::string& codepage,
                           bool* lossy = nullptr);
std::string CodePageToUtf8(std::string_view bytes, const std::string& codepage);
std::string Utf16ToCodePage(std::u16string_view text, const std::string& codepage,
                            bool* lossy = nullptr);
std::u16string CodePageToUtf16(std::string_view bytes, const std::string& codepage);

// Whether iconv can convert between UTF-8 and codepage in both directions.
bool IsKnownCodePage(const std::string& codepage);

}  // namespace prn
