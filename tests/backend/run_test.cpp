// The kelvrix program run as the scheduler runs it (clean environment,
// DEVICE_URI, PRINTER, the job's arguments) against the simulated printer,
// with a PrnSetup pipe server standing in for a running PrnSetup.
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
#include "operations/state.h"
#include "prnsetup/status_update.h"
#include "sim/sim_printer.h"
#include "sim/status_codes.h"
#include "tests/support/temp_dir.h"

namespace prn::test {
namespace {

// The simulator listens on kAddress; kAbsent is a loopback address with no printer, used by the
// unreachable-printer test.
constexpr const char* kAddress = "127.0.0.110";
constexpr const char* kAbsent = "127.0.0.111";  // no printer there
constexpr const char* kQueue = "Kelvrix_Backend_Run";

// The seed is fixed, so a given size yields the same bytes on every run and a failed comparison
// can be repeated exactly.
std::string RandomData(size_t size) {
    std::mt19937 gen(42);
    std::string s(size, '\0');
    for (auto& c : s) c = static_cast<char>(gen());
    s[0] = 'X';  // print data, not a command
    return s;
}

// Reads in binary mode so a job file compares byte for byte with the data sent; a path that cannot
// be opened reads as an empty string.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Each test gets a fresh temporary folder holding the simulator's job folder, the pipe folder and
// the simulator log. It also gets a simulator already started on kAddress, with fixed temperatures
// and a ribbon warning that the status checks read back.
class BackendRun : public ::testing::Test {
  protected:
    void SetUp() override {
        jobs_ = dir_.File("jobs");
        pipes_ = dir_.File("pipe");
        // The pipe folder below is made owner-only (0700), since CheckPipeFolder refuses a folder
        // open to others.
        std::filesystem::create_directory(jobs_);
        ::mkdir(pipes_.c_str(), 0700);
        sim::SimConfig c;
        c.tcp_address = kAddress;
        c.job_dir = jobs_;
        c.log_file = dir_.File("sim.log");
        printer_ = std::make_unique<sim::SimPrinter>(c);
        std::string error;
        ASSERT_TRUE(printer_->Start(&error)) << error;
        // Temperatures are in hundredths of a degree: 3550 and 12000 read back in PrnSetup's texts
        // as 35.50 and 120.00.
        printer_->SetTemperatures(3550, 12000);
        printer_->SetStatus(sim::status::kMainReadyPrint, sim::status::kErrorNone,
                            sim::status::kWarningRibbonNearEnd);
    }

    // The child's whole environment. ackMs bounds how long the backend waits for a PrnSetup pipe
    // to answer, and the unanswered-pipe test cuts it to 500 so that wait stays short.
    std::vector<std::string> Env(const std::string& uri, int ackMs = 10000) const {
        return {"DEVICE_URI=" + uri,
                std::string("PRINTER=") + kQueue,
                "PRNSETUP_PIPE_DIR=" + pipes_,
                "PRNSETUP_PIPE_ACK_MS=" + std::to_string(ackMs),
                "PRNSETUP_MODULE_DEST=127.255.255.255",
                "PRNSETUP_MODULE_LOCAL=127.0.0.1",
                "PRNSETUP_DATA_DIR=" PRN_SOURCE_DIR "/data",
                "PRNSETUP_USB_DIR=" + dir_.File("usb")};
    }
    std::string Uri() const { return std::string("kelvrix://") + kAddress; }

