#pragma once
// The texts of the printer's status codes, from the status-strings file
// "KelvrixStatusStr.ini" in the data folder (PRNSETUP_DATA_DIR).

#include <cstdint>
#include <string>

namespace prn {

inline constexpr const char* kStatusStringsFile = "KelvrixStatusStr.ini";
inline constexpr const char* kStatusStringsSection = "English";

// The key of a code: upper-case hexadecimal without prefix or leading zeros.
std::string StatusKey(uint32_t code);

// Fills text and returns true when the file has a non-empty value for the
// code; returns false and leaves text alone otherwise (no file, section or
// key, or an empty value). Reads the file afresh on every call; callable
// from any thread.
bool LookupStatusText(uint32_t code, std::string& text);

}  // namespace prn
