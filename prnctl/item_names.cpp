/*
 * Builds the command-line names of the settings rows. For each category that has a table, NameRows
 * takes its list rows and reduces each catalogue label to a base label without its number mark. It
 * appends a 1-based index where the category repeats labels or a base label occurs twice, and
 * stores the block mask a change of that row writes. ModeRows feeds it blank settings for a mode,
 * and FindRow looks up a name by exact match.
 */
#include "prnctl/item_names.h"

#include <map>

namespace prn::ctl_line {
namespace {

// The label of a row without its number: the catalogue text with its "%s"
// or "%d" taken out and the blanks around it trimmed.
std::string BaseLabel(const TextCatalogue& catalogue, const ListRow& row) {
    std::string text = catalogue.Text(row.labelId);
    // A label id with no catalogue text falls back to the row's own label, as does text that is
    // only blanks once the marks are gone.
    if (text.empty()) return row.label;
    // Only the first "%s" and the first "%d" are removed: "Card %d" becomes "Card " and then
    // "Card" after trimming.
    for (const char* mark : {"%s", "%d"}) {
        const size_t at = text.find(mark);
        if (at != std::string::npos) text.erase(at, 2);
    }
    const size_t first = text.find_first_not_of(' ');
    const size_t last = text.find_last_not_of(' ');
    if (first == std::string::npos) return row.label;
    return text.substr(first, last - first + 1);
}

BlockMask TableMask(const ItemTable& table) {
    BlockMask mask = 0;
    for (const auto& item : table.Items()) mask |= item.blockMask;
    return mask;
}

}  // namespace

std::vector<NamedRow> NameRows(const PrinterSettings& settings, const TextCatalogue& catalogue,
                               const ItemTables& items) {
    std::vector<NamedRow> out;
    for (size_t c = 0; c < items.categoryCount; ++c) {
        const ItemTable* table = items.TableFor(c);
        if (table == nullptr) continue;
        const TextId categoryId = items.CategoryId(c);
        const std::string categoryName = catalogue.Text(categoryId);
        const auto rows = CategoryRows(settings, catalogue, *table, categoryId);
        const bool repeating =
            categoryId == text::CardTypeConfig || categoryId == text::CleanRecord;
        // Rows beyond the visible items, and every row of the two repeating categories, take the
        // mask of the whole table.
        const auto visible = VisibleItems(*table, settings.FailedBlocks);
        // A first pass counts each base label so the naming pass knows whether it repeats: two
        // "Tray" rows become "Cat/Tray[1]" and "Cat/Tray[2]", while a lone "Speed" stays
        // "Cat/Speed".
        std::map<std::string, size_t> total;
        for (const auto& row : rows) ++total[BaseLabel(catalogue, row)];
        std::map<std::string, size_t> seen;
        for (size_t r = 0; r < rows.size(); ++r) {
            NamedRow named;
            named.category = c;
            named.row = r;
            named.categoryName = categoryName;
            const std::string base = BaseLabel(catalogue, rows[r]);
            const size_t n = ++seen[base];
            named.name = categoryName + "/" + base;
            // In the two repeating categories even a single row gets "[1]", so their names do not
            // depend on how many records a printer reports.
            if (repeating || total[base] > 1) named.name += "[" + std::to_string(n) + "]";
            named.list = rows[r];
            // Ordinary categories show one row per visible item; the two
            // tables write their whole category.
            named.blockMask =
                !repeating && r < visible.size() ? visible[r].blockMask : TableMask(*table);
            out.push_back(std::move(named));
        }
    }
    return out;
}

std::vector<NamedRow> ModeRows(bool serverMode, const TextCatalogue& catalogue) {
    PrinterSettings settings;
    settings.ServerMode = serverMode;
    settings.ValuesValid = true;
    // The clean count is set to the full number of records, so the names include every clean
    // record row.
    SetU32(settings.CleanInfoBlock, field::CleanInfo::CleanCounts,
           static_cast<uint32_t>(field::CleanInfo::kRecords));
    return NameRows(settings, catalogue, BuildItemTables(serverMode, PortKind::None));
}

const NamedRow* FindRow(const std::vector<NamedRow>& rows, const std::string& name) {
    for (const auto& row : rows)
        if (row.name == name) return &row;
    return nullptr;
}

}  // namespace prn::ctl_line
