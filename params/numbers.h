#pragma once
// Reading numbers typed into the list and writing the decimals it shows.
// Neither depends on the process locale: the window runs with the user's
// locale, but the printer's values always use "." as the decimal point.

#include <cstdint>
#include <string>
#include <string_view>

namespace prn {

// A 32-bit signed integer with automatic base: leading white space, an
// optional sign, "0x"/"0X" for hexadecimal, a leading "0" for octal, else
// decimal. Reading stops at the first character that does not belong to the
// number; no digits read as 0; a number beyond the 32-bit range reads as the
// nearest 32-bit limit.
int32_t ReadInteger(std::string_view text);

// Whether ReadInteger finds a number in text: at least one digit, and the
// reading does not stop at a digit (the "8" of the octal "08"). Text without
// a number would otherwise store 0.
bool IntegerTextValid(std::string_view text);

// Whether ReadDecimal finds a number in text: after white space and a sign,
// a digit or a "." with a digit after it.
bool DecimalTextValid(std::string_view text);

// A double with "." as the decimal point: leading white space, sign and
// exponent accepted, the rest of the text ignored, no digits read as 0.0.
double ReadDecimal(std::string_view text);

// "%.2f" with "." as the decimal point.
std::string FormatFixed2(double value);

// A value in hundredths shown as "%.2f" of the value divided by 100.
std::string FormatHundredths(int64_t hundredths);

}  // namespace prn
