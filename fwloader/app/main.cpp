// FwLoader: sends a firmware file to the printer of one printer queue.
// Usage: FwLoader [QUEUE NAME] (the whole command line is the queue name;
// without one the user chooses a queue first).

#include "fwloader/dialog/fwloader_app.h"
#include "qtcommon/program_start.h"

namespace {

const char kUsage[] =
    "Usage: FwLoader QUEUE NAME\n"
    "Sends a firmware file (.mot) to the card printer behind one printer\n"
    "queue. The whole command line is the queue name (blanks included, no\n"
    "quotes needed).\n"
    "\n"
    "  --help     show this help (as the whole command line)\n"
    "  --version  show the version (as the whole command line)\n";

}  // namespace

int main(int argc, char** argv) {
    const int early = prn::BeforeWindowSystem(argc, argv, {"FwLoader", kUsage});
    if (early >= 0) return early;
    prn::CFwLoaderApp app(argc, argv);
    return app.Run();
}
