#include "platform/profile.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace prn {
namespace {

class Profile : public ::testing::Test {
  protected:
    test::TempDir dir;
    std::string file = dir.Write("KelvrixStatusStr.ini",
                                 "\xEF\xBB\xBF; status texts\r\n"
                                 "[Other]\r\n"
                                 "45008006=not this one\r\n"
                                 "[English]\r\n"
                                 "45008006 = Ribbon end \r\n"
                                 "4500a001=lower-case key\r\n"
                                 "FF=\"quoted\"\r\n"
                                 "EMPTY=\r\n"
                                 "LONG=" +
                                     std::string(300, 'x') +
                                     "\r\n"
                                     "UTF8=" +
                                     std::string(258, 'a') +
                                     "\xC3\xA9\xC3\xA9\r\n"
                                     "45008006=second copy is ignored\r\n");
};

TEST_F(Profile, FindsKeysAndSectionsWithoutCase) {
    struct Case {
        const char* section;
        const char* key;
        std::optional<std::string> want;
    } const cases[] = {
        {"English", "45008006", "Ribbon end"},
        {"ENGLISH", "45008006", "Ribbon end"},
        {"english", "4500A001", "lower-case key"},
        {"English", "ff", "quoted"},
        {"English", "EMPTY", ""},
        {"Other", "45008006", "not this one"},
        {"English", "45008007", std::nullopt},
        {"German", "45008006", std::nullopt},
        {"English", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_EQ(ReadProfileString(file, c.section, c.key), c.want);
    }
}

TEST_F(Profile, CutsValuesAt259Characters) {
    EXPECT_EQ(ReadProfileString(file, "English", "LONG"), std::string(259, 'x'));
    // Characters, not bytes: the cut does not split a character.
    EXPECT_EQ(ReadProfileString(file, "English", "UTF8"), std::string(258, 'a') + "\xC3\xA9");
}

TEST(ProfileFile, MissingFileIsNotFound) {
    test::TempDir dir;
    EXPECT_EQ(ReadProfileString(dir.File("absent.ini"), "English", "FF"), std::nullopt);
    EXPECT_EQ(ReadProfileString(dir.Path(), "English", "FF"), std::nullopt);  // a folder
}

}  // namespace
}  // namespace prn
