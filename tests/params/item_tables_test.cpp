// The item tables of both modes against the documented tables, entry for entry.

#include "params/item_tables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "params/catalogue.h"

namespace prn {
namespace {

// One documented row: the slot it belongs to, which builds include it, its label and description
// ids, its edit kind code, and the blocks it needs.
struct Expected {
    int slot;
    char mode;  // 'C' Client only, 'S' Server only, 'B' both
    TextId label;
    TextId description;
    // For a compound code, the letter at index 2 applies on a network port, so "T,R" is typed over
    // USB and read-only over the network.
    const char* kind;  // R, T, C; "X,R" = X, or R on a network port
    BlockMask mask;
};

// Rows are grouped by ascending slot, and within a slot their order is the order the built table
// must hold. Slot 7 has separate client and server rows, slot 14 has none, and slots 15 to 17
// reuse the same label ids, split three, two and one.
constexpr Expected kExpected[] = {
    {0, 'C', 356, 357, "R", 0x00000001},   {0, 'C', 358, 359, "R", 0x00000001},
    {0, 'C', 360, 361, "R", 0x00000001},   {0, 'C', 362, 363, "R", 0x00000001},
    {0, 'S', 429, 430, "C", 0x20800000},   {0, 'S', 431, 432, "C", 0x20800000},
    {0, 'S', 433, 434, "C", 0x20800000},   {0, 'S', 435, 436, "C", 0x20800000},
    {1, 'B', 256, 257, "C", 0x00000200},   {1, 'B', 106, 118, "R", 0x00000008},
    {1, 'B', 131, 136, "R", 0x00000001},   {1, 'B', 132, 137, "R", 0x00000001},
    {1, 'B', 109, 121, "R", 0x00400000},   {1, 'B', 423, 424, "R", 0x04000000},
    {2, 'B', 185, 186, "C", 0x00000002},   {2, 'B', 187, 188, "T", 0x00000002},
    {2, 'B', 353, 354, "T", 0x00000002},   {2, 'B', 376, 377, "C", 0x00080000},
    {2, 'B', 378, 379, "T", 0x00080000},   {2, 'B', 380, 381, "C", 0x00080000},
    {2, 'B', 408, 409, "C", 0x00080000},   {2, 'B', 427, 428, "T", 0x20000000},
    {3, 'B', 211, 212, "R", 0x00000020},   {3, 'B', 213, 214, "C", 0x00000020},
    {3, 'B', 215, 216, "T", 0x00000020},   {3, 'B', 217, 218, "T", 0x00000020},
    {4, 'B', 230, 231, "C", 0x00000040},   {4, 'B', 232, 233, "T", 0x00000040},
    {4, 'B', 234, 235, "T", 0x00000040},   {4, 'B', 236, 237, "C", 0x00000040},
    {4, 'B', 238, 239, "C", 0x00000040},   {4, 'B', 391, 382, "C", 0x00080000},
    {4, 'B', 244, 245, "C", 0x00000040},   {4, 'B', 240, 241, "C", 0x00000040},
    {4, 'B', 403, 406, "C", 0x00080000},   {5, 'B', 247, 248, "R", 0x00000100},
    {5, 'B', 249, 250, "C", 0x00000100},   {5, 'B', 251, 252, "T", 0x00000100},
    {6, 'B', 318, 319, "C", 0x00001000},   {6, 'B', 320, 321, "C,R", 0x00001000},
    {6, 'B', 322, 323, "T,R", 0x00001000}, {6, 'B', 324, 325, "T,R", 0x00001000},
    {6, 'B', 326, 327, "T,R", 0x00001000}, {6, 'B', 328, 329, "R", 0x00002000},
    {6, 'B', 330, 331, "T", 0x00002000},   {6, 'B', 385, 386, "C", 0x00080000},
    {7, 'C', 105, 117, "R", 0x00000008},   {7, 'C', 268, 269, "R", 0x00200000},
    {7, 'S', 105, 117, "R", 0x00000008},   {7, 'S', 294, 295, "T", 0x00000200},
    {7, 'S', 268, 269, "T", 0x00200000},   {8, 'B', 107, 119, "R", 0x02000000},
    {8, 'B', 108, 120, "R", 0x00000008},   {8, 'B', 370, 373, "R", 0x00040000},
    {8, 'B', 410, 411, "R", 0x00040000},   {8, 'B', 374, 375, "R", 0x00040000},
    {8, 'B', 110, 122, "R", 0x00000008},   {9, 'B', 333, 334, "T", 0x00000080},
    {9, 'B', 335, 336, "T", 0x00000080},   {9, 'B', 337, 338, "T", 0x00000080},
    {9, 'B', 339, 340, "T", 0x00000080},   {9, 'B', 383, 384, "C", 0x00080000},
    {10, 'B', 304, 305, "T", 0x01000400},  {10, 'B', 298, 299, "T", 0x01000400},
    {10, 'B', 278, 279, "T", 0x01000004},  {10, 'B', 280, 281, "T", 0x01000004},
    {10, 'B', 282, 283, "T", 0x01000004},  {10, 'B', 284, 285, "T", 0x01000004},
    {10, 'B', 286, 287, "T", 0x01000004},  {10, 'B', 288, 289, "T", 0x01000004},
    {10, 'B', 290, 291, "T", 0x01000004},  {10, 'B', 292, 293, "T", 0x01000004},
    {10, 'B', 270, 271, "T", 0x01000002},  {10, 'B', 272, 273, "T", 0x01000002},
    {10, 'B', 274, 275, "T", 0x01000002},  {10, 'B', 276, 277, "T", 0x01000002},
    {10, 'B', 343, 344, "T", 0x01000002},  {10, 'B', 345, 346, "T", 0x01000002},
    {10, 'B', 347, 348, "T", 0x01000002},  {10, 'B', 349, 350, "T", 0x01000002},
    {10, 'B', 300, 301, "T", 0x01000400},  {10, 'B', 296, 297, "T", 0x01000400},
    {11, 'B', 341, 342, "T", 0x00000080},  {11, 'B', 371, 372, "T", 0x00000080},
    {12, 'B', 387, 388, "C", 0x00080000},  {12, 'B', 389, 390, "T", 0x00080000},
    {12, 'B', 412, 413, "C", 0x00080000},  {13, 'B', 417, 418, "R", 0x08000000},
    {13, 'B', 419, 420, "R", 0x08000000},  {13, 'B', 421, 422, "R", 0x08000000},
    {15, 'B', 447, 448, "R", 0x40000000},  {15, 'B', 449, 450, "R", 0x40000000},
    {15, 'B', 444, 445, "R", 0x40000000},  {16, 'B', 447, 448, "R", 0x40000000},
    {16, 'B', 449, 450, "R", 0x40000000},  {17, 'B', 444, 445, "R", 0x40000000},
};

// Gives the edit kind a row should have. With a network port and a compound code it takes the
// letter after the comma, otherwise the first letter. R maps to read-only, T to typed, and any
// other letter to chosen. Callers pass false for both USB and PortKind::None.
EditKind KindOf(const std::string& kind, bool networkPort) {
    char c = (networkPort && kind.size() > 1) ? kind[2] : kind[0];
    return c == 'R' ? EditKind::ReadOnly : c == 'T' ? EditKind::Typed : EditKind::Chosen;
}

// One build configuration under test: the mode and the port kind.
struct Mode {
    bool server;
    PortKind portKind;
};

class ItemTablesTest : public ::testing::TestWithParam<Mode> {};

// For every slot, filters kExpected to that slot's rows whose mode is B or the build's own letter,
// keeping their order, and compares the built table with them field by field.
TEST_P(ItemTablesTest, EverySlotHoldsItsItemsInOrder) {
    const Mode mode = GetParam();
    const ItemTables tables = BuildItemTables(mode.server, mode.portKind);
    const bool network = mode.portKind == PortKind::Network;
    const char own = mode.server ? 'S' : 'C';
    // Looping up to kSlotCount also covers slots with no rows, such as 14, whose expected count is
    // 0.
    for (int slot = 0; slot < static_cast<int>(kSlotCount); ++slot) {
        std::vector<ParamItem> want;
        for (const Expected& e : kExpected) {
            if (e.slot == slot && (e.mode == 'B' || e.mode == own))
                want.push_back({e.label, e.description, KindOf(e.kind, network), e.mask});
        }
        const ItemTable& table = tables.slots[static_cast<size_t>(slot)];
        // ASSERT ends the test on a count mismatch, so the item loop never indexes past the
        // table's count.
        ASSERT_EQ(table.count, want.size()) << "slot " << slot;
        for (size_t i = 0; i < want.size(); ++i) {
            const ParamItem& got = table.items[i];
            EXPECT_EQ(got.label, want[i].label) << "slot " << slot << " item " << i;
            EXPECT_EQ(got.description, want[i].description) << "slot " << slot << " item " << i;
            EXPECT_EQ(got.editKind, want[i].editKind) << "slot " << slot << " item " << i;
            EXPECT_EQ(got.blockMask, want[i].blockMask) << "slot " << slot << " item " << i;
        }
    }
}

// fullMask is the OR of the masks of every row the mode includes, whatever the port. The port
// changes only edit kinds, so USB, network and None expect the same mask.
TEST_P(ItemTablesTest, FullMaskIsTheOrOfEveryPlacedItem) {
    const Mode mode = GetParam();
    const ItemTables tables = BuildItemTables(mode.server, mode.portKind);
    BlockMask want = 0;
    for (const Expected& e : kExpected) {
        if (e.mode == 'B' || e.mode == (mode.server ? 'S' : 'C')) want |= e.mask;
    }
    EXPECT_EQ(tables.fullMask, want);
}

// Every category id, and every label and description id the tables use, must resolve in the text
// catalogue; Find gives nullptr for an unknown id.
TEST_P(ItemTablesTest, EveryIdTheTablesUseHasAText) {
    const Mode mode = GetParam();
    const ItemTables tables = BuildItemTables(mode.server, mode.portKind);
    const TextCatalogue catalogue;
    for (size_t i = 0; i < tables.categoryCount; ++i)
        EXPECT_NE(catalogue.Find(tables.categoryIds[i]), nullptr) << tables.categoryIds[i];
    for (const ItemTable& table : tables.slots) {
        for (const ParamItem& item : table.Items()) {
            EXPECT_NE(catalogue.Find(item.label), nullptr) << item.label;
            EXPECT_NE(catalogue.Find(item.description), nullptr) << item.description;
        }
    }
}

// Five configurations: client and server, each on USB and on network, plus a client with no port.
INSTANTIATE_TEST_SUITE_P(Modes, ItemTablesTest,
                         ::testing::Values(Mode{false, PortKind::Usb},
                                           Mode{false, PortKind::Network},
                                           Mode{true, PortKind::Usb}, Mode{true, PortKind::Network},
                                           Mode{false, PortKind::None}),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             // Names are built from the mode word and the numeric port kind. This
                             // gives each instance a distinct name made only of letters and
                             // digits, as gtest parameter names require.
                             return std::string(info.param.server ? "Server" : "Client") +
                                    "PortKind" +
                                    std::to_string(static_cast<int>(info.param.portKind));
                         });

// One expected category: its position in the category list, its text id, and the slot whose table
// that position maps to.
struct Category {
    size_t index;
    TextId id;
    int slot;
};

// Checks the category count and the mapped count, then each listed index's id, and that TableFor
// returns that exact slot table by address. The first index past mappedCount must map to nothing.
void ExpectCategories(const ItemTables& tables, const std::vector<Category>& want,
                      size_t mappedCount) {
    ASSERT_EQ(tables.categoryCount, want.size());
    EXPECT_EQ(tables.mappedCount, mappedCount);
    for (const Category& c : want) {
        EXPECT_EQ(tables.CategoryId(c.index), c.id) << c.index;
        const ItemTable* table = tables.TableFor(c.index);
        ASSERT_NE(table, nullptr) << c.index;
        EXPECT_EQ(table, &tables.slots[static_cast<size_t>(c.slot)]) << c.index;
    }
    EXPECT_EQ(tables.TableFor(mappedCount), nullptr);
}

// Client mode has ten categories over mapped indexes 0 to 12. The categories reach the slots in an
// order unlike slot number: index 0 maps slot 1, and index 9 maps slot 0.
TEST(ItemTables, ClientModeCategoriesAndSlots) {
    const ItemTables t = BuildItemTables(false, PortKind::Usb);
    ExpectCategories(t,
                     {{0, 104, 1},
                      {1, 365, 7},
                      {2, 366, 8},
                      {3, 138, 2},
                      {4, 229, 4},
                      {5, 246, 5},
                      {6, 210, 3},
                      {7, 367, 9},
                      {8, 332, 6},
                      {9, 129, 0}},
                     13);
    // Three more indexes are mapped although no category uses them.
    EXPECT_EQ(t.TableFor(10), &t.slots[10]);
    EXPECT_EQ(t.TableFor(11), &t.slots[11]);
    // Index 12 passes over slot 12 and maps slot 13.
    EXPECT_EQ(t.TableFor(12), &t.slots[13]);
    // Past the category list CategoryId returns 0, although index 10 still maps a table.
    EXPECT_EQ(t.CategoryId(10), 0);
}

// Server mode has eight categories and maps exactly eight indexes, so TableFor(8) gives nullptr.
// Its last two categories map slot 17 before slot 16.
TEST(ItemTables, ServerModeCategoriesAndSlots) {
    const ItemTables t = BuildItemTables(true, PortKind::Usb);
    ExpectCategories(t,
                     {{0, 368, 10},
                      {1, 369, 11},
                      {2, 402, 12},
                      {3, 365, 7},
                      {4, 129, 0},
                      {5, 416, 13},
                      {6, 443, 17},
                      {7, 446, 16}},
                     8);
}

// No row of kExpected uses slot 14, so it is empty in both modes.
TEST(ItemTables, SlotFourteenIsEmpty) {
    EXPECT_EQ(BuildItemTables(false, PortKind::Usb).slots[14].count, 0u);
    EXPECT_EQ(BuildItemTables(true, PortKind::Usb).slots[14].count, 0u);
}

}  // namespace
}  // namespace prn
