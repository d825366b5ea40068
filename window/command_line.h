#pragma once
// PrnSetup's command line: the whole of it is the name of one printer queue.

#include <string>

namespace prn {

// The longest queue name the window takes.
inline constexpr size_t kMaxPrinterNameChars = 259;

struct PrinterNameResult {
    bool ok = false;
    std::string name;   // the arguments after the program name joined by single spaces
    std::string error;  // why the name was refused
};

// Joins the arguments after the program name with single spaces, so that a
// name with blanks works unquoted. A name of more than kMaxPrinterNameChars
// characters is refused rather than cut: a cut name would be another queue.
PrinterNameResult PrinterNameFromArguments(int argc, const char* const* argv);

}  // namespace prn
