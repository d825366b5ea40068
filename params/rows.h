#pragma once
// The rows of the parameter list for a category and the description of a
// row: plain data computed from the settings and the item tables, so that the
// list control only shows what these functions produce.

#include <cstddef>
#include <string>
#include <vector>

#include "params/blocks.h"
#include "params/catalogue.h"
#include "params/item_tables.h"

namespace prn {

enum class EditorKind {
    None,    // the row cannot be edited
    Text,    // a plain text box
    Choice,  // a drop-down list of the row's choices
};

struct ListRow {
    TextId labelId = 0;
    // The four columns: "Item", "Status", "Units", "Attribute".
    std::string label, value, unit, attribute;
    bool editable = false;
    EditorKind editor = EditorKind::None;
    std::vector<std::string> choices;
};

// The rows of a category: the card type table (246), the clean records (443)
// and every other category by the ordinary rule (one row per item that is not
// hidden, in table order). Value cells are empty while ValuesValid is false.
std::vector<ListRow> CategoryRows(const PrinterSettings& settings, const TextCatalogue& catalogue,
                                  const ItemTable& items, TextId category);

// The description pane's text for a row of a category, "%s:\r\n\r\n  %s" of
// label and description; empty for a row the category does not have.
std::string RowDescription(const PrinterSettings& settings, const TextCatalogue& catalogue,
                           const ItemTable& items, TextId category, size_t row);

// The items of a table that are not hidden, in table order.
std::vector<ParamItem> VisibleItems(const ItemTable& items, BlockMask failedBlocks);

// Fills the first "%s" or "%d" of a catalogue template with arg; a template
// without one is returned as it is.
std::string FillTemplate(const std::string& pattern, const std::string& arg);

// The number of clean records shown for a clean count, and the one marked
// "(current)" (-1 for none).
size_t CleanRecordsShown(uint32_t cleanCount);
int CurrentCleanRecord(uint32_t cleanCount);

}  // namespace prn
