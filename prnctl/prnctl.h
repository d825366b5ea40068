#pragma once
// prnctl: the printer operations from the command line, for one printer or
// a fleet. Run parses the command line and runs the command; the program's
// main only hands it the real streams.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "fwloader/ready_check.h"
#include "link/context.h"
#include "operations/timing.h"

namespace prn::ctl_line {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // at least one printer failed
inline constexpr int kExitUsage = 2;

inline constexpr int kDefaultJobs = 8;

struct Io {
    std::ostream& out;         // data
    std::ostream& err;         // messages
    int terminalFd = 0;        // password prompts read here when it is a terminal
    int promptFd = 2;          // and are written here
    bool errTerminal = false;  // a progress bar instead of progress lines
    // The printer link's services; the system's when not given.
    std::optional<LinkServices> services;
    // The waits of the operations and of a firmware update's ready check.
    OperationTiming waits;
    ReadyCheckTiming readyCheck;
};

// args[0] is the program name.
int Run(const std::vector<std::string>& args, const Io& io);

// The file a queue's export goes to: path itself for a plain file name;
// in a folder, the queue's name with the mode's extension; "{queue}" in
// path stands for the queue's name. A name is made safe to stand in a path
// ("/" and a leading "." become "_").
std::string ExportPath(const std::string& path, const std::string& queue, bool service);

}  // namespace prn::ctl_line
