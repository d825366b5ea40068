#pragma once
// The FwLoader program: its whole command line is the name of one printer
// queue (none: a chooser of the queues comes first); it shows the updater
// dialog and exits when the dialog closes.

#include <QApplication>
#include <string>

namespace prn {

class CFwLoaderApp {
  public:
    // Takes the queue name from argv before Qt sees any of it: Qt gets the
    // program name alone, so a queue name that looks like one of Qt's own
    // options ("-style", "-reverse") stays part of the name.
    CFwLoaderApp(int argc, char** argv);
    CFwLoaderApp(const CFwLoaderApp&) = delete;
    CFwLoaderApp& operator=(const CFwLoaderApp&) = delete;

    const std::string& Queue() const { return queue_; }
    // Runs the dialog modally; the program's exit code.
    int Run();

  private:
    std::string queue_;
    int qtArgc_ = 1;
    char* qtArgv_[2];
    QApplication app_;
};

}  // namespace prn
