// Restore All and Clear Clean Info: the mode bracket, the request, the wait
// for the printer and the full read, and the failures.

#include "operations/restore.h"

#include <gtest/gtest.h>

#include <mutex>

#include "operations/control_ids.h"
#include "tests/operations/operations_world.h"

namespace prn::test {
namespace {

const std::string kNotReady =
    "Error|The printer's interface config is changed or the printer is power down. Retry again "
    "after reconfigure the interface or power on the printer.|error|ok";

class RestoreTest : public OperationsWorld {
  protected:
    void ExpectControlsBack(bool writeEnabled) {
        for (int id : {ctl::Read, ctl::Tree, ctl::List, ctl::ClientMode, ctl::ServerMode,
                       ctl::UserEds, ctl::RestoreAll, ctl::Exit})
            EXPECT_EQ(Window().Enabled(id), true) << id;
        EXPECT_EQ(Window().Enabled(ctl::Write), writeEnabled);
        EXPECT_EQ(Window().Enabled(ctl::ExportConfig), writeEnabled);
    }

    bool LinkLockFree() {
        std::unique_lock lock(State().LinkLock, std::try_to_lock);
        return lock.owns_lock();
    }
};

TEST_F(RestoreTest, ClientModeSendsTheRestoreBetweenTheModeSwitchesAndReadsEverything) {
    auto& printer = AddUsbPrinter();
    auto& state = MakeState(false);
    state.FirstReadDone = true;  // even so, the read after a restore is a full one
    state.CurrentCategory = 3;
    RestoreThread(state, Window());

    const auto commands = Commands(printer);
    ASSERT_GE(commands.size(), 3u);
    EXPECT_EQ(commands[0], pkt::Mode(1));
    EXPECT_EQ(commands[1], pkt::kRestore);
    EXPECT_EQ(printer.Restarts(), 1);
    std::vector<Bytes> rest(commands.begin() + 2, commands.end());
    if (!rest.empty() && rest[0] == pkt::Mode(2)) rest.erase(rest.begin());
    // The full read of the mode after the printer came back.
    ASSERT_FALSE(rest.empty());
    EXPECT_EQ(rest.front(), pkt::ReadStatus(0x4F00));
    EXPECT_EQ(rest.back(), pkt::ReadBlock(0x4D04));
    // The printer restarts as soon as it has answered the restore, so the
    // closing ModeSelect 2 may find it already gone: that is no lost link.
    EXPECT_TRUE(Window().Messages().empty());
    EXPECT_TRUE(state.ValuesValid());
    ExpectControlsBack(true);
    EXPECT_TRUE(LinkLockFree());
}

TEST_F(RestoreTest, ServerModeAndClearCleanInfoOnlySwitchModes) {
    for (bool clean : {false, true}) {
        SCOPED_TRACE(clean ? "Clear Clean Info" : "Restore in Server Mode");
        RemovePrinters();
        auto& printer = AddUsbPrinter();
        auto& state = MakeState(true);
        if (clean)
            ClearCleanInfoThread(state, Window());
        else
            RestoreThread(state, Window());
        // Neither request has a packet: nothing but the two mode switches,
        // and Restore All says so (Clear Clean Info has no button to answer).
        EXPECT_EQ(Commands(printer, 2), (std::vector<Bytes>{pkt::Mode(1), pkt::Mode(2)}));
        EXPECT_EQ(Window().Messages(),
                  clean ? std::vector<std::string>{}
                        : std::vector<std::string>{std::string("PrnSetup|") +
                                                   msg::kServiceRestoreUnsupported + "|none|ok"});
        ExpectControlsBack(false);
        EXPECT_EQ(Window().Enabled(ctl::FactoryEds), true);
        EXPECT_TRUE(LinkLockFree());
    }
}

TEST_F(RestoreTest, RefusedRestoreShowsBusyAndLeavesWriteDisabled) {
    auto& printer = AddUsbPrinter();
    sim::FaultRule refuse;
    refuse.kind = sim::FaultKind::Refuse;
    refuse.command = sim::Cmd::ServiceCommand;
    refuse.code = 0x240;
    printer.AddFault(refuse);
    auto& state = MakeState(false);
    state.SetValuesValid(true);
    RestoreThread(state, Window());

    EXPECT_EQ(Commands(printer, 3),
              (std::vector<Bytes>{pkt::Mode(1), pkt::kRestore, pkt::Mode(2)}));
    EXPECT_EQ(Window().Messages(), std::vector<std::string>{kBusy});
    EXPECT_FALSE(state.ValuesValid());
    ExpectControlsBack(false);
    EXPECT_EQ(printer.Restarts(), 0);
}

TEST_F(RestoreTest, PrinterThatStaysAwayShowsTheNotReadyMessage) {
    auto& printer = AddUsbPrinter();
    printer.SetStayAway(true);
    auto& state = MakeState(false);
    state.SetValuesValid(true);
    RestoreThread(state, Window());

    const auto commands = Commands(printer);
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[0], pkt::Mode(1));
    EXPECT_EQ(commands[1], pkt::kRestore);
    EXPECT_EQ(Window().Messages(), std::vector<std::string>{kNotReady});
    EXPECT_FALSE(state.ValuesValid());
    ExpectControlsBack(false);
    EXPECT_TRUE(LinkLockFree());
}

TEST_F(RestoreTest, QueueWithoutPrinterFailsAtTheFirstModeSwitch) {
    AddQueue(kQueue, std::nullopt, 1);
    auto& state = MakeState(false);
    state.SetValuesValid(true);
    RestoreThread(state, Window());
    EXPECT_EQ(Window().Messages(), std::vector<std::string>{kConnection});
    EXPECT_FALSE(state.ValuesValid());
    ExpectControlsBack(false);
}

}  // namespace
}  // namespace prn::test
