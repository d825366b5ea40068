// PrnSetup: configures the printer of one printer queue.
// Usage: PrnSetup [QUEUE NAME] (the whole command line is the queue name;
// without one the user chooses a queue first).

#include "prnsetup/dialog/prnsetup_app.h"
#include "qtcommon/program_start.h"

namespace {

const char kUsage[] =
    "Usage: PrnSetup QUEUE NAME\n"
    "Reads, shows, checks and writes the settings of the card printer behind\n"
    "one printer queue. The whole command line is the queue name (blanks\n"
    "included, no quotes needed).\n"
    "\n"
    "  --help     show this help (as the whole command line)\n"
    "  --version  show the version (as the whole command line)\n";

}  // namespace

int main(int argc, char** argv) {
    const int early = prn::BeforeWindowSystem(argc, argv, {"PrnSetup", kUsage});
    if (early >= 0) return early;
    prn::CPrnSetupApp app(argc, argv);
    return app.Run();
}
