#pragma once
// What both window programs do once BeforeWindowSystem lets them go on: make
// the application object from the program name alone, name it and give it
// the program's icon, let the user choose a queue when the command line
// named none, and run the program's dialog modally. What differs (the name,
// the icon, the services, the dialog, the policy for the command line) comes
// from the program.

#include <QApplication>
#include <QIcon>
#include <QString>
#include <optional>
#include <string>

#include "link/context.h"

namespace prn {

struct ShellInfo {
    const char* programName;  // Qt's argv[0] when the system gave none
    const char* caption;      // the application's name and the chooser's title
    QIcon (*icon)();          // the window icon, made once the application exists
};

class ProgramShell {
  public:
    // Qt gets the program name alone (argv[0]), never the arguments: they
    // are the queue name, and one that looks like one of Qt's own options
    // ("-style", "-reverse") stays part of the name.
    ProgramShell(int argc, char** argv, const ShellInfo& info);
    ProgramShell(const ProgramShell&) = delete;
    ProgramShell& operator=(const ProgramShell&) = delete;

    // `queue` when given; else the one the user chooses among the services'
    // spooler's queues (started from the menu), nullopt when cancelled.
    std::optional<std::string> QueueOrChoice(const std::string& queue,
                                             const LinkServices& services) const;

    // Runs a Dialog(queue, services) modally for the queue given or chosen;
    // the program's exit code (0, also when the chooser was cancelled).
    template <class Dialog>
    int Run(const std::string& queue, const LinkServices& services) const {
        const std::optional<std::string> chosen = QueueOrChoice(queue, services);
        if (!chosen) return 0;
        Dialog dialog(*chosen, services);
        dialog.exec();
        return 0;
    }

  private:
    std::string programName_;
    QString caption_;
    int qtArgc_ = 1;
    char* qtArgv_[2];
    QApplication app_;
};

}  // namespace prn
