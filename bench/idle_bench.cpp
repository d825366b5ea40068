// PrnSetup at rest, against a simulated printer:
//  - start-up: from starting the process to the first paint of the main
//    dialog (this binary started again with --first-paint, which builds the
//    program as prnsetup/app/main.cpp does and reports that paint);
//  - CPU time per minute of status polling: the real PrnSetup program with
//    the default timing table, utime + stime from /proc after its first read;
//  - resident memory: this binary started again with --window, the program
//    with the status poll interval shortened, VmRSS after start-up and after
//    a thousand polls more.
// The children are this process's own; each is ended by its process id.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEvent>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_world.h"
#include "platform/unique_fd.h"
#include "prnsetup/dialog/prnsetup_app.h"
#include "prnsetup/dialog/prnsetup_dlg.h"
#include "sim/commands.h"

extern char** environ;

namespace prn::bench {
namespace {

constexpr const char* kAddress = "127.0.0.93";
constexpr int kUsbPort = 3;
constexpr const char* kLanQueue = "Bench Idle LAN";
constexpr const char* kUsbQueue = "Bench Idle USB";
constexpr int kStartupRounds = 5;
constexpr int kCpuSeconds = 40;
constexpr int kMemoryPolls = 1000;
// Polls after which the window counts as started (its first read done).
constexpr int kSettlePolls = 20;
// The short-poll child's status poll interval.
constexpr int kShortPollMs = 5;

// --- child modes -------------------------------------------------------------

// Writes one byte to fd at the first paint of the main dialog.
class FirstPaint : public QObject {
  public:
    explicit FirstPaint(int fd) : fd_(fd) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!done_ && event->type() == QEvent::Paint && qobject_cast<CPrnSetupDlg*>(watched)) {
            done_ = true;
            const char byte = 'P';
            if (::write(fd_, &byte, 1) != 1) std::perror("bench: first paint");
        }
        return false;
    }

  private:
    int fd_;
    bool done_ = false;
};

int FirstPaintChild(const char* argv0, const std::string& queue, int fd) {
    const std::string name = queue;
    const char* args[] = {argv0, name.c_str(), nullptr};
    CPrnSetupApp app(2, const_cast<char**>(args));
    FirstPaint filter(fd);
    qApp->installEventFilter(&filter);
    return app.Run();
}

// The status poll as often as the window can take it; the display timer
// fires after every poll, so each poll also reaches the controls.
int ShortPollChild(const char* argv0, const std::string& queue) {
    int argc = 1;
    char* args[] = {const_cast<char*>(argv0), nullptr};
    QApplication app(argc, args);
    OperationTiming waits;
    waits.blockStepMs = 20;
    waits.statusPollMs = kShortPollMs;
    CPrnSetupDlg dialog(queue, DefaultLinkServices(UsbShare::Shared), nullptr, waits);
    dialog.SetDisplayDelays({1, 1});
    return dialog.exec();
}

// --- the parent --------------------------------------------------------------

// A failure once children run: thrown, so that every Child on the way ends
// its process before the bench stops.
[[noreturn]] void Fail(const std::string& why) {
    throw std::runtime_error(why);
}

