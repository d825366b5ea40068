/*
 * Joins the arguments after the program name into one queue name, and finds how many bytes a UTF-8
 * string's first characters take, so a name is cut between characters.
 */
#include "platform/command_line.h"

#include "platform/utf.h"

namespace prn {

std::string JoinArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

size_t Utf8PrefixBytes(std::string_view text, size_t maxChars) {
    size_t end = 0;
    for (size_t chars = 0; chars < maxChars && end < text.size(); ++chars)
        end += Utf8SequenceLength(text.substr(end));
    return end;
}

}  // namespace prn
