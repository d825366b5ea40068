#include "prnsetup/dialog/prnsetup_app.h"

#include <cstdio>

#include "prnsetup/dialog/assets.h"
#include "prnsetup/dialog/message_box.h"
#include "prnsetup/dialog/prnsetup_dlg.h"
#include "prnsetup/texts.h"

namespace prn {

CPrnSetupApp::CPrnSetupApp(int argc, char** argv)
    : name_(PrinterNameFromArguments(argc, argv)),
      shell_(argc, argv, {"PrnSetup", wtext::kCaptionSuffix, PrnSetupIcon}) {}

int CPrnSetupApp::Run() {
    // An over-long name is refused with a message: a cut one would be
    // another queue.
    if (!name_.ok) {
        std::fprintf(stderr, "PrnSetup: %s\n", name_.error.c_str());
        ShowMessageBox(nullptr, wtext::kErrorCaption, name_.error, MessageIcon::Error,
                       MessageButtons::Ok);
        return 1;
    }
    return shell_.Run<CPrnSetupDlg>(name_.name, DefaultLinkServices(UsbShare::Shared));
}

}  // namespace prn
