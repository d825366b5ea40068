/*
 * Tests the text-to-number readers and the two-decimal formatter. ReadInteger takes its base from
 * the prefix (0x hexadecimal, a leading 0 octal, otherwise decimal), stops at the first character
 * that does not fit, and clamps to the int32 range. ReadDecimal reads decimal and hexadecimal
 * floating-point text with an optional exponent and saturates to infinity or zero. Both readers
 * and FormatFixed2 must give the same results whatever the process's numeric locale.
 */
#include "params/numbers.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

namespace prn {
namespace {

// 08 gives 0 because octal reading stops at the 8. Overflow clamps, so 0xFFFFFFFF gives the int32
// maximum rather than -1.
TEST(ReadInteger, AutomaticBaseAndStopCharacter) {
    struct Case {
        const char* text;
        int32_t value;
    } cases[] = {
        {"0x10", 16},
        {"0X1f", 31},
        {"010", 8},
        {"7 mm", 7},
        {"abc", 0},
        {"-1", -1},
        {"", 0},
        {"  +42", 42},
        {"\t-0x10", -16},
        {"08", 0},
        {"0x", 0},
        {"0xg", 0},
        {"12abc", 12},
        {"- 5", 0},
        {"192.168", 192},
        {"2147483647", std::numeric_limits<int32_t>::max()},
        {"2147483648", std::numeric_limits<int32_t>::max()},
        {"99999999999999999999", std::numeric_limits<int32_t>::max()},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"-2147483649", std::numeric_limits<int32_t>::min()},
        {"0xFFFFFFFF", std::numeric_limits<int32_t>::max()},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadInteger(c.text), c.value) << '"' << c.text << '"';
}

TEST(ReadDecimal, PointNotationSignExponentAndRest) {
    // The 400 zeros after the 1 make 1e400, and e-50 brings it to 1e350, still past the double
    // range; the small case mirrors this toward zero.
    const std::string large = "1" + std::string(400, '0') + "e-50";   // 1e350
    const std::string small = "0." + std::string(400, '0') + "1e50";  // 1e-351
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"5.05", 5.05},
        {"-5", -5.0},
        {" +1.5mm", 1.5},
        {"1e2", 100.0},
        {"2.5E-1", 0.25},
        {"abc", 0.0},
        {"", 0.0},
        {"3,5", 3.0},
        {".5", 0.5},
        {"--1", 0.0},
        {"0x10", 16.0},
        {"1e999", std::numeric_limits<double>::infinity()},
        {"-1e999", -std::numeric_limits<double>::infinity()},
        {"1e-999", 0.0},
        // Hexadecimal: 'e' is a digit there, so the exponent is the one after 'p'.
        {"0x1e5p-61888888", 0.0},
        {"0x1e5p+61888888", std::numeric_limits<double>::infinity()},
        {"0x1e5p1", 970.0},
        // An exponent with two signs is no exponent: the reading stops at 'p'.
        {"0x81p+-88", 129.0},
        {"0x1p-+3", 1.0},
        {"0x1p", 1.0},
        // Out of range: the mantissa's size counts with the exponent.
        {large.c_str(), std::numeric_limits<double>::infinity()},
        {small.c_str(), 0.0},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadDecimal(c.text), c.value) << '"' << c.text << '"';
    EXPECT_TRUE(std::isnan(ReadDecimal("nan")));
}

TEST(Numbers, IndependentOfTheProcessLocale) {
    // A locale with a decimal comma, when the machine has one.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied at once because the pointer setlocale returns may be overwritten by its
    // next call.
    std::string saved = old ? old : "C";
    bool comma =
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8") || std::setlocale(LC_NUMERIC, "fr_FR.UTF-8");
    EXPECT_EQ(ReadDecimal("5.05"), 5.05);
    EXPECT_EQ(FormatFixed2(5.04), "5.04");
    EXPECT_EQ(FormatFixed2(-0.05), "-0.05");
    std::setlocale(LC_NUMERIC, saved.c_str());
    // The skip comes after restoring, so the changed locale never leaks into later tests.
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma installed";
}

TEST(FormatFixed2, TwoDecimals) {
    EXPECT_EQ(FormatFixed2(0.0), "0.00");
    EXPECT_EQ(FormatFixed2(504 / 100.0), "5.04");
    EXPECT_EQ(FormatFixed2(-505 / 100.0), "-5.05");
    // -327.68 is -32768 hundredths, the lowest int16 value.
    EXPECT_EQ(FormatFixed2(-327.68), "-327.68");
}

}  // namespace
}  // namespace prn
