#pragma once
// The driver's "UpdateStatus" message: five fields, each ended by '/', after
// the keyword and one separator character.

#include <cstdint>
#include <string>
#include <string_view>

#include "operations/state.h"

namespace prn {

// A field as the driver writes it: an unsigned 32-bit number with automatic
// base (decimal, "0x" hexadecimal, leading-zero octal), leading blanks and a
// sign allowed, text after the digits ignored, an empty field 0, overflow
// 4294967295.
uint32_t ParseStatusField(std::u16string_view field);

// The status code that stands for "see the warning code" in the error field.
inline constexpr uint32_t kSeeWarningCode = 0x45000000;

// Applies an "UpdateStatus" message (its whole text, keyword included) to
// texts, field by field: the main status text once the first '/' is found,
// the sub status text once the third, the head temperature once the fourth
// and the heater roller temperature once the fifth. A message that ends
// early keeps what was assigned before. The texts of status codes come from
// the status-strings file (empty when it has none).
void ApplyStatusUpdate(std::u16string_view message, StatusTexts& texts);

// "%.2f" of hundredths of a degree.
std::string TemperatureText(uint32_t hundredths);

}  // namespace prn
