// Every parameter of both modes, shown and parsed back unedited, leaves the
// setting blocks as they were, for many random block images. The documented
// exceptions, where the display and the parse differ by design:
//  - a word shown for several values stores the one value of that word
//    ("OFF" for any Buzzer or Feeder Check byte but 1, "Dynamic" for any IP
//    type but 0x80, "Disconnect" for any option setting but 1);
//  - "Sleep Mode" is shown from its low byte and stored in two bytes;
// Millimetres come back exactly although a typed text is truncated: the text
// a row shows for the stored value keeps that value.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "params/catalogue.h"
#include "params/format.h"
#include "params/item_tables.h"
#include "params/param_fields.h"
#include "params/parse.h"
#include "params/rows.h"

namespace prn {
namespace {

template <size_t N>
void Randomize(std::array<uint8_t, N>& image, std::mt19937& rng) {
    std::uniform_int_distribution<int> byte(0, 255);
    for (auto& b : image) b = static_cast<uint8_t>(byte(rng));
}

// Random images whose parameters all hold values their rules accept; every
// other byte is random.
PrinterSettings RandomSettings(std::mt19937& rng) {
    PrinterSettings s;
    for (const BlockInfo& block : BlockTable()) {
        auto image = BlockImage(s, block.bit);
        std::uniform_int_distribution<int> byte(0, 255);
        for (auto& b : image) b = static_cast<uint8_t>(byte(rng));
    }
    Randomize(s.CustomerCharsRecord, rng);
    s.ModelIdText = "KX-730";
    for (const ParamField& f : ParamFields()) {
        if (f.rule != FieldRule::Integer && f.rule != FieldRule::Millimetre) continue;
        std::uniform_int_distribution<int64_t> value(f.min, f.max);
        int64_t v = value(rng);
        if (f.zeroToo && rng() % 4 == 0) v = 0;
        WriteField(BlockImage(s, f.block), f.offset, f.shown, v);
    }
    for (size_t entry = 0; entry < field::CardType::kEntries; ++entry) {
        std::uniform_int_distribution<int> offset(-20, 10);
        s.CardTypeBlock[entry * 4 + field::CardType::HeaterTempOffset] =
            static_cast<uint8_t>(offset(rng));
    }
    s.ValuesValid = true;
    s.KnownBlocks = ~BlockMask{0};  // as read from the printer
    return s;
}

bool HasWord(const ParamField& f, int64_t value) {
    for (const ChoiceWord& w : f.words) {
        if (w.value == value) return true;
    }
    return false;
}

// The settings a round trip must leave, with the exceptions above applied to
// the parameters of the mode that are shown.
PrinterSettings Expected(PrinterSettings s, const ItemTables& tables) {
    for (size_t i = 0; i < tables.categoryCount; ++i) {
        for (const ParamItem& item : tables.TableFor(i)->Items()) {
            if (IsHidden(item, s.FailedBlocks)) continue;
            const ParamField* f = FindParamField(item.label);
            if (!f) continue;
            auto image = BlockImage(s, f->block);
            const int64_t shown = ReadField(image, f->offset, f->shown);
            if (f->rule == FieldRule::Choice && f->fallback >= 0 && !HasWord(*f, shown))
                WriteField(image, f->offset, f->stored,
                           f->words[static_cast<size_t>(f->fallback)].value);
            if (f->rule == FieldRule::Integer && f->shown != f->stored)
                WriteField(image, f->offset, f->stored, shown);
        }
    }
    return s;
}

void ExpectSameBlocks(const PrinterSettings& got, const PrinterSettings& want, unsigned seed) {
    for (const BlockInfo& block : BlockTable()) {
        auto a = BlockImage(got, block.bit);
        auto b = BlockImage(want, block.bit);
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_EQ(a[i], b[i]) << "seed " << seed << ", block " << block.name << ", byte " << i;
        }
    }
    EXPECT_EQ(got.CustomerCharsRecord, want.CustomerCharsRecord);
    EXPECT_EQ(got.HeadSerialEdited, want.HeadSerialEdited) << "seed " << seed;
}

// Parses every category of the mode back from its own rows.
void ParseAllCategories(PrinterSettings& s, const TextCatalogue& catalogue,
                        const ItemTables& tables, unsigned seed) {
    const PrinterSettings shown = s;
    for (size_t i = 0; i < tables.categoryCount; ++i) {
        const TextId category = tables.CategoryId(i);
        std::vector<std::string> cells;
        for (const ListRow& row : CategoryRows(shown, catalogue, *tables.TableFor(i), category))
            cells.push_back(row.value);
        ListParse result = ParseList(s, catalogue, *tables.TableFor(i), category,
                                     std::span<const std::string>(cells));
        // The card type table cannot be parsed while its rows are hidden.
        const bool hiddenTable =
            category == text::CardTypeConfig && (s.FailedBlocks & bits::CardTypeBlock);
        EXPECT_EQ(result.ok, !hiddenTable)
            << "seed " << seed << ", category " << category << ": " << result.message;
        EXPECT_EQ(result.message, "") << "seed " << seed << ", category " << category;
    }
}

struct Mode {
    bool server;
    PortKind portKind;
};

class RoundTripTest : public ::testing::TestWithParam<Mode> {};

TEST_P(RoundTripTest, UneditedRowsLeaveTheBlocksUnchanged) {
    const ItemTables tables = BuildItemTables(GetParam().server, GetParam().portKind);
    const TextCatalogue catalogue;
    std::mt19937 rng(GetParam().server * 8 + static_cast<int>(GetParam().portKind));
    for (unsigned seed = 0; seed < 300; ++seed) {
        PrinterSettings s = RandomSettings(rng);
        // Some runs with hidden blocks, whose rows the parse must skip.
        if (seed % 3 == 0) s.FailedBlocks = static_cast<BlockMask>(rng()) & tables.fullMask;
        PrinterSettings want = Expected(s, tables);

        ParseAllCategories(s, catalogue, tables, seed);

        ExpectSameBlocks(s, want, seed);
        if (::testing::Test::HasFailure()) return;

        // A second round trip changes nothing at all.
        PrinterSettings again = s;
        ParseAllCategories(again, catalogue, tables, seed);
        ExpectSameBlocks(again, s, seed);
        if (::testing::Test::HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, RoundTripTest,
                         ::testing::Values(Mode{false, PortKind::Usb},
                                           Mode{false, PortKind::Network},
                                           Mode{true, PortKind::Usb},
                                           Mode{true, PortKind::Network}),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return std::string(info.param.server ? "Server" : "Client") +
                                    "PortKind" +
                                    std::to_string(static_cast<int>(info.param.portKind));
                         });

TEST(RoundTrip, ShownMillimetresKeepTheirValueTypedOnesAreTruncated) {
    PrinterSettings s;
    ParamItem item{text::CardHrzPrintPos, 297, EditKind::Typed, bits::PrintPositionBlock};
    SetU16(s.PrintPositionBlock, field::PrintPosition::CardHrz, 505);
    const std::string shown = FormatParam(s, text::CardHrzPrintPos).value;
    ASSERT_EQ(shown, "5.05");
    ASSERT_EQ(ParseParam(s, item, shown), ParseStatus::Ok);
    EXPECT_EQ(GetI16(s.PrintPositionBlock, field::PrintPosition::CardHrz), 505);

    SetU16(s.PrintPositionBlock, field::PrintPosition::CardHrz, 0);
    ASSERT_EQ(ParseParam(s, item, "5.05"), ParseStatus::Ok);
    EXPECT_EQ(GetI16(s.PrintPositionBlock, field::PrintPosition::CardHrz), 504);
    SetU16(s.PrintPositionBlock, field::PrintPosition::CardHrz, 3);
    ASSERT_EQ(ParseParam(s, item, "0.030"), ParseStatus::Ok);  // not the shown text
    EXPECT_EQ(GetI16(s.PrintPositionBlock, field::PrintPosition::CardHrz), 2);
    // A stored value outside the range still fails when shown unchanged.
    SetU16(s.PrintPositionBlock, field::PrintPosition::CardHrz, 506);
    EXPECT_EQ(ParseParam(s, item, "5.06"), ParseStatus::OutOfRange);
}

}  // namespace
}  // namespace prn