    // The simulator's finished jobs.
    std::vector<std::string> Jobs() const {
        // Keeps only entries whose name starts with job- (rfind at 0 is a prefix test), sorted for
        // a stable order.
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(jobs_))
            if (e.path().filename().string().rfind("job-", 0) == 0) out.push_back(e.path());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Anything of a job arrived, finished or not.
    bool AnyJobData() const { return !std::filesystem::is_empty(jobs_); }
    // A job's connection ends on the printer's side a moment after the backend closed it.
    std::vector<std::string> WaitJobs(size_t count) const {
        // Polls every 20 ms, at most 200 times (about 4 s), then returns whatever is there, so a
        // shortfall shows in the caller's size check instead of hanging.
        for (int i = 0; i < 200 && Jobs().size() < count; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return Jobs();
    }

    // The status texts this process reads back.
    ScopedEnv dataDir_{"PRNSETUP_DATA_DIR", std::string(PRN_SOURCE_DIR "/data")};
    TempDir dir_;
    std::string jobs_, pipes_;
    // Members are destroyed in reverse order, so the simulator stops before dir_ removes the
    // folder holding its jobs and log.
    std::unique_ptr<sim::SimPrinter> printer_;
};

// The callback records whether any job data had reached the printer when it ran; the flag starts
// true, so the check below also fails if the callback never runs.
TEST_F(BackendRun, PausesPrintsUpdatesAndResumes) {
    const std::string data = RandomData(300 * 1024);
    const std::string file = dir_.Write("job.bin", data);
    std::atomic<bool> printedBeforePause{true};
    FakePrnSetup prnsetup(pipes_, kQueue, true, [&] { printedBeforePause = AnyJobData(); });
    ASSERT_TRUE(prnsetup.Ok()) << prnsetup.Error();

    // The arguments are job id, user, title, copies, options and file. Copies 2 sends the file
    // twice, so the log shows 2 × 307200 = 614400 bytes.
    BackendChild child({"7", "alice", "card", "2", "", file}, Env(Uri()));
    ASSERT_EQ(child.Wait(), 0) << child.Output();
    EXPECT_FALSE(printedBeforePause);

    const auto jobs = WaitJobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(ReadFile(jobs[0]) == data + data) << "two copies, byte for byte";
    EXPECT_TRUE(Contains(ReadFile(dir_.File("sim.log")),
                         "print job: " + std::to_string(2 * data.size()) + " bytes"));

    // At least three kinds means at least one UpdateStatus came between StartPrintJob and
    // EndPrintJob.
    const auto kinds = prnsetup.Kinds();
    ASSERT_GE(kinds.size(), 3u) << child.Output();
    EXPECT_EQ(kinds.front(), "StartPrintJob");
    EXPECT_EQ(kinds.back(), "EndPrintJob");
    for (size_t i = 1; i + 1 < kinds.size(); ++i) EXPECT_EQ(kinds[i], "UpdateStatus");

    // The last update, read as PrnSetup reads it.
    const auto messages = prnsetup.Messages();
    StatusTexts texts;
    // The second to last message, the one before EndPrintJob, is the last status update.
    ApplyStatusUpdate(messages[messages.size() - 2], texts);
    EXPECT_EQ(texts.headTemp, "35.50");
    EXPECT_EQ(texts.heaterTemp, "120.00");
    EXPECT_EQ(texts.subStatus, "Ribbon near end");
    EXPECT_TRUE(Contains(child.Output(), "STATE: +marker-supply-low-warning")) << child.Output();
    EXPECT_TRUE(Contains(child.Output(), "INFO: Ribbon near end")) << child.Output();
}

TEST_F(BackendRun, NoPrnSetupPrintsFromStandardInput) {
    const std::string data = RandomData(200 * 1024);
    // No FakePrnSetup runs here. Five arguments name no file, and the final true lets the test
    // write the job to the child's standard input; closing that input ends the job.
    BackendChild child({"8", "bob", "card", "3", ""}, Env(Uri()), true);
    ASSERT_TRUE(child.Write(data));
    child.CloseInput();
    ASSERT_EQ(child.Wait(), 0) << child.Output();
    EXPECT_FALSE(Contains(child.Output(), "WARNING")) << child.Output();
    const auto jobs = WaitJobs(1);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_TRUE(ReadFile(jobs[0]) == data) << "standard input is sent once";
}

TEST_F(BackendRun, UnansweredPipeIsSkippedAfterTheBoundedWait) {
    const std::string file = dir_.Write("job.bin", RandomData(50 * 1024));
    FakePrnSetup silent(pipes_, kQueue, false);
    ASSERT_TRUE(silent.Ok()) << silent.Error();
    BackendChild child({"9", "carol", "card", "1", "", file}, Env(Uri(), 500));
    ASSERT_EQ(child.Wait(), 0) << child.Output();
    EXPECT_TRUE(Contains(child.Output(), "WARNING: skipping a PrnSetup status pipe"))
        << child.Output();
    EXPECT_EQ(WaitJobs(1).size(), 1u);
    // Never paused, so nothing more is sent to it.
    EXPECT_EQ(silent.Kinds(), std::vector<std::string>{"StartPrintJob"});
}

TEST_F(BackendRun, UnreachablePrinterKeepsTheJobAndResumesPrnSetup) {
    const std::string file = dir_.Write("job.bin", RandomData(1024));
    FakePrnSetup prnsetup(pipes_, kQueue);
    ASSERT_TRUE(prnsetup.Ok());
    BackendChild child({"10", "dave", "card", "1", "", file},
                       Env(std::string("kelvrix://") + kAbsent));
    // Exit status 6 is CUPS_BACKEND_RETRY, so the scheduler keeps the job; PrnSetup gets
    // EndPrintJob straight after StartPrintJob.
    EXPECT_EQ(child.Wait(), 6) << child.Output();
    EXPECT_TRUE(Contains(child.Output(), "ERROR: the printer (127.0.0.111) cannot be reached"))
        << child.Output();
    EXPECT_EQ(prnsetup.Kinds(), (std::vector<std::string>{"StartPrintJob", "EndPrintJob"}));
}

TEST_F(BackendRun, CancelledJobStillResumesPrnSetup) {
    FakePrnSetup prnsetup(pipes_, kQueue);
    ASSERT_TRUE(prnsetup.Ok());
    BackendChild child({"11", "erin", "card", "1", ""}, Env(Uri()), true);
    ASSERT_TRUE(child.Write(RandomData(128 * 1024)));
    // Waits up to 500 × 10 ms = 5 s for the first job bytes, so the termination lands mid-job.
    for (int i = 0; i < 500 && !AnyJobData(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(AnyJobData()) << "printing began";
    child.Terminate();
    // A terminated backend still exits 0 and still sends EndPrintJob, so PrnSetup is resumed.
    EXPECT_EQ(child.Wait(), 0) << child.Output();
    const auto kinds = prnsetup.Kinds();
    ASSERT_FALSE(kinds.empty());
    EXPECT_EQ(kinds.front(), "StartPrintJob");
    EXPECT_EQ(kinds.back(), "EndPrintJob");
}

TEST_F(BackendRun, RefusedJobsFailWithAReason) {
    struct Case {
        std::string uri, file, says;
    } const cases[] = {
        {"kelvrix://127.0.0.110:8080", dir_.Write("a", "X"), "raw port is 9100"},
        {"socket://127.0.0.110", dir_.Write("b", "X"), "not a kelvrix:// device URI"},
        {Uri(), dir_.File("missing"), "cannot read the print file"},
    };
    // Each refused job exits 1 with an ERROR line naming its reason: a port other than 9100, a
    // scheme other than kelvrix, or an unreadable print file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        BackendChild child({"12", "fay", "card", "1", "", c.file}, Env(c.uri));
        EXPECT_EQ(child.Wait(), 1);
        EXPECT_TRUE(Contains(child.Output(), "ERROR: ")) << child.Output();
        EXPECT_TRUE(Contains(child.Output(), c.says)) << child.Output();
    }
    EXPECT_TRUE(Jobs().empty());
}

TEST_F(BackendRun, PrinterErrorBecomesAStateReason) {
    printer_->SetStatus(sim::status::kMainReadyPrint, sim::status::kErrorCardHopperEmpty,
                        sim::status::kWarningNone);
    const std::string file = dir_.Write("job.bin", RandomData(1024));
    BackendChild child({"13", "gus", "card", "1", "", file}, Env(Uri()));
    ASSERT_EQ(child.Wait(), 0) << child.Output();
    // An error status does not fail the job: the backend exits 0 and reports the card hopper error
    // as a state reason and an info line.
    EXPECT_TRUE(Contains(child.Output(), "STATE: +media-empty-error")) << child.Output();
    EXPECT_TRUE(Contains(child.Output(), "INFO: Card hopper empty")) << child.Output();
}

TEST_F(BackendRun, DiscoveryListsTheNetworkPrinter) {
    // With no arguments the program lists devices instead of printing: device class, URI and
    // quoted model.
    BackendChild child({}, Env(""));
    ASSERT_EQ(child.Wait(), 0) << child.Output();
    EXPECT_TRUE(Contains(child.Output(), "network kelvrix://127.0.0.110 \"Kelvrix Card Printer\""))
        << child.Output();
}

TEST(BackendProgram, VersionAndUsage) {
    // Run with an empty environment. --version prints a line starting with kelvrix, and two
    // arguments, neither the discovery form nor a job's argument list, exit 1 with a usage
    // message.
    BackendChild version({"--version"}, {});
    EXPECT_EQ(version.Wait(), 0);
    EXPECT_EQ(version.Output().rfind("kelvrix ", 0), 0u) << version.Output();
    BackendChild wrong({"1", "2"}, {});
    EXPECT_EQ(wrong.Wait(), 1);
    EXPECT_TRUE(Contains(wrong.Output(), "Usage")) << wrong.Output();
}

}  // namespace
}  // namespace prn::test
