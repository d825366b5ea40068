// Through a real scheduler: a private cupsd whose queues use the kelvrix
// backend (installed 0700, so it runs as root as CUPS's usb backend does),
// the simulated printer, and a PrnSetup pipe server on the queue. The
// settings reach the backend only through SetEnv in cupsd.conf.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "backend_child.h"
#include "fake_prnsetup.h"
#include "sim/printer_data.h"
#include "sim/sim_printer.h"
#include "sim/types.h"
#include "tests/support/cups/private_cupsd.h"
#include "tests/support/temp_dir.h"

namespace prn::test {
namespace {

constexpr const char* kAddress = "127.0.0.112";
constexpr const char* kQueue = "Card_Printer";

// Reads the whole file as bytes; a missing file yields an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The backend as the scheduler should hold it: root's, mode 0700.
std::string RootBackend(const TempDir& dir) {
    const std::string path = dir.File("kelvrix");
    std::filesystem::copy_file(KelvrixPath(), path);
    ::chmod(path.c_str(), 0700);
    return path;
}

// Members are built in declaration order. dir_ comes before the paths derived from it, and
// filesConf_ comes before cupsd_, so the private scheduler starts with the SetEnv lines in place.
class CupsPrinting : public ::testing::Test {
  protected:
    void SetUp() override {
        ::mkdir(pipes_.c_str(), 0700);
        std::filesystem::create_directory(jobs_);
        // Every test is skipped when the private scheduler could not start.
        if (!cupsd_.Ok()) GTEST_SKIP() << cupsd_.Error();
        std::string out;
        ASSERT_TRUE(cupsd_.Lpadmin(
            {"-p", kQueue, "-E", "-v", std::string("kelvrix://") + kAddress, "-D", "Card Printer"},
            &out))
            << out;
    }

