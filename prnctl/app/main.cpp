// prnctl: the printer tools from the command line.

#include <unistd.h>

#include <iostream>

#include "prnctl/prnctl.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    prn::ctl_line::Io io{std::cout, std::cerr,    STDIN_FILENO, STDERR_FILENO,
                         false,     std::nullopt, {},           {}};
    io.terminalFd = STDIN_FILENO;
    io.promptFd = STDERR_FILENO;
    // errTerminal tells Run whether the error stream is a terminal. The process exits with
    // whatever status Run returns.
    io.errTerminal = ::isatty(STDERR_FILENO) != 0;
    return prn::ctl_line::Run(args, io);
}
