// Closing the window while workers run: they end without touching the
// window again, and nothing new starts.

#include "operations/lifecycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/operations/operations_world.h"

namespace prn::test {
namespace {

using namespace std::chrono_literals;

class LifecycleTest : public OperationsWorld {
  protected:
    template <typename Cond>
    bool Eventually(Cond cond) {
        const auto end = std::chrono::steady_clock::now() + 2s;
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(2ms);
        }
        return true;
    }
};

TEST_F(LifecycleTest, WorkerWaitingForARestartEndsQuietlyWhenTheWindowCloses) {
    auto& printer = AddUsbPrinter();
    printer.SetStayAway(true);
    // Without the close the wait would last this long, then show a message.
    waits_.waitForPrinterFirstMs = 5000;
    MakeState(false);
    ASSERT_TRUE(StartRestoreThread(State(), Window()));
    ASSERT_TRUE(Eventually([&] { return printer.Restarts() == 1; }));

    BeginShutdown(State());
    const auto start = std::chrono::steady_clock::now();
    FinishShutdown(State());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
    const size_t calls = Window().Calls().size();
    const auto messages = Window().Messages();
    EXPECT_TRUE(std::none_of(messages.begin(), messages.end(), [](const std::string& m) {
        return m.find("power down") != std::string::npos;
    }));
    EXPECT_EQ(State().Workers.Running(), 0u);
    EXPECT_FALSE(StartReadThread(State(), Window()));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(Window().Calls().size(), calls);
}

TEST_F(LifecycleTest, ShutdownEndsTheMonitorAPausedReaderAndAReadInProgress) {
    auto& printer = AddUsbPrinter();
    MakeState(false);
    ASSERT_TRUE(TryPauseMonitor(State(), Window()));  // a print job owns the printer
    ASSERT_TRUE(StartStatusThread(State(), Window()));
    ASSERT_TRUE(StartCharsReadThread(State(), Window()));  // waits for the job's end
    ASSERT_TRUE(
        Eventually([&] { return State().StatusRunning.load() && State().CharsRunning.load(); }));
    ASSERT_TRUE(StartReadThread(State(), Window()));
    ASSERT_TRUE(Eventually([&] { return !Commands(printer).empty(); }));

    BeginShutdown(State());
    while (!ShutdownFinished(State())) std::this_thread::sleep_for(2ms);
    EXPECT_TRUE(State().StatusExitEvent.IsSet());
    EXPECT_TRUE(State().CharsExitEvent.IsSet());
    EXPECT_FALSE(State().MonitorPaused.load());
    // The paused reader never reached the printer.
    const auto commands = Commands(printer);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), pkt::kReadChars), 0);
}

}  // namespace
}  // namespace prn::test

namespace prn::test {
namespace {

class CategoryTest : public OperationsWorld {};

TEST_F(CategoryTest, SelectionReadsUnlessPausedOrImported) {
    auto& printer = AddUsbPrinter();
    MakeState(false);
    ReadThread(State(), Window());  // the first read: every block of the mode is known
    struct Case {
        const char* name;
        bool paused, imported, reads;
    };
    for (const Case c : {Case{"ready", false, false, true}, Case{"print job", true, false, false},
                         Case{"imported file", false, true, false}}) {
        SCOPED_TRACE(c.name);
        printer.ClearPackets();
        Window().ClearRecord();
        State().MonitorPaused = c.paused;
        State().ConfigImported = c.imported;
        OnCategorySelected(State(), Window(), 6);  // "Ribbon / Film Setup"
        State().Workers.JoinAll();
        EXPECT_EQ(State().CurrentCategory.load(), 6u);
        EXPECT_EQ(Commands(printer),
                  c.reads ? std::vector<Bytes>{pkt::ReadBlock(0x5200)} : std::vector<Bytes>{});
        // The values held are shown at once; a read shows its own afterwards.
        EXPECT_EQ(Window().Count("Fill 6 4"), c.reads ? 2u : 1u);
    }
}

TEST(OperationTimingTable, DefaultsAreTheDocumentedWaits) {
    const OperationTiming o;
    EXPECT_EQ(o.blockStepMs, 200);
    EXPECT_EQ(o.writeReplyDelayMs, 500);
    EXPECT_EQ(o.headSerialWaitMs, 100);
    EXPECT_EQ(o.waitForPrinterFirstMs, 5000);
    EXPECT_EQ(o.waitForPrinterRetryMs, 2000);
    EXPECT_EQ(o.waitForPrinterTries, 11);
    EXPECT_EQ(o.statusPollMs, 3000);
    EXPECT_EQ(o.statusRefusalPauseMs, 1000);
    const DisplayDelays d;
    EXPECT_EQ(d.For(DisplayTimer::Now), 0);
    EXPECT_EQ(d.For(DisplayTimer::Refresh), 100);
    EXPECT_EQ(d.For(DisplayTimer::AfterPoll), 200);
    // The window's state runs with these unless it is given others.
    PrnSetupState state("Q", LinkServices{});
    EXPECT_EQ(state.Waits.waitForPrinterFirstMs, 5000);
}

}  // namespace
}  // namespace prn::test
