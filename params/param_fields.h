#pragma once
// Where each simple parameter lives and how it is shown and read back: the
// one table that both the display and the parse use, so that a value always
// parses back with the rule of the field it was shown from.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "params/blocks.h"
#include "params/text_ids.h"

namespace prn {

enum class FieldWidth : uint8_t { U8, I8, U16, I16, U24, U32 };

enum class FieldRule : uint8_t {
    None,        // shown only; a parse leaves the field alone
    Integer,     // integer reading, range check
    Millimetre,  // decimal reading, range check, stored in hundredths
    Choice,      // one of the words, matched exactly; no match leaves the field
};

struct ChoiceWord {
    const char* text;
    int32_t value;
};

struct ParamField {
    TextId label;
    BlockMask block;
    size_t offset;
    FieldWidth shown;   // how the value is read for display
    FieldWidth stored;  // how a parsed value is written
    const char* unit;
    FieldRule rule;
    // Integer: the accepted range; zeroToo also accepts 0 below min.
    // Millimetre: min and max in hundredths of a millimetre.
    int64_t min = 0, max = 0;
    bool zeroToo = false;
    // Choice (also shown-only word lists): the words in the order offered.
    std::span<const ChoiceWord> words = {};
    // The word shown for a value that has no word of its own (-1: empty).
    int fallback = -1;
};

// The field of a parameter, nullptr for a parameter with a layout of its
// own (texts, versions, addresses, the ribbon type, the card type table, the
// clean records).
const ParamField* FindParamField(TextId label);
std::span<const ParamField> ParamFields();

// Reads and writes a field of an image at its width (signed widths
// sign-extend). Offsets beyond the image read 0 and write nothing.
int64_t ReadField(std::span<const uint8_t> image, size_t offset, FieldWidth width);
void WriteField(std::span<uint8_t> image, size_t offset, FieldWidth width, int64_t value);

// Card type names by type byte, shared by the card setup and the card type table.
inline constexpr std::array<ChoiceWord, 6> kCardTypeWords = {
    {{"PVC", 0}, {"PET", 1}, {"PET-G", 2}, {"Card 1", 3}, {"Card 2", 4}, {"Card 3", 5}}};

// Units.
namespace unit {
inline constexpr const char* Pieces = "pic";
inline constexpr const char* Percent = "%";
inline constexpr const char* Ohm = "\u03a9";
inline constexpr const char* Minutes = "min";
inline constexpr const char* Seconds = "sec";
inline constexpr const char* Millimetres = "mm";
inline constexpr const char* Dots = "dot";
inline constexpr const char* Speed = "mm/sec";
inline constexpr const char* Celsius = "\u2103";
inline constexpr const char* Dpi = "DPI";
}  // namespace unit

}  // namespace prn
