// The CUPS spooler against a private scheduler: every device URI form, exact
// queue names, job states, and a scheduler that is gone.

#include "platform/spooler_cups.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "operations/spooler_checks.h"
#include "platform/utf.h"
#include "tests/support/cups/private_cupsd.h"

namespace prn::test {
namespace {

// USB interfaces with serial numbers, as the device list gives them.
class SerialUsb : public UsbPrinterDevices {
  public:
    // Port 1 has no serial and port 3 has SER3. So a SER3 device URI resolves to USB003, and an
    // unknown serial such as GONE resolves to a USB?serial= name.
    bool List(std::vector<UsbInterface>& out) override {
        out = {{"/dev/usb/lp0", 1, ""}, {"/dev/usb/lp2", 3, "SER3"}};
        return true;
    }
    std::unique_ptr<UsbDevice> Open(const std::string&, UsbShare) override { return nullptr; }
};

// One queue of the shared scheduler: its device URI and what the spooler must make of it, where
// port is the name GetQueueInfo reports.
struct UriCase {
    const char* queue;
    const char* uri;
    const char* port;
    std::optional<PortKind> kind;  // QueryPortKind
    const char* address;           // GetConfig's address; nullptr: GetConfig fails
    uint32_t error;                // its error then
};

const UriCase kUriCases[] = {
    {"LanPlain", "socket://127.0.0.41", "kelvrix:LanPlain", PortKind::Network, "127.0.0.41", 0},
    {"Lan9100", "socket://127.0.0.42:9100/ignored?x=1", "kelvrix:Lan9100", PortKind::Network,
     "127.0.0.42", 0},
    {"Kelvrix", "kelvrix://127.0.0.43", "kelvrix:Kelvrix", PortKind::Network, "127.0.0.43", 0},
    {"KelvrixName", "kelvrix://localhost:9100", "kelvrix:KelvrixName", PortKind::Network,
     "127.0.0.1", 0},
    {"NoSuchHost", "socket://no-such-host.invalid", "kelvrix:NoSuchHost", PortKind::Network,
     nullptr, kErrorBadNetName},
    {"Ipv6", "socket://[::1]:9100", "kelvrix:Ipv6", PortKind::Network, nullptr, kErrorBadNetName},
    {"OtherPort", "socket://127.0.0.41:9101", "socket:OtherPort", std::nullopt, nullptr,
     kErrorCanNotComplete},
    {"Ipp", "ipp://127.0.0.41/printers/card", "ipp:Ipp", std::nullopt, nullptr,
     kErrorCanNotComplete},
    {"Lpd", "lpd://127.0.0.41/queue", "lpd:Lpd", std::nullopt, nullptr, kErrorCanNotComplete},
    {"UsbHere", "usb://Kelvrix/K1?serial=SER3&interface=1", "USB003", PortKind::Usb, nullptr,
     kErrorCanNotComplete},
    {"UsbGone", "usb://Kelvrix/K1?serial=GONE", "USB?serial=GONE", PortKind::Usb, nullptr,
     kErrorCanNotComplete},
    {"KelvrixUsb", "kelvrix://usb?serial=SER3", "USB003", PortKind::Usb, nullptr,
     kErrorCanNotComplete},
    {"Parallel", "parallel:/dev/lp0", "LPT1:", PortKind::Lpt, nullptr, kErrorCanNotComplete},
};

// Decodes UTF-16 little-endian from kXcvAddressOffset up to the first NUL or the block's end:
// bytes '1',0,'2',0,0,0 give 12. A trailing odd byte is not read.
std::string AddressIn(const std::vector<uint8_t>& block) {
    std::u16string text;
    for (size_t i = kXcvAddressOffset; i + 1 < block.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(block[i] | (block[i + 1] << 8));
        if (c == 0) break;
        text += c;
    }
    return Utf16ToUtf8(text);
}

// One private scheduler serves the whole suite, created with every table queue before the first
// test and deleted after the last; each test builds its own spooler over SerialUsb.
class CupsSpoolerTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        cupsd_ = new PrivateCupsd();
        // When the scheduler fails to start, no queues are added and cupsd_ stays non-null, so
        // SetUp can still ask it and skip every test.
        if (!cupsd_->Ok()) return;
        for (const auto& c : kUriCases) {
            std::string out;
            ASSERT_TRUE(cupsd_->Lpadmin(
                {"-p", c.queue, "-E", "-v", c.uri, "-D", std::string("Card printer ") + c.queue},
                &out))
                << c.uri << ": " << out;
        }
    }
    static void TearDownTestSuite() {
        delete cupsd_;
        cupsd_ = nullptr;
    }
    void SetUp() override {
        if (!cupsd_->Ok()) GTEST_SKIP() << cupsd_->Error();
    }

