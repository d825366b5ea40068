// The spooler checks: the kind of a queue's port and whether one of its jobs
// is printing, from the spooler description file and from a spooler whose
// answers change between calls.

#include "operations/spooler_checks.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/temp_dir.h"

namespace prn::test {
namespace {

// Queues name their ports, and port sections give each port's monitor and description. Maker and
// ByDescription share a description but not a monitor, and both are expected to be Network.
const char* kSpoolerText = R"(
[queue "Usb"]
port = USB002
[queue "Lpt"]
port = LPT1:
[queue "Com"]
port = COM3:
[queue "Lower"]
port = usb002
[queue "Maker"]
port = KVX_127.0.0.40
[queue "ByDescription"]
port = OTHER_1
[queue "Standard"]
port = IP_127.0.0.41
[queue "Unlisted"]
port = NOWHERE
[queue "Second printing"]
port = USB001
jobs = queued, printing, paused
[queue "Idle"]
port = USB001
jobs = queued, paused
[queue "Empty"]
port = USB001

[port "KVX_127.0.0.40"]
monitor = Kelvrix TCP/IP Port Monitor
description = Kelvrix TCP/IP Port
address = 127.0.0.40
[port "OTHER_1"]
monitor = Some Other Monitor
description = Kelvrix TCP/IP Port
[port "usb002"]
monitor = Kelvrix TCP/IP Port Monitor 2
description = USB Port
[port "IP_127.0.0.41"]
monitor = Standard TCP/IP Port
description = Standard TCP/IP Port
)";

// The file is written and PRNSETUP_SPOOLER is set before MakeDefaultSpooler runs. Because members
// are destroyed in reverse order, the spooler goes first, then the variable, then the folder.
class SpoolerChecksTest : public ::testing::Test {
  protected:
    void SetUp() override {
        file_ = dir_.Write("spooler.conf", kSpoolerText);
        env_ = std::make_unique<ScopedEnv>("PRNSETUP_SPOOLER", file_);
        spooler_ = MakeDefaultSpooler();
    }
    TempDir dir_;
    std::string file_;
    std::unique_ptr<ScopedEnv> env_;
    std::unique_ptr<Spooler> spooler_;
};

// nullopt and PortKind::None are different results: None is expected for a port absent from every
// port section, and nullopt for an unknown or empty queue and for listed ports that match no kind.
TEST_F(SpoolerChecksTest, PortKinds) {
    struct Case {
        const char* queue;
        std::optional<PortKind> kind;
    };
    // Lower's port uses the USB prefix only in lower case, so it is not taken as USB. Its port
    // section names a different monitor, which gives nullopt.
    const Case cases[] = {
        {"Usb", PortKind::Usb},
        {"Lpt", PortKind::Lpt},
        {"Com", PortKind::Com},
        {"Lower", std::nullopt},  // case-sensitive prefix: looked up, another monitor
        {"Maker", PortKind::Network},
        {"ByDescription", PortKind::Network},
        {"Standard", std::nullopt},
        {"Unlisted", PortKind::None},
        {"No such queue", std::nullopt},
        {"", std::nullopt},
    };
    // SCOPED_TRACE tags each failure with the queue name, so a failing case can be identified.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.queue);
        EXPECT_EQ(QueryPortKind(*spooler_, c.queue), c.kind);
    }
}

// Only a queue with a job in the printing state counts. Queued or paused jobs, no jobs line, and
// an unknown queue all give false.
TEST_F(SpoolerChecksTest, QueuePrinting) {
    EXPECT_TRUE(IsQueuePrinting(*spooler_, "Second printing"));
    EXPECT_FALSE(IsQueuePrinting(*spooler_, "Idle"));
    EXPECT_FALSE(IsQueuePrinting(*spooler_, "Empty"));
    EXPECT_FALSE(IsQueuePrinting(*spooler_, "No such queue"));
}

// A spooler whose jobs end between the two calls.
class VanishingJobsSpooler : public Spooler {
  public:
    // Always reports port USB001 with two jobs, however many statuses EnumJobStatuses returns
    // afterwards.
    std::optional<QueueInfo> GetQueueInfo(const std::string&) override {
        return QueueInfo{"USB001", 2};
    }
    bool EnumQueues(std::vector<QueueSummary>& out) override {
        // A single queue, Q, under the same name in both fields.
        out = {{"Q", "Q"}};
        return true;
    }
    bool EnumPorts(std::vector<PortRecord>& out) override {
        // No ports at all, so nothing can be found by a port lookup.
        out.clear();
        return true;
    }
    bool XcvGetConfig(const std::string&, bool, uint8_t*, uint32_t& error) override {
        // Always fails and sets kErrorCanNotComplete as the error.
        error = kErrorCanNotComplete;
        return false;
    }
    bool EnumJobStatuses(const std::string&, std::vector<uint32_t>& out) override {
        out = jobs;
        return true;
    }
    // The test rewrites this between calls; it starts empty, as if both reported jobs had already
    // ended.
    std::vector<uint32_t> jobs;
};

// The job count from GetQueueInfo caps how many statuses are read, and a status counts as printing
// whenever its printing bit is set.
TEST(SpoolerChecks, JobsReportedButGoneOrBeyondTheCountAreNotPrinting) {
    VanishingJobsSpooler spooler;
    // Two jobs are reported but no statuses come back, which gives false.
    EXPECT_FALSE(IsQueuePrinting(spooler, "Q"));
    // Only as many jobs as the information reported are looked at.
    spooler.jobs = {0, 0, kJobStatusPrinting};
    // The printing status is the third entry, past the reported count of two, so it is not looked
    // at.
    EXPECT_FALSE(IsQueuePrinting(spooler, "Q"));
    spooler.jobs = {0, kJobStatusPrinting | kJobStatusPaused};
    // The printing bit counts even when the paused bit is set with it.
    EXPECT_TRUE(IsQueuePrinting(spooler, "Q"));
}

}  // namespace
}  // namespace prn::test
