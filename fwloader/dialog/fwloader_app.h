#pragma once
// The FwLoader program: its whole command line is the name of one printer
// queue (none: a chooser of the queues comes first); it shows the updater
// dialog and exits when the dialog closes.

#include <string>

#include "qtcommon/program_shell.h"

namespace prn {

class CFwLoaderApp {
  public:
    // Takes the queue name from argv before Qt sees any of it (ProgramShell).
    CFwLoaderApp(int argc, char** argv);
    CFwLoaderApp(const CFwLoaderApp&) = delete;
    CFwLoaderApp& operator=(const CFwLoaderApp&) = delete;

    const std::string& Queue() const { return queue_; }
    // Runs the dialog modally; the program's exit code.
    int Run();

  private:
    std::string queue_;
    ProgramShell shell_;
};

}  // namespace prn
