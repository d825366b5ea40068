#pragma once
// Turning the texts of the parameter list back into the setting blocks, with
// the range checks, and the two messages that name a refused parameter.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "params/blocks.h"
#include "params/catalogue.h"
#include "params/item_tables.h"

namespace prn {

enum class ParseStatus {
    Ok,
    OutOfRange,    // the number does not fit the parameter's range
    InvalidInput,  // an address that cannot be read
};

// Reads one value cell with the rule of the item's parameter and stores it.
// A parameter without a rule succeeds without touching anything; a chosen
// text that matches no word leaves the field as it is and succeeds.
ParseStatus ParseParam(PrinterSettings& settings, const ParamItem& item, std::string_view text);

struct ListParse {
    bool ok = true;
    // Set when a value was refused: the message to show (caption "Error",
    // OK button only). Empty on success and on the silent failures.
    std::string message;
};

// Parses the value cells of a category's rows, in row order, back into the
// settings. cells is nullopt while the category has no rows yet (a silent
// failure). The card type table (246) needs all 6 x 3 rows; any other
// category needs a row for each visible item. The first refused value stops
// the walk; values stored before it keep their new contents.
ListParse ParseList(PrinterSettings& settings, const TextCatalogue& catalogue,
                    const ItemTable& items, TextId category,
                    std::optional<std::span<const std::string>> cells);

// "a.b.c.d": four octets in text order.
std::optional<std::array<uint8_t, 4>> ParseIpText(std::string_view text);
// "aa-bb-cc-dd-ee-ff": six bytes in text order; a last byte of 0 is refused.
std::optional<std::array<uint8_t, 6>> ParseMacText(std::string_view text);

// The two messages, with the parameter's label as the list shows it.
std::string OutOfRangeMessage(std::string_view label);
std::string InvalidInputMessage(std::string_view label);
std::string MessageFor(ParseStatus status, std::string_view label);

}  // namespace prn
