/*
 * Checks TextCatalogue, a table from integer keys to fixed texts: its entry count, exactly which
 * keys between 103 and 450 are absent, that texts come back character for character, that an
 * absent key gives null or an empty string, and that calling Build again leaves the same entries.
 */
#include "params/catalogue.h"

#include <gtest/gtest.h>

#include <set>

namespace prn {
namespace {

TEST(TextCatalogue, HoldsEveryEntryAndNoOther) {
    const TextCatalogue catalogue;
    // 348 keys lie in 103 to 450 and 76 of them are listed as absent, leaving 272 present; with
    // the 9 keys outside that range this makes the 281 entries.
    EXPECT_EQ(catalogue.Size(), 281u);
    std::set<int32_t> missing;
    for (int32_t id = 103; id <= 450; ++id) {
        if (!catalogue.Find(id)) missing.insert(id);
    }
    std::set<int32_t> want = {103, 189, 264, 364};
    for (int32_t id = 139; id <= 184; ++id) want.insert(id);
    for (int32_t id = 192; id <= 201; ++id) want.insert(id);
    for (int32_t id = 204; id <= 209; ++id) want.insert(id);
    for (int32_t id = 219; id <= 228; ++id) want.insert(id);
    EXPECT_EQ(missing, want);
    size_t outside = 0;
    for (const auto& [key, text] : catalogue.Entries()) outside += (key < 103 || key > 450);
    EXPECT_EQ(outside, 9u);
}

TEST(TextCatalogue, KeepsTheExactTexts) {
    const TextCatalogue c;
    // Texts keep trailing spaces, non-ASCII characters and printf-style markers such as %s and %d
    // as written; different keys may share one text, and keys far outside 103 to 450 are looked up
    // the same way.
    struct Case {
        int32_t key;
        const char* text;
    } cases[] = {
        {267, "The connection is interrupted. Check the cable and printer, then try again later. "},
        {352, "SPI Error Code\u3002"},
        {351, "SPI Error Code"},
        {186,
         "If the Buzzer's status is \"ON\". Buzzer will beep when printer occur error or "
         "warning. Otherwise, the buzzer will keep quiet always."},
        {388,
         "\"Yes\": The printer will begin the next page printed after the printing page is "
         "end of transfer print. \"No\": The printer will begin the next page printed after "
         "the printing card ejected."},
        {334, "Set Yellow color's balance setting(\u00b164)."},
        {250, "The heater's rolling speed in 2nd transfer printing of card type \"%s\"."},
        {444, "No.%d's Print Counts"},
        {130, "Option%d"},
        {215, "Ribn near end(%)"},
        {230, "Card Type"},
        {247, "Card Type"},
        {105, "Print Count"},
        {438, "Print Count"},
        {443, "Clean Record"},
        {439, "Clean Record"},
        {210, "Ribbon / Film Setup"},
        {261, "R&W"},
        {262, "R"},
        {0x45008006, "No Contact-IC Card present."},
        {0x4500800A, "FPGA failure"},
        {0x4500A001, "RFID module failure"},
        {0x00450002, "No support printer present."},
        {0x00570003, "The printer's interface is busy."},
    };
    for (const Case& k : cases) EXPECT_EQ(c.Text(k.key), k.text) << k.key;
}

TEST(TextCatalogue, UnknownKeyHasNoText) {
    const TextCatalogue c;
    EXPECT_EQ(c.Find(103), nullptr);
    EXPECT_EQ(c.Text(103), "");
}

TEST(TextCatalogue, BuildAgainGivesTheSameEntries) {
    TextCatalogue c;
    auto before = c.Entries();
    // Build runs on an already built catalogue; its entries must neither double nor change.
    c.Build();
    EXPECT_EQ(c.Entries(), before);
}

}  // namespace
}  // namespace prn
