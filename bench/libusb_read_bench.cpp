// The first full read (user mode, default timing table) over libusb against
// a scripted USB printer (umockdev, answered by the simulator's engine), next
// to the same read over the simulated socket device. Beside the times: the
// process's CPU time for each read, split into the reading thread (the
// operations, the link, and libusb's event handling) and the rest of the
// process (over libusb the umockdev ioctl handler with the simulator's
// session; over the socket device the simulated printer's threads).

#include <time.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_world.h"
#include "bench/quiet_window.h"
#include "link/context.h"
#include "link/timing.h"
#include "operations/settings_workers.h"
#include "operations/state.h"
#include "platform/usb_libusb.h"
#include "tests/support/usb/scripted_usb.h"

namespace prn::bench {
namespace {

// Each queue is read this many times, and Medians keeps the middle value of each measure, so with
// three rounds a single slow round does not shift the result.
constexpr int kRounds = 3;
constexpr const char* kSocketQueue = "Bench Socket USB";
constexpr const char* kLibusbQueue = "Bench libusb USB";

// Converts the chosen POSIX CPU clock to milliseconds: for example, 2 s plus 250000 ns gives
// 2000.25 ms. A failure of clock_gettime is not checked, so a failed call reads as zero.
double CpuMs(clockid_t clock) {
    timespec ts{};
    ::clock_gettime(clock, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// The process CPU time minus the thread CPU time is the share spent by the process's other threads
// during the read.
struct Read {
    double wallMs = 0, processCpuMs = 0, threadCpuMs = 0;
};

Read FirstRead(const std::string& queue) {
    // A fresh state is built on every call, with user-mode tables (false) for a USB port, so no
    // round reuses values read earlier.
    PrnSetupState state(queue, BenchWorld::Services(UsbShare::Shared));
    state.BuildItemTables(false, PortKind::Usb);
    state.UiReady.store(true);
    QuietWindow window;
    const auto t0 = Clock::now();
    const double p0 = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const double th0 = CpuMs(CLOCK_THREAD_CPUTIME_ID);
    ReadThread(state, window);
    Read r;
    // The thread clock is read before the process clock, so the process interval encloses the
    // thread interval and their difference stays meaningful.
    r.threadCpuMs = CpuMs(CLOCK_THREAD_CPUTIME_ID) - th0;
    r.processCpuMs = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - p0;
    r.wallMs = Millis(Clock::now() - t0);
    // QuietWindow keeps the text of any message box, and a read that shows one has failed, so a
    // non-empty message aborts the benchmark.
    if (!window.message.empty()) Die("the read over " + queue + " failed: " + window.message);
    if (!state.ValuesValid() || state.FailedBlocks() != 0) Die("the read left blocks out");
    return r;
}

// Each measure gets its own median, so the wall, process and thread values returned may come from
// different rounds.
Read Medians(const std::string& queue) {
    std::vector<double> wall, process, thread;
    for (int i = 0; i < kRounds; ++i) {
        const Read r = FirstRead(queue);
        wall.push_back(r.wallMs);
        process.push_back(r.processCpuMs);
        thread.push_back(r.threadCpuMs);
    }
    return {Median(wall), Median(process), Median(thread)};
}

}  // namespace
}  // namespace prn::bench

int main() {
    using namespace prn;
    using namespace prn::bench;
    // Both environment variables are set before any state is built, so every read sees the bench
    // world's lock directory and device root.
    BenchWorld world;
    ::mkdir(world.File("locks").c_str(), 0700);
    ::setenv("PRNSETUP_USB_LOCK_DIR", world.File("locks").c_str(), 1);
    ::setenv("PRNSETUP_USB_DEV_ROOT", world.File("no-usblp").c_str(), 1);

    world.AddPrinter(world.Config(std::nullopt, 1));
    test::UsbTestbed bed;
    if (!bed.Ok()) Die("no umockdev testbed: " + bed.Error());
    test::ScriptedUsbConfig config;
    config.port = 1;
    // Add returns nullptr on failure, and the testbed then explains why through Error.
    if (bed.Add(config) == nullptr) Die("the scripted printer: " + bed.Error());
    const uint8_t ports[] = {1};
    char spooler[256];
    // The socket queue uses USB001, while the libusb queue's port name comes from LibusbPortNumber
    // for port 1, printed as three digits. The optional is dereferenced without a check.
    std::snprintf(spooler, sizeof spooler,
                  "[queue \"%s\"]\nport = USB001\n\n[queue \"%s\"]\nport = USB%03u\n", kSocketQueue,
                  kLibusbQueue, *LibusbPortNumber(1, ports, 0));
    {
        FILE* f = std::fopen(world.File("spooler.conf").c_str(), "w");
        if (f == nullptr || std::fputs(spooler, f) < 0) Die("spooler file");
        std::fclose(f);
    }

    // The socket device is measured first, then libusb, each over kRounds full reads.
    const Read socket = Medians(kSocketQueue);
    const Read libusb = Medians(kLibusbQueue);
    char what[160], measured[160], reference[200];
    std::snprintf(what, sizeof what,
                  "First full read, user mode, USB through libusb (median of %d)", kRounds);
    std::snprintf(reference, sizeof reference,
                  "%.0f ms the same read over the simulated socket device", socket.wallMs);
    // The last column is libusb's median wall time divided by the socket device's.
    PrintRow(what, Format("%.0f ms", libusb.wallMs), reference,
             Format("%.3f", libusb.wallMs / socket.wallMs));
    std::snprintf(what, sizeof what, "  CPU time of that read, whole process (median of %d)",
                  kRounds);
    // Whatever CPU time is not the reading thread's is credited to the umockdev handler and the
    // simulator.
    std::snprintf(measured, sizeof measured,
                  "%.0f ms: reading thread %.0f ms, umockdev handler and simulator %.0f ms",
                  libusb.processCpuMs, libusb.threadCpuMs,
                  libusb.processCpuMs - libusb.threadCpuMs);
    std::snprintf(reference, sizeof reference,
                  "socket device: %.0f ms: reading thread %.0f ms, simulated printer %.0f ms",
                  socket.processCpuMs, socket.threadCpuMs,
                  socket.processCpuMs - socket.threadCpuMs);
    // This ratio compares the two reads' whole-process CPU time.
    PrintRow(what, measured, reference, Format("%.1f", libusb.processCpuMs / socket.processCpuMs));
    return 0;
}