class Child {
  public:
    explicit Child(const std::vector<std::string>& argv) {
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (::posix_spawn(&pid_, args[0], nullptr, nullptr, args.data(), environ) != 0)
            Fail("cannot start " + argv[0]);
    }
    ~Child() { End(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }

    // Ends the child (SIGTERM, then SIGKILL after two seconds) and reaps it.
    void End() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    bool Running() {
        if (pid_ <= 0) return false;
        if (::waitpid(pid_, nullptr, WNOHANG) == 0) return true;
        pid_ = -1;  // ended and reaped
        return false;
    }

  private:
    pid_t pid_ = -1;
};

// utime + stime of a process, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(in, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) Fail("no /proc stat for the child");
    std::istringstream fields(line.substr(close + 2));
    std::string field;
    // Fields after the name: state is field 3, utime 14, stime 15.
    unsigned long long utime = 0, stime = 0;
    for (int n = 3; n <= 15 && fields >> field; ++n) {
        if (n == 14) utime = std::stoull(field);
        if (n == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// VmRSS of a process, in KiB.
long RssKiB(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    Fail("no VmRSS for the child");
}

// Status polls the printer has answered: ReadStatusBlock 0x5000.
int Polls(const sim::SimPrinter& printer) {
    int n = 0;
    for (const auto& p : printer.Packets()) {
        if (p.transport != sim::Transport::Tcp && p.transport != sim::Transport::Usb) continue;
        const sim::Decoded d = sim::DecodeCommand(p.bytes);
        n += d.status == sim::DecodeStatus::Complete &&
             d.command.cmd == sim::Cmd::ReadStatusBlock && d.command.code == 0x5000;
    }
    return n;
}

// Waits until the printer has seen `polls` status polls; dies after timeout.
void WaitForPolls(const sim::SimPrinter& printer, Child& child, int polls,
                  std::chrono::seconds timeout) {
    const auto end = Clock::now() + timeout;
    while (Polls(printer) < polls) {
        if (!child.Running()) Fail("the window ended early");
        if (Clock::now() > end) Fail("the window stopped polling");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void MeasureStartup(const std::string& self) {
    std::vector<double> times;
    for (int round = 0; round < kStartupRounds; ++round) {
        int fds[2];
        // The child inherits the write end only.
        if (::pipe(fds) != 0) Fail("no pipe");
        UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
        ::fcntl(readEnd.Get(), F_SETFD, FD_CLOEXEC);
        const auto t0 = Clock::now();
        Child child({self, "--first-paint", std::to_string(writeEnd.Get()), kLanQueue});
        writeEnd.Reset();
        char byte = 0;
        pollfd p{readEnd.Get(), POLLIN, 0};
        const ssize_t n = ::poll(&p, 1, 30000) == 1 ? ::read(readEnd.Get(), &byte, 1) : -1;
        const auto t1 = Clock::now();
        if (n != 1) Fail("the window never painted");
        times.push_back(Millis(t1 - t0));
    }
    char what[128];
    std::snprintf(
        what, sizeof what,
        "PrnSetup start-up: process start to the main dialog's first paint (median of %d)",
        kStartupRounds);
    PrintRow(what, Format("%.0f ms", Median(times)), "offscreen platform, network queue", "-");
}

void MeasureCpu(sim::SimPrinter& printer, const std::string& queue, const char* link) {
    printer.ClearPackets();
    Child child({PRN_PRNSETUP_PATH, queue});
    // Start-up and the first read (about 4 s with the default table) are
    // behind the window once its second status poll has come.
    WaitForPolls(printer, child, 2, std::chrono::seconds(30));
    const int polls0 = Polls(printer);
    const double cpu0 = CpuSeconds(child.Pid());
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(kCpuSeconds));
    const double cpu1 = CpuSeconds(child.Pid());
    const double seconds = Millis(Clock::now() - t0) / 1000;
    const int polls = Polls(printer) - polls0;
    if (!child.Running()) Fail("PrnSetup ended early");
    child.End();
    const double perMinute = (cpu1 - cpu0) * 1000 * 60 / seconds;
    char what[160], reference[160];
    std::snprintf(what, sizeof what,
                  "PrnSetup idle, %s queue: CPU time per minute of status polling (%.0f s)", link,
                  seconds);
    std::snprintf(reference, sizeof reference, "%d polls at %d ms (%.0f per minute)", polls,
                  kShortPollMs, polls * 60 / seconds);
    PrintRow(what, Format("%.0f ms CPU", perMinute), reference,
             Format("%.2f %% of one core", perMinute / 600));
}

void MeasureMemory(sim::SimPrinter& printer, const std::string& self) {
    printer.ClearPackets();
    Child child({self, "--short-poll", kLanQueue});
    WaitForPolls(printer, child, kSettlePolls, std::chrono::seconds(60));
    const long rss0 = RssKiB(child.Pid());
    const int base = Polls(printer);
    WaitForPolls(printer, child, base + kMemoryPolls / 2, std::chrono::seconds(120));
    const long rssHalf = RssKiB(child.Pid());
    WaitForPolls(printer, child, base + kMemoryPolls, std::chrono::seconds(120));
    const long rss1 = RssKiB(child.Pid());
    child.End();
    char what[160], measured[96], figure[96];
    std::snprintf(what, sizeof what,
                  "PrnSetup resident memory, network queue: after start-up, then after %d "
                  "polls at 5 ms",
                  kMemoryPolls);
    std::snprintf(measured, sizeof measured, "%.1f MiB -> %.1f MiB (%.1f after %d)", rss0 / 1024.0,
                  rss1 / 1024.0, rssHalf / 1024.0, kMemoryPolls / 2);
    std::snprintf(figure, sizeof figure, "growth %+ld KiB (%+.2f KiB per poll)", rss1 - rss0,
                  static_cast<double>(rss1 - rss0) / kMemoryPolls);
    PrintRow(what, measured, "no growth expected", figure);
}

}  // namespace
}  // namespace prn::bench

int main(int argc, char** argv) {
    using namespace prn::bench;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--first-paint" && argc == 4)
        return FirstPaintChild(argv[0], argv[3], std::stoi(argv[2]));
    if (mode == "--short-poll" && argc == 3) return ShortPollChild(argv[0], argv[2]);
    if (argc != 1) Die("usage: bench-idle (the other modes are its own children)");

    BenchWorld world;
    // Qt's runtime folder: private to this run (the world's folder is 0700).
    ::setenv("XDG_RUNTIME_DIR", world.Dir().c_str(), 0);
    prn::sim::SimConfig config = world.Config(std::string(kAddress), kUsbPort);
    prn::sim::SimPrinter& printer = world.AddPrinter(config);
    world.AddQueue(kLanQueue, std::nullopt, std::string(kAddress));
    world.AddQueue(kUsbQueue, kUsbPort, std::nullopt);
    const std::string self = "/proc/self/exe";
    char path[4096];
    const ssize_t n = ::readlink(self.c_str(), path, sizeof path - 1);
    if (n <= 0) Die("cannot find this program");
    path[n] = 0;

    try {
        MeasureStartup(path);
        MeasureCpu(printer, kLanQueue, "network");
        MeasureCpu(printer, kUsbQueue, "USB");
        MeasureMemory(printer, path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
