#pragma once
// Names of the list's rows on the command line: "Category/Label", with
// "[N]" (from 1) after the label in the categories that repeat a label
// (the card-type entries, the clean records) or wherever a label repeats.

#include <cstddef>
#include <string>
#include <vector>

#include "params/blocks.h"
#include "params/catalogue.h"
#include "params/item_tables.h"
#include "params/rows.h"

namespace prn::ctl_line {

struct NamedRow {
    size_t category = 0;  // category index in the tree
    size_t row = 0;       // row in that category's list
    std::string categoryName;
    std::string name;  // "Category/Label" or "Category/Label[N]"
    ListRow list;
    // The blocks (and after-write actions) a change of this row writes.
    BlockMask blockMask = 0;
};

// Every row of every category of the tables, in tree and list order.
std::vector<NamedRow> NameRows(const PrinterSettings& settings, const TextCatalogue& catalogue,
                               const ItemTables& items);

// The names of a mode without a printer: the rows of settings holding
// zeros, with every clean record shown.
std::vector<NamedRow> ModeRows(bool serverMode, const TextCatalogue& catalogue);

// The row of that name; nullptr when none has it.
const NamedRow* FindRow(const std::vector<NamedRow>& rows, const std::string& name);

}  // namespace prn::ctl_line
