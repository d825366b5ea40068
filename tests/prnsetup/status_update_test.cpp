// The driver's status update: field numbers as the driver writes them, and
// the texts an update leaves, field by field.

#include "prnsetup/status_update.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace prn {
namespace {

TEST(StatusField, ReadsLikeTheDriverWritesIt) {
    struct Case {
        std::u16string field;
        uint32_t value;
    };
    const Case cases[] = {
        {u"", 0},
        {u"65537", 65537},
        {u"0x4D000201", 0x4D000201},
        {u"0X1f", 31},
        {u"017", 15},
        {u"0", 0},
        {u"  42", 42},
        {u"12abc", 12},
        {u"089", 0},  // octal stops at the 8
        {u"0x", 0},   // no hexadecimal digit: the 0 alone
        {u"4294967295", 4294967295u},
        {u"4294967296", 4294967295u},
        {u"99999999999999999999", 4294967295u},
        {u"-1", 4294967295u},
        {u"+7", 7},
        {u"abc", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseStatusField(c.field), c.value)
            << std::string(c.field.begin(), c.field.end());
}

// Each update applied to the same old texts; a text the update does not
// reach keeps its old value.
TEST(StatusUpdate, TextsAnUpdateLeaves) {
    struct Case {
        const char* name;
        std::u16string update;
        StatusTexts expected;  // head, heater, main, sub
    };
    const Case cases[] = {
        // 1157627904 is 0x45000000: the error field defers to the warning field.
        {"five fields set all four texts",
         u"UpdateStatus/0x4D000201/1157627904/0x57000001/3550/12000/",
         {"35.50", "120.00", "Ready to print", "Ribbon near end"}},
        {"the error field shows when it is an error",
         u"UpdateStatus/0x4D000201/0x45008001/0x57000001/0/5/tail",
         {"0.00", "0.05", "Ready to print", "Cover open"}},
        {"unknown codes give empty texts",
         u"UpdateStatus/65537/7/0/1/2/",
         {"0.01", "0.02", "", ""}},
        // No slash after the second field: only the main status changes.
        {"two fields",
         u"UpdateStatus/0x4D000301/0x45008001",
         {"old head", "old heater", "Printing", "old sub"}},
        {"four fields: everything but the heater roller",
         u"UpdateStatus/0x4D000201/0x45008002/0/2000/",
         {"20.00", "old heater", "Ready to print", "Card hopper empty"}},
        {"the separator is not examined",
         u"UpdateStatus#0x4D000201/0/0/100/200/",
         {"1.00", "2.00", "Ready to print", ""}},
        {"the name alone changes nothing",
         u"UpdateStatus",
         {"old head", "old heater", "old main", "old sub"}},
    };
    test::ScopedEnv data{"PRNSETUP_DATA_DIR", std::string(PRN_SOURCE_DIR "/data")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StatusTexts texts{"old head", "old heater", "old main", "old sub"};
        ApplyStatusUpdate(c.update, texts);
        EXPECT_EQ(texts.headTemp, c.expected.headTemp);
        EXPECT_EQ(texts.heaterTemp, c.expected.heaterTemp);
        EXPECT_EQ(texts.mainStatus, c.expected.mainStatus);
        EXPECT_EQ(texts.subStatus, c.expected.subStatus);
    }
}

}  // namespace
}  // namespace prn