    // Adds queue and prints one job to it; true when the job was taken.
    static bool PrintTo(const std::string& queue, std::vector<std::string> options = {}) {
        // Options go between the queue name and the file; the file is simply a readable one from
        // the source tree.
        std::vector<std::string> argv{"lp", "-d", queue};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(std::string(PRN_SOURCE_DIR) + "/README.md");
        std::string out;
        const bool ok = cupsd_->Client(argv, &out);
        EXPECT_TRUE(ok) << out;
        return ok;
    }

    static PrivateCupsd* cupsd_;
    SerialUsb usb_;
    // usb_ is declared before spooler_, so it is constructed first and the pointer handed over
    // refers to a live object.
    CupsSpooler spooler_{&usb_};
};
PrivateCupsd* CupsSpoolerTest::cupsd_ = nullptr;

TEST_F(CupsSpoolerTest, EveryDeviceUriFormGivesItsPort) {
    std::vector<PortRecord> ports;
    ASSERT_TRUE(spooler_.EnumPorts(ports));
    for (const auto& c : kUriCases) {
        SCOPED_TRACE(c.uri);
        const auto info = spooler_.GetQueueInfo(c.queue);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->portName, c.port);
        EXPECT_EQ(info->jobCount, 0u);
        EXPECT_EQ(QueryPortKind(spooler_, c.queue), c.kind);

        // The block and error start as filler, so the checks show what XcvGetConfig writes: error
        // 0 on success, the case's error otherwise, and no address on failure.
        std::vector<uint8_t> block(kXcvConfigSize, 0xEE);
        uint32_t error = 12345;
        const bool ok = spooler_.XcvGetConfig(c.port, true, block.data(), error);
        EXPECT_EQ(ok, c.address != nullptr);
        EXPECT_EQ(error, c.address ? 0u : c.error);
        EXPECT_EQ(AddressIn(block), c.address ? c.address : "");

        int listed = 0;
        for (const auto& p : ports) listed += p.name == c.port;
        EXPECT_EQ(listed, 1);  // UsbHere and KelvrixUsb share one record
    }
}

TEST_F(CupsSpoolerTest, ListsQueuesWithTheirDescriptions) {
    std::vector<QueueSummary> queues;
    ASSERT_TRUE(spooler_.EnumQueues(queues));
    // This count matches the table only while the queues added by the job-state test are absent,
    // so it relies on the tests running in declaration order.
    ASSERT_EQ(queues.size(), std::size(kUriCases));
    bool found = false;
    for (const auto& q : queues) {
        if (q.name != "Lan9100") continue;
        found = true;
        EXPECT_EQ(q.description, "Card printer Lan9100");
    }
    EXPECT_TRUE(found);
}

TEST_F(CupsSpoolerTest, NamesAreExactAndACaseDifferenceNamesTheRealQueue) {
    EXPECT_FALSE(spooler_.GetQueueInfo("lanplain"));
    // A case-only mismatch fails, but the error names the real queue in quotes.
    EXPECT_NE(spooler_.LastError().find("\"LanPlain\""), std::string::npos) << spooler_.LastError();
    std::vector<uint32_t> jobs{1};
    // The list starts with one entry, so the check shows that a failed lookup clears it.
    EXPECT_FALSE(spooler_.EnumJobStatuses("LANPLAIN", jobs));
    EXPECT_TRUE(jobs.empty());
    EXPECT_EQ(QueryPortKind(spooler_, "lanplain"), std::nullopt);

    EXPECT_FALSE(spooler_.GetQueueInfo("No such queue"));
    EXPECT_FALSE(spooler_.GetQueueInfo(""));
    EXPECT_FALSE(spooler_.EnumJobStatuses("Nowhere", jobs));
}

