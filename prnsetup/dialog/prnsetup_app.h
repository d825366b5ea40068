#pragma once
// The PrnSetup program: its whole command line is the name of one printer
// queue (none: a chooser of the queues comes first); it shows the main
// window and ends when the window closes.

#include "prnsetup/command_line.h"
#include "qtcommon/program_shell.h"

namespace prn {

class CPrnSetupApp {
  public:
    // Takes the queue name from argv before Qt sees any of it (ProgramShell).
    CPrnSetupApp(int argc, char** argv);
    CPrnSetupApp(const CPrnSetupApp&) = delete;
    CPrnSetupApp& operator=(const CPrnSetupApp&) = delete;

    const PrinterNameResult& Name() const { return name_; }
    // Runs the main window modally; the program's exit code (1 when the
    // command line was refused).
    int Run();

  private:
    PrinterNameResult name_;
    ProgramShell shell_;
};

}  // namespace prn
