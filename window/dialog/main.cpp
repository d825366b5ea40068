// PrnSetup: configures the printer of one printer queue.
// Usage: PrnSetup [QUEUE NAME] (the whole command line is the queue name;
// without one the user chooses a queue first).

#include "window/dialog/prnsetup_app.h"

int main(int argc, char** argv) {
    prn::CPrnSetupApp app(argc, argv);
    return app.Run();
}
