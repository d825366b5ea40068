#pragma once
// Reads one value from a profile (INI) file, as the status-strings file is
// read: "[section]" headers, "key=value" lines, lines starting with ';'
// are comments. Sections and keys are compared without regard to ASCII case;
// blanks around keys and values are dropped, and one pair of matching quotes
// around a value is removed. The first matching key wins. The file is read
// afresh on every call; nothing is cached.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace prn {

// Longest value returned, in characters (UTF-8 code points); the rest is cut.
inline constexpr size_t kProfileValueMax = 259;

// Value of key in [section] of an INI file (an empty value gives ""); the
// value is cut at 259 characters. nullopt for a missing or unreadable file,
// section or key.
std::optional<std::string> ReadProfileString(const std::string& file, std::string_view section,
                                             std::string_view key);

}  // namespace prn
