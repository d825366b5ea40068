// The rows of the parameter list and the description pane.

#include "params/rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "params/item_tables.h"

namespace prn {
namespace {

using Strings = std::vector<std::string>;

// Each test gets a fresh fixture, so changes to s never carry into another test. Rows and
// Description build from s at the moment they are called, so a test can change s between calls and
// see the new rows.
class RowsTest : public ::testing::Test {
  protected:
    // With values valid and every block known, every value cell shows by default. Tests that
    // expect empty cells clear ValuesValid or narrow KnownBlocks themselves.
    RowsTest() {
        s.ValuesValid = true;
        s.KnownBlocks = ~BlockMask{0};  // every block read from the printer
    }

    // Finds the category by matching its id in the chosen mode's tables. An absent category adds a
    // failure as well as returning no rows, so the empty-row checks below pass only for a category
    // that exists in that mode.
    std::vector<ListRow> Rows(bool server, TextId category) const {
        const ItemTables& t = server ? serverTables : clientTables;
        for (size_t i = 0; i < t.categoryCount; ++i) {
            if (t.categoryIds[i] == category)
                return CategoryRows(s, catalogue, *t.TableFor(i), category);
        }
        ADD_FAILURE() << "no category " << category;
        return {};
    }
    // Uses the same lookup as Rows but adds no failure. It returns an empty string when the
    // category is absent.
    std::string Description(bool server, TextId category, size_t row) const {
        const ItemTables& t = server ? serverTables : clientTables;
        for (size_t i = 0; i < t.categoryCount; ++i) {
            if (t.categoryIds[i] == category)
                return RowDescription(s, catalogue, *t.TableFor(i), category, row);
        }
        return {};
    }

