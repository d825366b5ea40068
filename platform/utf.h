#pragma once
// Conversions between UTF-8, UTF-16 and the little-endian byte form of UTF-16
// that the status pipe and the port monitor's configuration block carry.
// Malformed input (a bad UTF-8 sequence, an unpaired surrogate) becomes
// U+FFFD; nothing is dropped silently.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace prn {

// Bytes taken by the code point at the start of s: 1 to 4, and 1 for a
// malformed sequence; 0 for an empty s.
size_t Utf8SequenceLength(std::string_view s);

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view text);

// The code units of text as little-endian byte pairs.
std::vector<uint8_t> Utf16ToLeBytes(std::u16string_view text);
// Little-endian byte pairs back to code units; an odd last byte is ignored.
std::u16string LeBytesToUtf16(const uint8_t* bytes, size_t count);

}  // namespace prn
