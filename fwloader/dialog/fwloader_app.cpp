#include "fwloader/dialog/fwloader_app.h"

#include "fwloader/dialog/assets.h"
#include "fwloader/dialog/fwloader_dlg.h"
#include "fwloader/queue_name.h"
#include "fwloader/texts.h"
#include "fwloader/update_thread.h"

namespace prn {

// An over-long command line is cut to the longest queue name.
CFwLoaderApp::CFwLoaderApp(int argc, char** argv)
    : queue_(QueueNameFromArguments(argc, argv)),
      shell_(argc, argv, {"FwLoader", fwtext::kCaption, FwLoaderIcon}) {}

int CFwLoaderApp::Run() {
    return shell_.Run<CFwLoaderDlg>(queue_, FwLoaderLinkServices());
}

}  // namespace prn
