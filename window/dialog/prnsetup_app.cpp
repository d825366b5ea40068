#include "window/dialog/prnsetup_app.h"

#include <cstdio>

#include "link/context.h"
#include "window/dialog/assets.h"
#include "window/dialog/message_box.h"
#include "window/dialog/prnsetup_dlg.h"
#include "window/texts.h"

namespace prn {
namespace {
char g_programName[] = "PrnSetup";
}  // namespace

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
    CPrnSetupDlg dialog(name_.name, services);
    dialog.exec();
    return 0;
}

}  // namespace prn
