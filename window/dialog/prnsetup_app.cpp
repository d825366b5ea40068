/*
 * Runs PrnSetup. The constructor takes the queue name from the arguments and gives Qt only the
 * program name. Run refuses a bad name on stderr and in a message box with exit code 1; otherwise
 * it offers the queue chooser when no name was given, then shows the setup dialog modally.
 */
#include "window/dialog/prnsetup_app.h"

#include <cstdio>

#include "link/context.h"
#include "qtcommon/queue_chooser.h"
#include "window/dialog/assets.h"
#include "window/dialog/message_box.h"
#include "window/dialog/prnsetup_dlg.h"
#include "window/texts.h"

namespace prn {
namespace {
// Used when argv[0] is missing; it is a writable array because qtArgv_ holds char pointers.
char g_programName[] = "PrnSetup";
}  // namespace

// Members are built in declaration order, so qtArgc_ and qtArgv_ exist before app_, which needs
// both to stay valid for its whole life.
CPrnSetupApp::CPrnSetupApp(int argc, char** argv)
    : name_(PrinterNameFromArguments(argc, argv)),
      qtArgv_{argc > 0 && argv[0] ? argv[0] : g_programName, nullptr},
      app_(qtArgc_, qtArgv_) {
    QApplication::setApplicationName(QString::fromUtf8(wtext::kCaptionSuffix));
    QApplication::setWindowIcon(PrnSetupIcon());
}

int CPrnSetupApp::Run() {
    if (!name_.ok) {
        std::fprintf(stderr, "PrnSetup: %s\n", name_.error.c_str());
        ShowMessageBox(nullptr, wtext::kErrorCaption, name_.error, MessageIcon::Error,
                       MessageButtons::Ok);
        return 1;
    }
    const LinkServices services = DefaultLinkServices(UsbShare::Shared);
    std::string queue = name_.name;
    // Started from the menu: the user picks the queue first.
    if (queue.empty()) {
        const auto chosen = ChooseQueue(services, QString::fromUtf8(wtext::kCaptionSuffix));
        // Cancelling the chooser ends the program with 0.
        if (!chosen) return 0;
        queue = *chosen;
    }
    CPrnSetupDlg dialog(queue, services);
    dialog.exec();
    return 0;
}

}  // namespace prn
