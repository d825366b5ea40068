// kelvrix: the CUPS backend for the card printer (see man/kelvrix.8).
//   kelvrix                                           discovery lines
//   kelvrix JOB-ID USER TITLE COPIES OPTIONS [FILE]   prints a job on DEVICE_URI
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "backend/cups_out.h"
#include "backend/discovery.h"
#include "backend/job.h"
#include "platform/usb_devices.h"

#ifndef PRN_VERSION
// Used only by --version; a build can define PRN_VERSION to replace this default.
#define PRN_VERSION "0"
#endif

namespace {

std::atomic<bool> g_cancel{false};
// Lock-free is required because the SIGTERM handler stores to this flag, and RunJob reads it
// between reads of the print data.
static_assert(std::atomic<bool>::is_always_lock_free);

void OnTerm(int) {
    g_cancel.store(true);
}

const char kUsage[] =
    "Usage: kelvrix                                          list the printers found\n"
    "       kelvrix JOB-ID USER TITLE COPIES OPTIONS [FILE]  print a job (run by CUPS,\n"
    "                                                        with DEVICE_URI and PRINTER)\n"
    "       kelvrix --version | --help\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace prn::backend;
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("kelvrix %s\n", PRN_VERSION);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    // With no arguments the backend only lists printers, and it exits 0 even when none are found.
    if (argc == 1) {
        const auto usb = prn::MakeDefaultUsbPrinterDevices();
        for (const std::string& line : DiscoveryLines(*usb)) std::printf("%s\n", line.c_str());
        std::fflush(stdout);
        return kExitOk;
    }
    // Job mode takes exactly five arguments after the program name, plus an optional file, so argv
    // holds 6 or 7 entries.
    if (argc < 6 || argc > 7) {
        std::fputs(kUsage, stderr);
        return kExitFailed;
    }

    // Cancelling a job sends SIGTERM: finish the current chunk, resume the
    // paused PrnSetups, end. No SA_RESTART, so a blocked read returns.
    struct sigaction sa {};
    sa.sa_handler = OnTerm;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::signal(SIGPIPE, SIG_IGN);

    JobArgs args;
    args.jobId = argv[1];
    args.user = argv[2];
    args.title = argv[3];
    // atoi gives 0 for text that is not a number; RunJob raises any count below 1 to 1, and it
    // makes copies only when a file is given.
    args.copies = std::atoi(argv[4]);
    args.options = argv[5];
    if (argc == 7) args.file = argv[6];

    const char* uri = std::getenv("DEVICE_URI");
    std::string deviceUri = uri != nullptr ? uri : "";
    // When DEVICE_URI is unset, argv[0] is taken as the URI if it contains "://"; if both are
    // missing the empty string fails in ParseDeviceUri.
    if (deviceUri.empty() && std::strstr(argv[0], "://") != nullptr) deviceUri = argv[0];
    const char* printer = std::getenv("PRINTER");
    PipeRoots roots;
    if (const char* dir = std::getenv("PRNSETUP_PIPE_DIR")) roots.extraDir = dir;
    // An empty PRINTER counts as missing, and it fails the job before any printer or pipe is
    // touched.
    if (printer == nullptr || *printer == '\0') {
        CupsLine("ERROR: no PRINTER (queue name) in the environment");
        return kExitFailed;
    }
    // RunJob's value becomes the exit status CUPS reads: kExitOk, kExitFailed or kExitRetry.
    return RunJob(args, deviceUri, printer, roots, g_cancel);
}
