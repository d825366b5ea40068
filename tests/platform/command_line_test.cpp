// The window programs' command line: the joiner and the character-exact cut
// both programs' name policies stand on.

#include "platform/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace prn {
namespace {

TEST(JoinArguments, SkipsTheProgramNameAndJoinsBySingleSpaces) {
    const struct {
        std::vector<const char*> argv;
        std::string joined;
    } cases[] = {
        {{}, ""},
        {{"Prog"}, ""},
        {{"Prog", "Card"}, "Card"},
        {{"Prog", "Card", "Printer", "LAN"}, "Card Printer LAN"},
        // Blanks inside an argument and empty arguments stay as given.
        {{"Prog", "Card  Printer", "", "x"}, "Card  Printer  x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinArguments(static_cast<int>(c.argv.size()), c.argv.data()), c.joined)
            << c.joined;
}

TEST(Utf8PrefixBytes, CountsCharactersNeverCuttingOne) {
    const std::string euro = "\xE2\x82\xAC";      // three bytes
    const std::string clef = "\xF0\x9D\x84\x9E";  // four bytes
    const struct {
        std::string text;
        size_t maxChars;
        size_t bytes;
    } cases[] = {
        {"", 5, 0},
        {"abc", 0, 0},
        {"abc", 2, 2},
        {"abc", 3, 3},
        {"abc", 10, 3},
        {euro + "a" + clef, 1, 3},
        {euro + "a" + clef, 2, 4},
        {euro + "a" + clef, 3, 8},
        // A stray continuation byte counts as one character.
        {"\x80"
         "ab",
         2, 2},
        // A sequence cut short at the end never reaches past the text.
        {"a\xE2\x82", 5, 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8PrefixBytes(c.text, c.maxChars), c.bytes)
            << c.text.size() << " bytes, " << c.maxChars << " chars";
}

}  // namespace
}  // namespace prn
