#pragma once
// The window programs' command line: the whole of it is the name of one
// printer queue, so a name with blanks works unquoted. Each program keeps
// its own policy for a name that is too long on top of these.

#include <cstddef>
#include <string>
#include <string_view>

namespace prn {

// The longest printer queue name the programs take, in characters.
inline constexpr size_t kMaxQueueNameChars = 259;

// The arguments after the program name joined by single spaces.
std::string JoinArguments(int argc, const char* const* argv);

// How many bytes the first `maxChars` characters of UTF-8 `text` take (all
// of it when it has no more); never ends inside a character's sequence.
size_t Utf8PrefixBytes(std::string_view text, size_t maxChars);

}  // namespace prn
