#pragma once
// How each parameter's value is turned into the text and unit of its row,
// and the choices offered when it is edited from a list.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "params/blocks.h"
#include "params/text_ids.h"

namespace prn {

struct FormattedValue {
    std::string value;
    std::string unit;
};

// The value text and unit of a parameter, from the settings as they stand
// (ValuesValid is the caller's business). A parameter this system does not
// show gives two empty texts.
FormattedValue FormatParam(const PrinterSettings& settings, TextId label);

// The texts offered when a parameter is chosen from a list, in the order
// offered (empty for a parameter without a choice list).
std::vector<std::string> ChoicesFor(const PrinterSettings& settings, TextId label);

// A byte string of the printer (up to its first zero byte, or all of it)
// converted from the printer's code page to UTF-8.
std::string PrinterText(std::span<const uint8_t> bytes);

// The name of a card type byte: its word, or its number above the table.
std::string CardTypeName(uint8_t type);

// The name of a ribbon type index: its name, or its number outside the table.
std::string RibbonTypeName(uint8_t index);

// The text shown when the printer has no model id.
inline constexpr const char* kNoModelId = "**.***.****";

}  // namespace prn
