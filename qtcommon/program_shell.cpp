#include "qtcommon/program_shell.h"

#include "qtcommon/queue_chooser.h"

namespace prn {

ProgramShell::ProgramShell(int argc, char** argv, const ShellInfo& info)
    : programName_(argc > 0 && argv[0] ? argv[0] : info.programName),
      caption_(QString::fromUtf8(info.caption)),
      qtArgv_{programName_.data(), nullptr},
      app_(qtArgc_, qtArgv_) {
    QApplication::setApplicationName(caption_);
    QApplication::setWindowIcon(info.icon());
}

std::optional<std::string> ProgramShell::QueueOrChoice(const std::string& queue,
                                                       const LinkServices& services) const {
    // A queue given by the caller is used as is; only an empty one asks the user.
    if (!queue.empty()) return queue;
    return ChooseQueue(services, caption_);
}

}  // namespace prn
