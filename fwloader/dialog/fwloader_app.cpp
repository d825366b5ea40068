#include "fwloader/dialog/fwloader_app.h"

#include "fwloader/dialog/assets.h"
#include "fwloader/dialog/fwloader_dlg.h"
#include "fwloader/queue_name.h"
#include "fwloader/texts.h"
#include "fwloader/update_thread.h"
#include "qtcommon/queue_chooser.h"

namespace prn {
namespace {
char g_programName[] = "FwLoader";
}  // namespace

CFwLoaderApp::CFwLoaderApp(int argc, char** argv)
    : queue_(QueueNameFromArguments(argc, argv)),
      qtArgv_{argc > 0 && argv[0] ? argv[0] : g_programName, nullptr},
      app_(qtArgc_, qtArgv_) {
    QApplication::setApplicationName(QString::fromUtf8(fwtext::kCaption));
    QApplication::setWindowIcon(FwLoaderIcon());
}

int CFwLoaderApp::Run() {
    const LinkServices services = FwLoaderLinkServices();
    // Started from the menu: the user picks the queue first.
    if (queue_.empty()) {
        const auto chosen = ChooseQueue(services, QString::fromUtf8(fwtext::kCaption));
        if (!chosen) return 0;
        queue_ = *chosen;
    }
    CFwLoaderDlg dialog(queue_, services);
    dialog.exec();
    return 0;
}

}  // namespace prn
