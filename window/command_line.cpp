/*
 * Joins every argument after the program name with single spaces, then counts the name's
 * characters by stepping over one UTF-8 sequence at a time; a name over the limit is cleared and
 * refused with an error text.
 */
#include "window/command_line.h"

#include <string_view>

#include "platform/utf.h"
#include "window/texts.h"

namespace prn {

PrinterNameResult PrinterNameFromArguments(int argc, const char* const* argv) {
    PrinterNameResult result;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) result.name += ' ';
        result.name += argv[i];
    }
    size_t chars = 0;
    for (size_t at = 0; at < result.name.size(); ++chars)
        at += Utf8SequenceLength(std::string_view(result.name).substr(at));
    if (chars > kMaxPrinterNameChars) {
        result.error = wtext::kNameTooLong;
        result.name.clear();
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace prn
