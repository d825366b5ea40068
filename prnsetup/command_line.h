#pragma once
// PrnSetup's command line: the whole of it is the name of one printer queue.

#include <string>

namespace prn {

struct PrinterNameResult {
    bool ok = false;
    std::string name;   // the arguments after the program name joined by single spaces
    std::string error;  // why the name was refused
};

// The arguments after the program name joined by single spaces
// (JoinArguments). A name of more than kMaxQueueNameChars characters is
// refused rather than cut: a cut name would be another queue.
PrinterNameResult PrinterNameFromArguments(int argc, const char* const* argv);

}  // namespace prn