    // Callable after a job is already queued; one test starts the printer late on purpose.
    bool StartPrinter() {
        sim::SimConfig c;
        c.tcp_address = kAddress;
        c.job_dir = jobs_;
        printer_ = std::make_unique<sim::SimPrinter>(c);
        std::string error;
        const bool ok = printer_->Start(&error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }

    std::string Print(const std::string& file) {
        std::string out;
        EXPECT_TRUE(cupsd_.Client({"lp", "-d", kQueue, file}, &out)) << out;
        // "request id is Card_Printer-1 (1 file(s))"
        const size_t at = out.find("request id is ");
        if (at == std::string::npos) return {};
        // 14 is the length of "request id is ". From "request id is Card_Printer-1 (1 file(s))",
        // the text up to the next space gives "Card_Printer-1".
        const size_t start = at + 14;
        return out.substr(start, out.find(' ', start) - start);
    }

    bool Completed(const std::string& id) const {
        std::string out;
        cupsd_.Client({"lpstat", "-W", "completed", "-o", kQueue}, &out);
        // The trailing space keeps Card_Printer-1 from matching Card_Printer-10.
        return out.find(id + " ") != std::string::npos;
    }
    bool WaitCompleted(const std::string& id, int seconds) const {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) {
            if (Completed(id)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    std::vector<std::string> Jobs() const {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(jobs_))
            if (e.path().filename().string().rfind("job-", 0) == 0) out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string Data(size_t size) {
        // A fixed seed makes the job contents reproducible across runs.
        std::mt19937 gen(7);
        std::string s(size, '\0');
        for (auto& ch : s) ch = static_cast<char>(gen());
        s[0] = 'X';
        return dir_.Write("job.bin", s);
    }

    TempDir dir_;
    std::string pipes_ = dir_.File("pipe");
    std::string jobs_ = dir_.File("jobs");
    // The scheduler gives backends a clean environment: the settings go in
    // through SetEnv, which cupsd 2.4 takes from cups-files.conf.
    ScopedEnv filesConf_{"CUPS_FILES_EXTRA",
                         "SetEnv PRNSETUP_MODULE_DEST 127.255.255.255\n"
                         "SetEnv PRNSETUP_MODULE_LOCAL 127.0.0.1\n"
                         "SetEnv PRNSETUP_DATA_DIR " PRN_SOURCE_DIR
                         "/data\n"
                         "SetEnv PRNSETUP_PIPE_DIR " +
                             pipes_ + "\nSetEnv PRNSETUP_PIPE_ACK_MS 10000\n"};
    // Retrying a job every second, up to 1000 times, lets a job held for a stopped printer go
    // through soon after the printer starts.
    PrivateCupsd cupsd_{"JobRetryInterval 1\nJobRetryLimit 1000\n",
                        {"kelvrix=" + RootBackend(dir_)}};
    std::unique_ptr<sim::SimPrinter> printer_;
};

TEST_F(CupsPrinting, JobPausesPrnSetupAndArrivesWhole) {
    ASSERT_TRUE(StartPrinter());
    // Starts true, so the test also fails if onStart never runs.
    std::atomic<bool> printedBeforePause{true};
    FakePrnSetup prnsetup(pipes_, kQueue, true,
                          [&] { printedBeforePause = !std::filesystem::is_empty(jobs_); });
    ASSERT_TRUE(prnsetup.Ok()) << prnsetup.Error();
    const std::string file = Data(400 * 1024);
    const std::string id = Print(file);
    ASSERT_FALSE(id.empty());
    ASSERT_TRUE(WaitCompleted(id, 30)) << ReadAll(cupsd_.Dir() + "/log/error_log");
    EXPECT_FALSE(printedBeforePause);
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(ReadAll(jobs[0]) == ReadAll(file)) << "the printer's job equals the file";
    const auto kinds = prnsetup.Kinds();
    ASSERT_GE(kinds.size(), 3u);
    EXPECT_EQ(kinds.front(), "StartPrintJob");
    EXPECT_EQ(kinds[1], "UpdateStatus");
    EXPECT_EQ(kinds.back(), "EndPrintJob");
}

TEST_F(CupsPrinting, StoppedPrinterKeepsTheJobUntilItIsBack) {
    // No printer is started, so the backend cannot connect and the job is held for retry.
    FakePrnSetup prnsetup(pipes_, kQueue);
    ASSERT_TRUE(prnsetup.Ok());
    const std::string file = Data(10 * 1024);
    const std::string id = Print(file);
    ASSERT_FALSE(id.empty());
    // Tried, refused for a retry, and still waiting with the reason shown.
    std::string state;
    // Polls for up to about ten seconds until the queue shows the reason.
    for (int i = 0; i < 100 && state.find("cannot be reached") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        cupsd_.Client({"lpstat", "-l", "-p", kQueue}, &state);
    }
    EXPECT_NE(state.find("cannot be reached"), std::string::npos) << state;
    EXPECT_FALSE(Completed(id));
    // Every attempt resumed the PrnSetup it paused.
    const auto kinds = prnsetup.Kinds();
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds.back(), "EndPrintJob");

    // With the one-second retry interval, the held job goes out soon after the printer starts.
    ASSERT_TRUE(StartPrinter());
    ASSERT_TRUE(WaitCompleted(id, 30)) << ReadAll(cupsd_.Dir() + "/log/error_log");
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(ReadAll(jobs[0]) == ReadAll(file));
}

// PrnSetup itself, offscreen, on the same queue: it pauses before the first
// byte reaches the printer, sends the printer nothing while the job arrives,
// and polls again afterwards.
TEST_F(CupsPrinting, RunningPrnSetupYieldsToTheJob) {
    const std::string prnsetupPath = PRN_BINARY_DIR "/prnsetup/PrnSetup";
    if (::access(prnsetupPath.c_str(), X_OK) != 0) GTEST_SKIP() << "PrnSetup is not built";
    ASSERT_TRUE(StartPrinter());
    // Gives PrnSetup the queue's port and address in the spooler file format.
    const std::string spooler = dir_.Write(
        "spooler.conf",
        std::string("[queue \"") + kQueue + "\"]\nport = KVX_" + kAddress + "\n[port \"KVX_" +
            kAddress + "\"]\nmonitor = Kelvrix TCP/IP Port Monitor\naddress = " + kAddress + "\n");
    std::vector<std::string> env;
    // Inherited PRNSETUP_ and QT_QPA_PLATFORM entries are dropped, so only the values listed below
    // reach the child.
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        if (entry.rfind("PRNSETUP_", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0)
            env.push_back(entry);
    }
    const std::vector<std::string> mine{"QT_QPA_PLATFORM=offscreen",
                                        "PRNSETUP_SPOOLER=" + spooler,
                                        "PRNSETUP_PIPE_DIR=" + pipes_,
                                        "PRNSETUP_DATA_DIR=" PRN_SOURCE_DIR "/data",
                                        "PRNSETUP_MODULE_DEST=127.255.255.255",
                                        "PRNSETUP_MODULE_LOCAL=127.0.0.1"};
    env.insert(env.end(), mine.begin(), mine.end());
    // Runs PrnSetup with the queue name as its argument and standard input from /dev/null.
    BackendChild prnsetup({kQueue}, env, false, prnsetupPath);

    auto tcpPackets = [&] {
        std::vector<std::chrono::steady_clock::time_point> times;
        for (const auto& p : printer_->Packets())
            if (p.transport == sim::Transport::Tcp) times.push_back(p.time);
        return times;
    };
    // PrnSetup serves its pipe and has read the printer.
    const std::string socket = pipes_ + "/" + kQueue + "namedpipe";
    // Waits up to about six seconds for the pipe socket and a first TCP packet.
    for (int i = 0; i < 300 && (::access(socket.c_str(), F_OK) != 0 || tcpPackets().empty()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_EQ(::access(socket.c_str(), F_OK), 0) << "PrnSetup serves no pipe";
    ASSERT_FALSE(tcpPackets().empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // its first read ends

    // When the printer reports "printing" (a job arriving).
    std::atomic<bool> sampling{true};
    std::mutex mu;
    std::optional<std::chrono::steady_clock::time_point> printingFrom, printingTo;
    std::thread sampler([&] {
        while (sampling.load()) {
            // Byte 2 equal to 0x03 and byte 3 equal to 0x01 in the big-endian main status match
            // kMainPrinting (0x4D000301).
            const auto block = printer_->Block(sim::BlockSpace::Status, sim::kStatusBlock);
            if (block && (*block)[sim::kStatusMain + 3] == 0x01 &&
                (*block)[sim::kStatusMain + 2] == 0x03) {
                std::lock_guard l(mu);
                if (!printingFrom) printingFrom = std::chrono::steady_clock::now();
                printingTo = std::chrono::steady_clock::now();
            }
            // Yields instead of sleeping, since a loopback job could start and finish between
            // sleeps.
            std::this_thread::yield();  // a job on loopback arrives in milliseconds
        }
    });
    const std::string file = Data(4 * 1024 * 1024);
    const std::string id = Print(file);
    const bool completed = !id.empty() && WaitCompleted(id, 30);
    const auto done = std::chrono::steady_clock::now();
    // The sampler is stopped and joined before the ASSERT, so a failing assertion never destroys a
    // joinable thread.
    sampling = false;
    sampler.join();
    ASSERT_TRUE(completed) << ReadAll(cupsd_.Dir() + "/log/error_log");

    const std::string log = ReadAll(cupsd_.Dir() + "/log/error_log");
    EXPECT_NE(log.find("PrnSetup paused (" + pipes_ + ")"), std::string::npos)
        << "the running PrnSetup acknowledged the pause\n"
        << [&] {
               std::string lines;
               for (size_t at = 0; at < log.size();) {
                   size_t end = log.find('\n', at);
                   if (end == std::string::npos) end = log.size();
                   const std::string line = log.substr(at, end - at);
                   if (line.find("[Job") != std::string::npos &&
                       line.find("envp") == std::string::npos &&
                       line.find("Sending copy") == std::string::npos)
                       lines += line + "\n";
                   at = end + 1;
               }
               return lines;
           }();
    EXPECT_EQ(log.find("WARNING: PrnSetup not resumed"), std::string::npos);
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(ReadAll(jobs[0]) == ReadAll(file));
    {
        std::lock_guard l(mu);
        ASSERT_TRUE(printingFrom.has_value()) << "the printer reported printing";
        // Every TCP packet from PrnSetup must fall outside the window in which the printer
        // reported printing.
        for (const auto& t : tcpPackets())
            EXPECT_FALSE(t >= *printingFrom && t <= *printingTo)
                << "PrnSetup talked to the printer during the job";
    }
    // Resumed: it polls the printer again (every 3 s).
    bool polled = false;
    // Waits up to about eight seconds, which covers more than two 3-second poll periods.
    for (int i = 0; i < 400 && !polled; ++i) {
        for (const auto& t : tcpPackets()) polled = polled || t > done;
        if (!polled) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(polled) << "PrnSetup polls again after the job";
    // The destructor then finds the child unwaited, sends SIGKILL and reaps it.
    prnsetup.Terminate();
}

}  // namespace
}  // namespace prn::test
