#pragma once
// The PrnSetup program: its whole command line is the name of one printer
// queue (none: a chooser of the queues comes first); it shows the main
// window and ends when the window closes.

#include <QApplication>
#include <string>

#include "window/command_line.h"

namespace prn {

class CPrnSetupApp {
  public:
    // Takes the queue name from argv before Qt sees any of it: Qt gets the
    // program name alone, so a queue name that looks like one of Qt's own
    // options stays part of the name.
    CPrnSetupApp(int argc, char** argv);
    CPrnSetupApp(const CPrnSetupApp&) = delete;
    CPrnSetupApp& operator=(const CPrnSetupApp&) = delete;

    const PrinterNameResult& Name() const { return name_; }
    // Runs the main window modally; the program's exit code (1 when the
    // command line was refused).
    int Run();

  private:
    PrinterNameResult name_;
    int qtArgc_ = 1;
    char* qtArgv_[2];
    QApplication app_;
};

}  // namespace prn
