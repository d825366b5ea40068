/*
 * Builds the rows of the parameter list for a category and the description text for a selected
 * row. CategoryRows sends the card type table and the clean records to their own layouts and every
 * other category to one row per visible item. Each builder filters the item table with
 * VisibleItems against the failed blocks and takes labels from the catalogue. It fills a value
 * only when the settings hold valid values and the item's blocks are known, so an unread block
 * shows an empty cell. RowDescription rebuilds the same visible list to map a row index back to
 * its item.
 */
#include "params/rows.h"

#include "params/format.h"
#include "params/param_fields.h"

namespace prn {
namespace {

// Plain decimal text, with a leading minus for negatives and no digit grouping.
std::string Number(int64_t value) {
    return std::to_string(value);
}

std::string Attribute(const TextCatalogue& catalogue, bool writable) {
    return catalogue.Text(writable ? text::AttributeReadWrite : text::AttributeRead);
}

// Prepares the editor of a row by its item's edit kind.
void PrepareEditor(ListRow& row, const PrinterSettings& settings, EditKind kind) {
    // A ReadOnly item gets no editor, no choices and no editable flag. A Typed or Chosen item
    // becomes editable, and only a Chosen item asks ChoicesFor for its words by the row's label.
    row.editable = kind != EditKind::ReadOnly;
    if (kind == EditKind::Typed) row.editor = EditorKind::Text;
    if (kind == EditKind::Chosen) {
        row.editor = EditorKind::Choice;
        row.choices = ChoicesFor(settings, row.labelId);
    }
}

// The label, a blank line, then the description indented by two spaces, with CRLF line breaks.
std::string Description(const std::string& label, const std::string& description) {
    return label + ":\r\n\r\n  " + description;
}

// Card type table: six entries, one row per visible item each; only the
// entries after the three fixed card types can be edited.
constexpr size_t kFixedCardTypes = 3;

// Entry e covers the block bytes from e*kEntrySize up to (e+1)*kEntrySize. The entry must be below
// kEntries for the subspan to lie inside the block.
std::span<const uint8_t> CardEntry(const PrinterSettings& s, size_t entry) {
    return std::span<const uint8_t>(s.CardTypeBlock)
        .subspan(entry * field::CardType::kEntrySize, field::CardType::kEntrySize);
}

// The temperature byte is read as a signed offset and added to kHeaterTempBase, so a byte of 0xF6
// shows as the base minus 10. Any other label gives an empty value and unit.
FormattedValue CardTypeValue(const PrinterSettings& s, size_t entry, TextId label) {
    auto e = CardEntry(s, entry);
    switch (label) {
        case text::TableCardType:
            return {CardTypeName(e[field::CardType::Type]), ""};
        case text::HeaterSpeed:
            return {Number(e[field::CardType::HeaterSpeed]), unit::Speed};
        case text::HeaterTempOffset:
            return {Number(static_cast<int8_t>(e[field::CardType::HeaterTempOffset]) +
                           field::CardType::kHeaterTempBase),
                    unit::Celsius};
        default:
            return {};
    }
}

// Rows run entry by entry, each entry repeating all visible items, so with three items entry 4's
// second item is row 13. ParseCardTypeRows reads its cells at n + entry*k in the same order.
// Entries 0 to 2 stay read-only whatever the item says, and the unit is set even when the value
// stays empty.
std::vector<ListRow> CardTypeRows(const PrinterSettings& s, const TextCatalogue& catalogue,
                                  const ItemTable& items) {
    std::vector<ListRow> rows;
    const auto visible = VisibleItems(items, s.FailedBlocks);
    for (size_t entry = 0; entry < field::CardType::kEntries; ++entry) {
        for (const ParamItem& item : visible) {
            ListRow row;
            row.labelId = item.label;
            row.label = catalogue.Text(item.label);
            FormattedValue v = CardTypeValue(s, entry, item.label);
            if (s.ValuesValid && BlocksKnown(s, bits::CardTypeBlock)) row.value = v.value;
            row.unit = v.unit;
            const bool editable = entry >= kFixedCardTypes && item.editKind != EditKind::ReadOnly;
            row.attribute = Attribute(catalogue, editable);
            if (editable) PrepareEditor(row, s, item.editKind);
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

uint32_t CleanCount(const PrinterSettings& s) {
    return GetU32(s.CleanInfoBlock, field::CleanInfo::CleanCounts);
}

// Only the first visible item is used, as a label template filled with the record index. Without
// valid values, with an unknown block or with no visible items there are no rows at all. Record
// r's count is the four bytes at RecordCounts + 4r.
std::vector<ListRow> CleanRecordRows(const PrinterSettings& s, const TextCatalogue& catalogue,
                                     const ItemTable& items) {
    std::vector<ListRow> rows;
    const auto visible = VisibleItems(items, s.FailedBlocks);
    if (!s.ValuesValid || !BlocksKnown(s, bits::CleanInfoBlock) || visible.empty()) return rows;
    const uint32_t count = CleanCount(s);
    const int current = CurrentCleanRecord(count);
    const ParamItem& item = visible.front();
    for (size_t r = 0; r < CleanRecordsShown(count); ++r) {
        ListRow row;
        row.labelId = item.label;
        row.label = FillTemplate(catalogue.Text(item.label), Number(static_cast<int64_t>(r)));
        // For a count of 13 with ten records, all ten rows show and row 2 gets this prefix.
        if (static_cast<int>(r) == current) row.label = "(current)" + row.label;
        row.value = Number(GetU32(s.CleanInfoBlock, field::CleanInfo::RecordCounts + 4 * r));
        row.attribute = Attribute(catalogue, false);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<ListRow> OrdinaryRows(const PrinterSettings& s, const TextCatalogue& catalogue,
                                  const ItemTable& items) {
    std::vector<ListRow> rows;
    for (const ParamItem& item : VisibleItems(items, s.FailedBlocks)) {
        ListRow row;
        row.labelId = item.label;
        row.label = catalogue.Text(item.label);
        FormattedValue v = FormatParam(s, item.label);
        // A block not read from this printer has no value to show.
        if (s.ValuesValid && BlocksKnown(s, ValueBlocks(item))) row.value = std::move(v.value);
        // The unit is shown even when the value cell stays empty.
        row.unit = std::move(v.unit);
        row.attribute = Attribute(catalogue, item.editKind != EditKind::ReadOnly);
        PrepareEditor(row, s, item.editKind);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

// Keeps the table's order. Row indices here and in parsing count only these items, so both sides
// must use the same failedBlocks for the rows to line up.
std::vector<ParamItem> VisibleItems(const ItemTable& items, BlockMask failedBlocks) {
    std::vector<ParamItem> visible;
    for (const ParamItem& item : items.Items()) {
        if (!IsHidden(item, failedBlocks)) visible.push_back(item);
    }
    return visible;
}

// Replaces only the first "%s", or failing that the first "%d"; a pattern with neither comes back
// unchanged. "Record %d" with "3" gives "Record 3".
std::string FillTemplate(const std::string& pattern, const std::string& arg) {
    size_t at = pattern.find("%s");
    if (at == std::string::npos) at = pattern.find("%d");
    if (at == std::string::npos) return pattern;
    return pattern.substr(0, at) + arg + pattern.substr(at + 2);
}

// A count of 7 shows 7 records, a count of 0 shows none, and any count of kRecords or more shows
// all of them.
size_t CleanRecordsShown(uint32_t cleanCount) {
    return cleanCount >= field::CleanInfo::kRecords ? field::CleanInfo::kRecords
                                                    : cleanCount % field::CleanInfo::kRecords;
}

int CurrentCleanRecord(uint32_t cleanCount) {
    // Record r is current when r + 1 is the count modulo 10; a multiple of
    // ten marks none.
    return static_cast<int>(cleanCount % field::CleanInfo::kRecords) - 1;
}

std::vector<ListRow> CategoryRows(const PrinterSettings& settings, const TextCatalogue& catalogue,
                                  const ItemTable& items, TextId category) {
    switch (category) {
        case text::CardTypeConfig:
            return CardTypeRows(settings, catalogue, items);
        case text::CleanRecord:
            return CleanRecordRows(settings, catalogue, items);
        default:
            return OrdinaryRows(settings, catalogue, items);  // clean period too
    }
}

// An out-of-range row or an empty visible list gives an empty text. For the card table the row
// splits into row % k for the item and row / k for the entry, matching CardTypeRows.
std::string RowDescription(const PrinterSettings& settings, const TextCatalogue& catalogue,
                           const ItemTable& items, TextId category, size_t row) {
    const auto visible = VisibleItems(items, settings.FailedBlocks);
    if (category == text::CardTypeConfig) {
        if (visible.empty()) return {};
        const size_t k = visible.size();
        if (row >= k * field::CardType::kEntries) return {};
        const ParamItem& item = visible[row % k];
        const size_t entry = row / k;
        // The entry's card type name as its first row shows it.
        std::string name;
        if (settings.ValuesValid) name = CardTypeValue(settings, entry, text::TableCardType).value;
        return Description(catalogue.Text(item.label),
                           FillTemplate(catalogue.Text(item.description), name));
    }
    if (category == text::CleanRecord) {
        if (visible.empty() || !settings.ValuesValid) return {};
        if (row >= CleanRecordsShown(CleanCount(settings))) return {};
        // The clean record label and description both take the row number, as the row labels do.
        const std::string r = Number(static_cast<int64_t>(row));
        return Description(FillTemplate(catalogue.Text(visible.front().label), r),
                           FillTemplate(catalogue.Text(visible.front().description), r));
    }
    if (row >= visible.size()) return {};
    return Description(catalogue.Text(visible[row].label),
                       catalogue.Text(visible[row].description));
}

}  // namespace prn
