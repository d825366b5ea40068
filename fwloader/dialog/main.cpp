// FwLoader: sends a firmware file to the printer of one printer queue.
// Usage: FwLoader [QUEUE NAME] (the whole command line is the queue name;
// without one the user chooses a queue first).

#include "fwloader/dialog/fwloader_app.h"

int main(int argc, char** argv) {
    prn::CFwLoaderApp app(argc, argv);
    return app.Run();
}
