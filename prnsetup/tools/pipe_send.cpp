// pipe-send: plays the printer driver's status component. Sends one message
// to PrnSetup's status pipe of a queue and, for StartPrintJob, waits for the
// acknowledgement.
//
// Usage: pipe-send [--dir FOLDER] [--wait MS] QUEUE MESSAGE
//        pipe-send --help | --version
//   MESSAGE  e.g. "UpdateStatus/65537/0/0/3550/12000/", "StartPrintJob",
//            "EndPrintJob", "Exit/"; sent as UTF-16LE without a terminator
//   --dir    the pipe folder (default: PRNSETUP_PIPE_DIR or its default)
//   --wait   how long to wait for a busy pipe and for the acknowledgement
//            (default 20000 ms)
// Exit status: 0 sent (and acknowledged where one is due), 1 not, 2 usage.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pipe.h"
#include "platform/utf.h"
#include "platform/version.h"
#include "prnsetup/pipe_messages.h"

namespace {

constexpr const char kUsage[] = "usage: pipe-send [--dir FOLDER] [--wait MS] QUEUE MESSAGE\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("pipe-send %s\n", prn::kToolsVersion);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kUsage, stdout);
        std::fputs(
            "Sends MESSAGE (e.g. StartPrintJob, EndPrintJob, UpdateStatus/...) to\n"
            "PrnSetup's status pipe of QUEUE, as the printer driver does.\n",
            stdout);
        return 0;
    }
    std::string dir;
    int waitMs = prn::pipemsg::kExitBusyWaitMs;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--dir") == 0 && i + 1 < argc) {
            dir = argv[++i];
        } else if (std::strcmp(argv[i], "--wait") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long value = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || value < 0 || value > 3600000) return Usage();
            waitMs = static_cast<int>(value);
        } else if (std::strcmp(argv[i], "--") == 0) {
            ++i;
            break;
        } else {
            return Usage();
        }
    }
    if (argc - i != 2) return Usage();
    const std::string queue = argv[i];
    const std::u16string message = prn::Utf8ToUtf16(argv[i + 1]);

    prn::PipeClient client;
    const bool connected =
        dir.empty() ? client.Connect(queue, waitMs) : client.Connect(dir, queue, waitMs);
    if (!connected) {
        std::fprintf(stderr, "pipe-send: no status pipe serves \"%s\"\n", queue.c_str());
        return 1;
    }
    if (!client.Send(message)) {
        std::fprintf(stderr, "pipe-send: the message could not be sent\n");
        return 1;
    }
    if (message.compare(0, prn::pipemsg::kStartPrintJob.size(), prn::pipemsg::kStartPrintJob) ==
        0) {
        std::vector<uint8_t> ack(prn::kPipeMessageMax);
        const int n = client.Receive(ack.data(), ack.size(), waitMs);
        if (n <= 0) {
            std::fprintf(stderr, "pipe-send: no acknowledgement\n");
            return 1;
        }
        std::printf("acknowledged (%d bytes)\n", n);
    }
    return 0;
}
