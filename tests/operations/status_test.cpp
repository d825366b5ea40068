// The status monitor: the four texts of a status block, polling the
// printer, the pause for print jobs and the refresh button.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "operations/control_ids.h"
#include "operations/controls.h"
#include "operations/status_monitor.h"
#include "tests/operations/operations_world.h"

namespace prn::test {
namespace {

using namespace std::chrono_literals;

// Builds a status block: temperatures in hundredths of a degree go through SetU16, and the three
// status words are stored most significant byte first.
Block32 StatusImage(int16_t head, int16_t heater, uint32_t main, uint32_t error, uint32_t warning) {
    Block32 image{};
    // Casting to uint16_t keeps a negative temperature's two's-complement bits, for example -100
    // becomes 0xFF9C.
    SetU16(image, field::Status::HeadTemp, static_cast<uint16_t>(head));
    SetU16(image, field::Status::HeaterTemp, static_cast<uint16_t>(heater));
    // Writes v into four bytes starting at at, high byte first: 0x4D000201 becomes 4D 00 02 01.
    auto be = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) image[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    be(field::Status::MainStatus, main);
    be(field::Status::ErrorStatus, error);
    be(field::Status::WarningStatus, warning);
    return image;
}

class StatusTextTest : public ::testing::Test {
  protected:
    // The status texts are looked up from the data folder in the source tree, which
    // PRNSETUP_DATA_DIR points to here.
    void SetUp() override { env_.Set("PRNSETUP_DATA_DIR", std::string(PRN_SOURCE_DIR "/data")); }
    EnvGuard env_;
};

// Temperatures are shown divided by 100 with two decimals, so 2700 gives "27.00" and -100 gives
// "-1.00". A zero top byte gives "No Printer", and an unknown code gives an empty text.
TEST_F(StatusTextTest, TextsOfStatusBlocks) {
    struct Case {
        const char* name;
        Block32 image;
        bool busy;
        StatusTexts expected;
    };
    const Case cases[] = {
        {"temperatures",
         StatusImage(2700, -100, 0x4D000201, 0x45008001, 0x57000000),
         false,
         {"27.00", "-1.00", "Ready to print", "Cover open"}},
        {"main status byte 0",
         StatusImage(0, 0, 0x00FFFFFF, 0x45008001, 0),
         false,
         {"0.00", "0.00", "No Printer", "Cover open"}},
        {"no error shows the warning",
         StatusImage(0, 0, 0x4D000201, 0x45000000, 0x57000002),
         false,
         {"0.00", "0.00", "Ready to print", "Film near end"}},
        {"no error, warning byte 0",
         StatusImage(0, 0, 0x4D000201, 0x45000000, 0x00000002),
         false,
         {"0.00", "0.00", "Ready to print", "No Printer"}},
        {"error byte 0",
         StatusImage(0, 0, 0x4D000201, 0x00008001, 0x57000002),
         false,
         {"0.00", "0.00", "Ready to print", "No Printer"}},
        {"unknown codes",
         StatusImage(0, 0, 0x4D00FFFF, 0x4500FFFF, 0),
         false,
         {"0.00", "0.00", "", ""}},
        {"busy",
         Block32{},
         true,
         {"0.00", "0.00", "No Printer", "The printer's interface is busy."}},
    };
    // Compares the four texts one at a time, so a failure names the text that differs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StatusTexts t = MakeStatusTexts(c.image, c.busy);
        EXPECT_EQ(t.headTemp, c.expected.headTemp);
        EXPECT_EQ(t.heaterTemp, c.expected.heaterTemp);
        EXPECT_EQ(t.mainStatus, c.expected.mainStatus);
        EXPECT_EQ(t.subStatus, c.expected.subStatus);
    }
}

class StatusMonitorTest : public OperationsWorld {
  protected:
    // Runs StatusThread on one of the state's workers, so the test thread stays free to poll and
    // later stop it.
    void Start() {
        State().Workers.Start([this] { StatusThread(State(), Window()); });
    }
    // Waits until cond holds, for at most two seconds.
    template <typename Cond>
    bool Eventually(Cond cond) {
        // Checks every 5 ms until the deadline and returns false once it passes, so a hung monitor
        // fails the test instead of blocking it.
        const auto end = std::chrono::steady_clock::now() + 2s;
        while (!cond()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
    // Sets the closing flag first, then both events, so a thread waiting on either one wakes up
    // and sees it is closing. Then it waits for the exit event, joins, and checks the running
    // flag.
    void Close() {
        State().BeginClosing();
        State().RefreshEvent.Set();
        State().JobEndEvent.Set();
        // The wait is given 2000, matching the two-second limit used by Eventually.
        EXPECT_TRUE(State().StatusExitEvent.Wait(2000));
        State().Workers.JoinAll();
        EXPECT_FALSE(State().StatusRunning.load());
    }
};

TEST_F(StatusMonitorTest, PollsThePrinterAndShowsItsTexts) {
    auto& printer = AddUsbPrinter();
    // The main status and warning are expected to show as "Printing" and "Ribbon near end".
    printer.SetStatus(0x4D000301, 0x45000000, 0x57000001);
    // 3550 and 12000 hundredths become "35.50" and "120.00".
    printer.SetTemperatures(3550, 12000);
    MakeState();
    State().RefreshEvent.Set();
    Start();
    ASSERT_TRUE(Eventually([&] { return State().Texts().mainStatus == "Printing"; }));
    const StatusTexts t = State().Texts();
    EXPECT_EQ(t.headTemp, "35.50");
    EXPECT_EQ(t.heaterTemp, "120.00");
    EXPECT_EQ(t.subStatus, "Ribbon near end");
    // One status read per poll, each on a connection of its own.
    ASSERT_TRUE(Eventually([&] { return Commands(printer).size() >= 2; }));
    // Every packet sent is the status read, so polling sends nothing else.
    for (const auto& p : Commands(printer)) EXPECT_EQ(p, pkt::ReadStatus(0x5000));
    Close();
    const auto calls = Window().Calls();
    // The window records "Timer 100" and "Timer 200" calls during the run.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Timer 100"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "Timer 200"), calls.end());
}

TEST_F(StatusMonitorTest, PausedMonitorSendsNothingUntilThePauseEnds) {
    auto& printer = AddUsbPrinter();
    MakeState();
    // The pause must be granted before the thread starts, so no poll can happen before it.
    ASSERT_TRUE(TryPauseMonitor(State(), Window()));
    State().RefreshEvent.Set();
    Start();
    // Waits three full poll periods, enough for several polls had the monitor not been paused.
    std::this_thread::sleep_for(std::chrono::milliseconds(3 * waits_.statusPollMs));
    EXPECT_TRUE(Commands(printer).empty());
    ResumeMonitor(State(), Window());
    EXPECT_TRUE(Eventually([&] { return !Commands(printer).empty(); }));
    Close();
}

// A refused status read changes only the texts: main "No Printer", the busy sub status, zeroed
// temperatures, and no message box.
TEST_F(StatusMonitorTest, RefusalShowsTheBusySubStatus) {
    auto& printer = AddUsbPrinter();
    sim::FaultRule refuse;
    refuse.kind = sim::FaultKind::Refuse;
    refuse.command = sim::Cmd::ReadStatusBlock;
    printer.AddFault(refuse);
    MakeState();
    State().RefreshEvent.Set();
    Start();
    ASSERT_TRUE(Eventually([&] { return !State().Texts().subStatus.empty(); }));
    const StatusTexts t = State().Texts();
    EXPECT_EQ(t.mainStatus, "No Printer");
    EXPECT_EQ(t.subStatus, "The printer's interface is busy.");
    EXPECT_EQ(t.headTemp, "0.00");
    Close();
    EXPECT_TRUE(Window().Messages().empty());
}

TEST_F(StatusMonitorTest, LostPrinterShowsNoPrinterAndResumes) {
    AddUsbPrinter();
    sim::FaultRule drop;
    drop.kind = sim::FaultKind::Drop;
    drop.command = sim::Cmd::ReadStatusBlock;
    // The printer just added is the last in printers_, because AddUsbPrinter's return value is not
    // kept here.
    printers_.back()->AddFault(drop);
    MakeState();
    State().SetValuesValid(true);
    State().RefreshEvent.Set();
    Start();
    // A dropped read ends with a Resume call, after which the held values are marked invalid.
    ASSERT_TRUE(Eventually([&] { return Window().Count("Resume") >= 1; }));
    EXPECT_FALSE(State().ValuesValid());
    ASSERT_TRUE(Eventually([&] { return State().Texts().mainStatus == "No Printer"; }));
    EXPECT_EQ(State().Texts().subStatus, "No Printer");
    Close();
}

// While ReadBusy is set, the refresh must not re-enable Read. A later poll, after the flag clears,
// finishes the refresh.
TEST_F(StatusMonitorTest, RefreshDuringAReadLeavesTheControlsToTheRead) {
    AddUsbPrinter();
    MakeState();
    State().ReadBusy = true;  // a read is running
    State().RefreshEvent.Set();
    Start();
    // "Timer 200" shows a refresh poll has run while the read was marked busy.
    ASSERT_TRUE(Eventually([&] { return Window().Count("Timer 200") >= 1; }));
    EXPECT_EQ(Window().Enabled(ctl::Read), false);
    EXPECT_EQ(Window().Count(FakeWindow::EnableCall(ctl::Read, true)), 0u);
    // Once the read has ended, a later poll finishes the refresh.
    State().ReadBusy = false;
    ASSERT_TRUE(
        Eventually([&] { return Window().Count(FakeWindow::EnableCall(ctl::Read, true)) >= 1; }));
    Close();
}

// MonitorPaused is set directly, with no TryPauseMonitor. Close still has to end the thread, which
// it does by also setting JobEndEvent.
TEST_F(StatusMonitorTest, ClosingEndsTheThreadWhilePaused) {
    AddUsbPrinter();
    MakeState();
    State().MonitorPaused = true;
    Start();
    EXPECT_TRUE(Eventually([&] { return State().StatusRunning.load(); }));
    Close();
}

}  // namespace
}  // namespace prn::test
