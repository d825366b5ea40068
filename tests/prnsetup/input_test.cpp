// The command line's queue name and the password dialogs' input checks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prnsetup/command_line.h"
#include "prnsetup/password_input.h"
#include "prnsetup/texts.h"

namespace prn {
namespace {

// argv points into the strings of args, which lives for the whole call; the first entry plays the
// program name.
PrinterNameResult NameOf(std::vector<std::string> args) {
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    return PrinterNameFromArguments(static_cast<int>(argv.size()), argv.data());
}

// The words after the program name are joined with one blank each and kept literally, quotes and
// dash options included; no words gives ok with an empty name.
TEST(CommandLine, ArgumentsJoinedBySingleSpaces) {
    EXPECT_EQ(NameOf({"PrnSetup", "Card", "Printer", "LAN"}).name, "Card Printer LAN");
    EXPECT_EQ(NameOf({"PrnSetup", "\"Quoted\""}).name, "\"Quoted\"");
    EXPECT_EQ(NameOf({"PrnSetup", "-style", "x"}).name, "-style x");
    const PrinterNameResult none = NameOf({"PrnSetup"});
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(none.name, "");
}

TEST(CommandLine, NamesOverTheLimitAreRefused) {
    // 259 characters is the longest name accepted.
    const PrinterNameResult longest = NameOf({"PrnSetup", std::string(259, 'q')});
    EXPECT_TRUE(longest.ok);
    EXPECT_EQ(longest.name.size(), 259u);
    const PrinterNameResult tooLong =
        NameOf({"PrnSetup", std::string(130, 'q'), std::string(129, 'q')});
    EXPECT_FALSE(tooLong.ok);  // 130 + blank + 129 = 260
    EXPECT_EQ(tooLong.error, wtext::kNameTooLong);
    // A refused name comes back empty, with the error set.
    EXPECT_EQ(tooLong.name, "");
    // Characters are counted, not bytes: 259 two-byte letters fit.
    std::string wide;
    // Each pass appends one two-byte letter: 518 bytes but 259 characters, so it fits, and one
    // more ASCII letter makes 260 and is refused.
    for (int i = 0; i < 259; ++i) wide += "\xc3\xa9";
    EXPECT_TRUE(NameOf({"PrnSetup", wide}).ok);
    EXPECT_FALSE(NameOf({"PrnSetup", wide + "e"}).ok);
}

// Returns null when the input is accepted, else the message to show; one character is enough.
TEST(PasswordInput, VerifyNeedsSomething) {
    EXPECT_STREQ(CheckVerifyInput(""), wtext::kEmptyPassword);
    EXPECT_EQ(CheckVerifyInput("1"), nullptr);
    EXPECT_EQ(CheckVerifyInput("123456"), nullptr);
}

// The checks run in a fixed order: empty fields first, then a new or confirm password under six
// characters, then a mismatch; "123456" against "12345" reports the length, not the difference.
TEST(PasswordInput, ChangeChecksInOrder) {
    struct Case {
        const char* oldPw;
        const char* newPw;
        const char* confirm;
        const char* message;
    };
    const Case cases[] = {
        {"", "123456", "123456", wtext::kEmptyPassword},
        {"1", "", "123456", wtext::kEmptyPassword},
        {"1", "123456", "", wtext::kEmptyPassword},
        {"1", "12345", "12345", wtext::kPasswordLength},
        {"1", "123456", "12345", wtext::kPasswordLength},
        {"1", "123456", "654321", wtext::kPasswordsDiffer},
        // A short old password goes to the printer unchanged.
        {"12", "123456", "123456", nullptr},
    };
    for (const Case& c : cases) {
        // An expected null is compared as a pointer, any other message as text.
        const char* got = CheckChangeInput(c.oldPw, c.newPw, c.confirm);
        if (c.message == nullptr)
            EXPECT_EQ(got, nullptr) << c.oldPw << "/" << c.newPw << "/" << c.confirm;
        else
            EXPECT_STREQ(got, c.message) << c.oldPw << "/" << c.newPw << "/" << c.confirm;
    }
}

}  // namespace
}  // namespace prn
