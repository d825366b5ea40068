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
#include <random>
#include <thread>

#include "backend_child.h"
#include "fake_prnsetup.h"
#include "sim/sim_printer.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/cups/private_cupsd.h"

namespace prn::test {
namespace {

constexpr const char* kAddress = "127.0.0.112";
constexpr const char* kQueue = "Card_Printer";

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

class CupsPrinting : public ::testing::Test {
  protected:
    void SetUp() override {
        ::mkdir(pipes_.c_str(), 0700);
        std::filesystem::create_directory(jobs_);
        if (!cupsd_.Ok()) GTEST_SKIP() << cupsd_.Error();
        std::string out;
        ASSERT_TRUE(cupsd_.Lpadmin(
            {"-p", kQueue, "-E", "-v", std::string("kelvrix://") + kAddress, "-D", "Card Printer"},
            &out))
            << out;
    }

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
        const size_t start = at + 14;
        return out.substr(start, out.find(' ', start) - start);
    }

    bool Completed(const std::string& id) const {
        std::string out;
        cupsd_.Client({"lpstat", "-W", "completed", "-o", kQueue}, &out);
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
                             pipes_ + "\nSetEnv PRNSETUP_PIPE_ACK_MS 3000\n"};
    PrivateCupsd cupsd_{"JobRetryInterval 1\nJobRetryLimit 1000\n",
                        {"kelvrix=" + RootBackend(dir_)}};
    std::unique_ptr<sim::SimPrinter> printer_;
};

TEST_F(CupsPrinting, JobPausesPrnSetupAndArrivesWhole) {
    ASSERT_TRUE(StartPrinter());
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
    FakePrnSetup prnsetup(pipes_, kQueue);
    ASSERT_TRUE(prnsetup.Ok());
    const std::string file = Data(10 * 1024);
    const std::string id = Print(file);
    ASSERT_FALSE(id.empty());
    // Tried, refused for a retry, and still waiting with the reason shown.
    std::string state;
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

    ASSERT_TRUE(StartPrinter());
    ASSERT_TRUE(WaitCompleted(id, 30)) << ReadAll(cupsd_.Dir() + "/log/error_log");
    const auto jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(ReadAll(jobs[0]) == ReadAll(file));
}

}  // namespace
}  // namespace prn::test