    const TextCatalogue catalogue;
    const ItemTables clientTables = BuildItemTables(false, PortKind::Usb);
    const ItemTables serverTables = BuildItemTables(true, PortKind::Usb);
    // s is the only state the tests change; catalogue and the two USB tables stay fixed for the
    // life of the fixture.
    PrinterSettings s;
};

// The pointer to member picks which string field of each row is collected, in row order, so one
// helper compares any column against an expected list.
Strings Column(const std::vector<ListRow>& rows, std::string ListRow::*column) {
    Strings out;
    for (const ListRow& row : rows) out.push_back(row.*column);
    return out;
}

TEST_F(RowsTest, OrdinaryCategoryShowsEveryItemWithAttributeAndEditor) {
    // These bytes come back as the values 30 and 200 below. Every other byte is zero, and zero
    // shows as "OFF" for the on/off words, "Chinese" for Language and "0" for the numbers.
    s.PrinterSetupBlock[3] = 30;
    s.SystemConfigBlock[5] = 200;
    auto rows = Rows(false, text::PrinterSetup);
    EXPECT_EQ(Column(rows, &ListRow::label),
              (Strings{"Buzzer", "Delay Power Down", "Sleep Mode", "Language", "LCD Contrast",
                       "LCD Light", "Feeder Check", "First Transfer Wait"}));
    EXPECT_EQ(Column(rows, &ListRow::value),
              (Strings{"OFF", "30", "0", "Chinese", "200", "OFF", "OFF", "0"}));
    EXPECT_EQ(Column(rows, &ListRow::unit), (Strings{"", "min", "min", "", "", "", "", "min"}));
    for (const ListRow& row : rows) {
        EXPECT_EQ(row.attribute, "R&W");
        EXPECT_TRUE(row.editable);
    }
    // A choice row carries its words in choices; a text row carries none.
    EXPECT_EQ(rows[0].editor, EditorKind::Choice);
    EXPECT_EQ(rows[0].choices, (Strings{"OFF", "ON"}));
    EXPECT_EQ(rows[1].editor, EditorKind::Text);
    EXPECT_TRUE(rows[1].choices.empty());

    // The second information row is read-only: attribute "R", not editable and no editor.
    auto info = Rows(false, text::PrinterInfo);
    EXPECT_EQ(info[1].attribute, "R");
    EXPECT_FALSE(info[1].editable);
    EXPECT_EQ(info[1].editor, EditorKind::None);
}

TEST_F(RowsTest, InvalidValuesLeaveOnlyValueCellsEmpty) {
    s.ValuesValid = false;
    // The counter byte is set, yet every value cell stays empty; units and attributes are still
    // filled in. The other categories keep their full row counts (20 and 18) with empty cells.
    s.CounterBlock[5] = 9;
    auto rows = Rows(false, text::PrinterInfo);
    EXPECT_EQ(Column(rows, &ListRow::value), Strings(6, ""));
    EXPECT_EQ(Column(rows, &ListRow::unit), (Strings{"pic", "pic", "%", "%", "", ""}));
    EXPECT_EQ(Column(rows, &ListRow::attribute), (Strings{"R&W", "R", "R", "R", "R", "R"}));
    EXPECT_EQ(Column(Rows(true, text::PrintPosSet), &ListRow::value), Strings(20, ""));
    EXPECT_EQ(Column(Rows(false, text::CardTypeConfig), &ListRow::value), Strings(18, ""));
}

// Blocks not read from this printer (after a mode switch, or beyond a read
// that stopped) show empty value cells, not the zeros they hold.
TEST_F(RowsTest, UnknownBlocksShowEmptyValueCells) {
    // Only rows 0–2 and 7 keep their values, so those four items read from these two blocks. The
    // other four rows stay empty although their bytes hold zeros.
    s.KnownBlocks = bits::PrinterSetupBlock | bits::OptionSetupBlock;
    s.PrinterSetupBlock[3] = 30;
    EXPECT_EQ(Column(Rows(false, text::PrinterSetup), &ListRow::value),
              (Strings{"OFF", "30", "0", "", "", "", "", "0"}));
    EXPECT_EQ(Column(Rows(false, text::CardTypeConfig), &ListRow::value), Strings(18, ""));
    SetU32(s.CleanInfoBlock, field::CleanInfo::CleanCounts, 13);
    // The clean records give no rows at all while their block is unknown, even with a count of 13
    // that gives ten rows when the block is known.
    EXPECT_TRUE(Rows(true, text::CleanRecord).empty());
}

TEST_F(RowsTest, HiddenBlocksCloseUpTheRows) {
    // Hiding these blocks drops the information rows from six to three, and the remaining rows
    // close up.
    s.FailedBlocks = bits::OptionStatusBlock | bits::PrinterSerialBlock;
    s.CounterBlock[5] = 7;
    s.ModelIdText = "M-1";
    auto rows = Rows(false, text::PrinterInfo);
    EXPECT_EQ(Column(rows, &ListRow::label), (Strings{"Card Count", "Total Count", "Model ID"}));
    EXPECT_EQ(Column(rows, &ListRow::value), (Strings{"0", "7", "M-1"}));
    // The description follows the row, not the table position.
    EXPECT_EQ(Description(false, text::PrinterInfo, 2),
              "Model ID:\r\n\r\n  Display current printer's Model ID.");
    // After closing up, row 3 no longer exists, so its description is empty.
    EXPECT_EQ(Description(false, text::PrinterInfo, 3), "");
}

// Six entries take three rows each, so entry e fills rows 3e to 3e+2. Each entry uses four bytes
// of the card type block: byte 1 is the name, byte 2 the speed and byte 3 a signed temperature
// offset. Only entries 3 to 5 can be edited.
TEST_F(RowsTest, CardTypeTableListsSixEntries) {
    s.CardTypeBlock[1] = 0;                                  // PVC
    s.CardTypeBlock[4 * 3 + 1] = 3;                          // Card 1
    s.CardTypeBlock[4 * 3 + 2] = 35;                         // speed
    // The temperature shown is 202 plus the signed offset. Entry 0 keeps offset 0 and shows 202 in
    // row 2, −20 shows 182, and 10 in entry 5 shows 212.
    s.CardTypeBlock[4 * 3 + 3] = static_cast<uint8_t>(-20);  // 182
    // A name byte with no word is shown as its number, "9".
    s.CardTypeBlock[4 * 5 + 1] = 9;                          // no name
    s.CardTypeBlock[4 * 5 + 3] = 10;                         // 212
    auto rows = Rows(false, text::CardTypeConfig);
    ASSERT_EQ(rows.size(), 18u);
    for (size_t entry = 0; entry < 6; ++entry) {
        const ListRow* r = &rows[entry * 3];
        EXPECT_EQ(r[0].label, "Card Type");
        EXPECT_EQ(r[1].label, "Heater Speed");
        EXPECT_EQ(r[2].label, "Heater Temperature Offset");
        EXPECT_EQ(r[1].unit, "mm/sec");
        EXPECT_EQ(r[2].unit, "\u2103");
        EXPECT_EQ(r[0].attribute, "R");
        const bool user = entry >= 3;
        EXPECT_EQ(r[1].attribute, user ? "R&W" : "R") << entry;
        EXPECT_EQ(r[2].attribute, user ? "R&W" : "R") << entry;
        EXPECT_EQ(r[1].editable, user);
        EXPECT_EQ(r[1].editor, user ? EditorKind::Choice : EditorKind::None);
        EXPECT_EQ(r[2].editor, user ? EditorKind::Text : EditorKind::None);
    }
    EXPECT_EQ(rows[0].value, "PVC");
    EXPECT_EQ(rows[2].value, "202");
    EXPECT_EQ(rows[9].value, "Card 1");
    EXPECT_EQ(rows[10].value, "35");
    EXPECT_EQ(rows[11].value, "182");
    EXPECT_EQ(rows[15].value, "9");
    EXPECT_EQ(rows[17].value, "212");
    // Speed choices run from 20 to 50 in steps of 5.
    EXPECT_EQ(rows[10].choices, (Strings{"20", "25", "30", "35", "40", "45", "50"}));

    // The text names the entry's card from row 9. Its range 182 ~ 212 is 202 plus offsets from −20
    // to 10.
    EXPECT_EQ(Description(false, text::CardTypeConfig, 11),
              "Heater Temperature Offset:\r\n\r\n  Set the heater's temperature of card type "
              "\"Card 1\"(182 ~ 212).");
    EXPECT_EQ(Description(false, text::CardTypeConfig, 1),
              "Heater Speed:\r\n\r\n  The heater's rolling speed in 2nd transfer printing of card "
              "type \"PVC\".");
    EXPECT_EQ(Description(false, text::CardTypeConfig, 0),
              "Card Type:\r\n\r\n  The heater config correspond with the card type.");
}

// Record r is four bytes at offset 32 + 4r, holding 100 + r, so row 9 reads 109.
void SetCleanCount(PrinterSettings& s, uint32_t count) {
    SetU32(s.CleanInfoBlock, field::CleanInfo::CleanCounts, count);
    for (uint32_t r = 0; r < 10; ++r) SetU32(s.CleanInfoBlock, 32 + 4 * r, 100 + r);
}

// The expectations fit a row count of min(count, 10) and a current index of count % 10 − 1. For
// example, 13 marks row 2, 5 gives five rows with row 4 current, and 20 marks none.
TEST_F(RowsTest, CleanRecordsMarkTheCurrentOne) {
    SetCleanCount(s, 13);
    auto rows = Rows(true, text::CleanRecord);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[0].label, "No.0's Print Counts");
    EXPECT_EQ(rows[2].label, "(current)No.2's Print Counts");
    EXPECT_EQ(rows[9].label, "No.9's Print Counts");
    EXPECT_EQ(rows[9].value, "109");
    EXPECT_EQ(rows[9].attribute, "R");
    EXPECT_EQ(Description(true, text::CleanRecord, 2),
              "No.2's Print Counts:\r\n\r\n  Display the total print counts of the No.2 record.");

