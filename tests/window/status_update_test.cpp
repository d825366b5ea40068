// The driver's status update: field numbers as the driver writes them, and
// the texts an update leaves, field by field.

#include "window/status_update.h"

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

class StatusUpdate : public ::testing::Test {
  protected:
    test::ScopedEnv data_{"PRNSETUP_DATA_DIR", std::string(PRN_SOURCE_DIR "/data")};
    StatusTexts texts_{"old head", "old heater", "old main", "old sub"};
};

TEST_F(StatusUpdate, FiveFieldsSetAllFourTexts) {
    // 1157627904 is 0x45000000: the error field defers to the warning field.
    ApplyStatusUpdate(u"UpdateStatus/0x4D000201/1157627904/0x57000001/3550/12000/", texts_);
    EXPECT_EQ(texts_.mainStatus, "Ready to print");
    EXPECT_EQ(texts_.subStatus, "Ribbon near end");
    EXPECT_EQ(texts_.headTemp, "35.50");
    EXPECT_EQ(texts_.heaterTemp, "120.00");
}

TEST_F(StatusUpdate, ErrorFieldShownWhenItIsAnError) {
    ApplyStatusUpdate(u"UpdateStatus/0x4D000201/0x45008001/0x57000001/0/5/tail", texts_);
    EXPECT_EQ(texts_.subStatus, "Cover open");
    EXPECT_EQ(texts_.headTemp, "0.00");
    EXPECT_EQ(texts_.heaterTemp, "0.05");
}

TEST_F(StatusUpdate, UnknownCodesGiveEmptyTexts) {
    ApplyStatusUpdate(u"UpdateStatus/65537/7/0/1/2/", texts_);
    EXPECT_EQ(texts_.mainStatus, "");
    EXPECT_EQ(texts_.subStatus, "");
}

TEST_F(StatusUpdate, TruncatedUpdateKeepsWhatCameBefore) {
    // No slash after the second field: only the main status changes.
    ApplyStatusUpdate(u"UpdateStatus/0x4D000301/0x45008001", texts_);
    EXPECT_EQ(texts_.mainStatus, "Printing");
    EXPECT_EQ(texts_.subStatus, "old sub");
    EXPECT_EQ(texts_.headTemp, "old head");
    EXPECT_EQ(texts_.heaterTemp, "old heater");

    // Four fields: everything but the heater roller.
    ApplyStatusUpdate(u"UpdateStatus/0x4D000201/0x45008002/0/2000/", texts_);
    EXPECT_EQ(texts_.subStatus, "Card hopper empty");
    EXPECT_EQ(texts_.headTemp, "20.00");
    EXPECT_EQ(texts_.heaterTemp, "old heater");
}

TEST_F(StatusUpdate, SeparatorIsNotExamined) {
    ApplyStatusUpdate(u"UpdateStatus#0x4D000201/0/0/100/200/", texts_);
    EXPECT_EQ(texts_.mainStatus, "Ready to print");
    EXPECT_EQ(texts_.heaterTemp, "2.00");
    StatusTexts untouched = texts_;
    ApplyStatusUpdate(u"UpdateStatus", texts_);
    EXPECT_EQ(texts_.mainStatus, untouched.mainStatus);
}

}  // namespace
}  // namespace prn