TEST_F(CupsSpoolerTest, JobStatesOfPendingHeldAndPrintingJobs) {
    // Stopped but accepting: its job waits.
    ASSERT_TRUE(cupsd_->Lpadmin({"-p", "Stopped", "-v", "socket://127.0.0.41"}));
    // Added without -E, the queue is not enabled; accepting it lets jobs wait unprinted, one
    // pending (status 0) and one held by -H hold (kJobStatusPaused).
    ASSERT_TRUE(cupsd_->Client({"cupsaccept", "Stopped"}));
    ASSERT_TRUE(PrintTo("Stopped"));
    ASSERT_TRUE(PrintTo("Stopped", {"-H", "hold"}));
    std::vector<uint32_t> jobs;
    ASSERT_TRUE(spooler_.EnumJobStatuses("Stopped", jobs));
    EXPECT_EQ(jobs, (std::vector<uint32_t>{0, kJobStatusPaused}));
    const auto info = spooler_.GetQueueInfo("Stopped");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->jobCount, 2u);
    EXPECT_FALSE(IsQueuePrinting(spooler_, "Stopped"));

    // Enabled, with a backend that takes its time: the job is printing.
    ASSERT_TRUE(cupsd_->Lpadmin({"-p", "Slow", "-E", "-v", "socket://127.0.0.41/?sleep=20"}));
    ASSERT_TRUE(PrintTo("Slow"));
    // Polls every 50 ms for up to 20 s until the slow backend has the job printing.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!IsQueuePrinting(spooler_, "Slow") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(IsQueuePrinting(spooler_, "Slow"));
    ASSERT_TRUE(spooler_.EnumJobStatuses("Slow", jobs));
    EXPECT_EQ(jobs, std::vector<uint32_t>{kJobStatusPrinting});
}

TEST_F(CupsSpoolerTest, AStoppedSchedulerIsTheSpoolerUnavailable) {
    PrivateCupsd own;  // CUPS_SERVER names it while it lives
    ASSERT_TRUE(own.Ok()) << own.Error();
    ASSERT_TRUE(own.Lpadmin({"-p", "LanPlain", "-E", "-v", "socket://127.0.0.41"}));
    ASSERT_TRUE(spooler_.GetQueueInfo("LanPlain"));
    // After Stop every call fails, and output lists handed in with stale entries come back empty.
    own.Stop();
    EXPECT_FALSE(spooler_.GetQueueInfo("LanPlain"));
    std::vector<PortRecord> ports{{"x", "y", "z"}};
    EXPECT_FALSE(spooler_.EnumPorts(ports));
    EXPECT_TRUE(ports.empty());
    std::vector<QueueSummary> queues{{"x", "y"}};
    EXPECT_FALSE(spooler_.EnumQueues(queues));
    EXPECT_TRUE(queues.empty());
    std::vector<uint8_t> block(kXcvConfigSize);
    uint32_t error = 0;
    EXPECT_FALSE(spooler_.XcvGetConfig("kelvrix:LanPlain", true, block.data(), error));
    EXPECT_EQ(error, kErrorCanNotComplete);
    EXPECT_EQ(QueryPortKind(spooler_, "LanPlain"), std::nullopt);
    EXPECT_NE(spooler_.LastError().find("does not answer"), std::string::npos)
        << spooler_.LastError();
}

// The programs' spooler: the description file while PRNSETUP_SPOOLER is
// set, CUPS when it is not, decided on each call.
TEST_F(CupsSpoolerTest, TheDefaultSpoolerIsCupsUnlessTheFileIsSet) {
    TempDir dir;
    const std::string file = dir.Write("spooler.conf", "[queue \"FromFile\"]\nport = USB001\n");
    // Made once, before either setting, so the switch below happens inside the same spooler
    // object; the inner scope ends the file setting at its brace.
    const auto spooler = MakeDefaultSpooler();
    {
        ScopedEnv env("PRNSETUP_SPOOLER", file);
        EXPECT_TRUE(spooler->GetQueueInfo("FromFile"));
        // While the file is set, a queue that exists only in CUPS is not found.
        EXPECT_FALSE(spooler->GetQueueInfo("LanPlain"));
    }
    ScopedEnv env("PRNSETUP_SPOOLER", std::nullopt);
    EXPECT_FALSE(spooler->GetQueueInfo("FromFile"));
    const auto info = spooler->GetQueueInfo("LanPlain");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->portName, "kelvrix:LanPlain");
}

}  // namespace
}  // namespace prn::test