    SetCleanCount(s, 20);
    rows = Rows(true, text::CleanRecord);
    ASSERT_EQ(rows.size(), 10u);
    for (const ListRow& row : rows) EXPECT_EQ(row.label.find("(current)"), std::string::npos);

    SetCleanCount(s, 5);
    rows = Rows(true, text::CleanRecord);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[4].label, "(current)No.4's Print Counts");

    SetCleanCount(s, 0);
    EXPECT_TRUE(Rows(true, text::CleanRecord).empty());
    SetCleanCount(s, 13);
    // With invalid values, the records give no rows rather than rows with empty cells.
    s.ValuesValid = false;
    EXPECT_TRUE(Rows(true, text::CleanRecord).empty());
}

TEST_F(RowsTest, CleanPeriodShowsBothCounts) {
    SetU32(s.CleanInfoBlock, field::CleanInfo::CleanCounts, 4);
    SetU32(s.CleanInfoBlock, field::CleanInfo::MaxPrintCounts, 250);
    auto rows = Rows(true, text::CleanPeriod);
    EXPECT_EQ(Column(rows, &ListRow::label), (Strings{"Clean Counts", "Maximum Print Counts"}));
    EXPECT_EQ(Column(rows, &ListRow::value), (Strings{"4", "250"}));
}

TEST_F(RowsTest, NetworkPortMakesTheAddressesReadOnly) {
    const ItemTables network = BuildItemTables(false, PortKind::Network);
    // With a network port, rows 1 to 4 also become read-only; on USB only row 5 is.
    auto rows = CategoryRows(s, catalogue, *network.TableFor(8), text::InterfaceSetup);
    EXPECT_EQ(Column(rows, &ListRow::attribute),
              (Strings{"R&W", "R", "R", "R", "R", "R", "R&W", "R&W"}));
    auto usb = Rows(false, text::InterfaceSetup);
    EXPECT_EQ(Column(usb, &ListRow::attribute),
              (Strings{"R&W", "R&W", "R&W", "R&W", "R&W", "R", "R&W", "R&W"}));
}

TEST_F(RowsTest, HeadSerialIsTypedOnlyInServerMode) {
    auto client = Rows(false, text::HeadInfo);
    // Server mode adds an "Average Resistance" row and makes the head serial typed; in client mode
    // the serial has no editor.
    auto server = Rows(true, text::HeadInfo);
    EXPECT_EQ(Column(client, &ListRow::label), (Strings{"Print Count", "Print Head S/N"}));
    EXPECT_EQ(Column(server, &ListRow::label),
              (Strings{"Print Count", "Average Resistance", "Print Head S/N"}));
    EXPECT_EQ(client[1].editor, EditorKind::None);
    EXPECT_EQ(server[2].editor, EditorKind::Text);
}

}  // namespace
}  // namespace prn
