// Reading settings: the order and spacing of the blocks, a later read of one
// category, and how refusals, foreign replies and lost links are reported.

#include <gtest/gtest.h>

#include <mutex>

#include "operations/control_ids.h"
#include "operations/messages.h"
#include "operations/settings_workers.h"
#include "tests/operations/operations_world.h"

namespace prn::test {
namespace {

using sim::Cmd;
using sim::FaultKind;
using sim::FaultRule;

// Every block of either mode, in the order the transfer takes them.
const std::vector<Bytes> kFullRead = {pkt::ReadStatus(0x4F00),
                                      pkt::ReadBlock(0x5000),
                                      pkt::ReadBlock(0x5001),
                                      pkt::ReadBlock(0x5002),
                                      pkt::ReadBlock(0x4900),
                                      pkt::ReadBlock(0x4902),
                                      pkt::ReadBlock(0x5200),
                                      pkt::ReadBlock(0x4300),
                                      pkt::ReadBlock(0x4700),
                                      pkt::ReadBlock(0x4800),
                                      pkt::ReadBlock(0x4D01),
                                      pkt::ReadBlock(0x4D02),
                                      pkt::ReadBlock(0x4500),
                                      pkt::ReadBlock(0x4501),
                                      {0x1D, 0x52, 0x09, 0x05},
                                      {0x1D, 0x52, 0x09, 0x02},
                                      pkt::Mode(0),
                                      pkt::kReadVersion,
                                      pkt::Mode(2),
                                      {0x1D, 0x52, 0x85},
                                      pkt::ReadBlock(0x8100),
                                      pkt::ReadBlock(0x4D04)};

class ReadTest : public OperationsWorld {};

TEST_F(ReadTest, FirstReadTakesEveryBlockOfTheModeInOrderOneStepApart) {
    for (bool server : {false, true}) {
        SCOPED_TRACE(server ? "Server Mode" : "Client Mode");
        RemovePrinters();
        auto& printer = AddUsbPrinter();
        auto& state = MakeState(server);
        state.CurrentCategory = 3;  // whatever is shown, the first read takes everything
        ReadThread(state, Window());

        const auto packets = printer.Packets();
        std::vector<Bytes> commands = Commands(printer);
        EXPECT_EQ(commands, kFullRead);
        // Every ordinary block step waits its step time after the packet before it.
        const auto step = std::chrono::milliseconds(waits_.blockStepMs);
        std::vector<std::chrono::steady_clock::time_point> times;
        for (const auto& p : packets)
            if (p.transport == sim::Transport::Usb) times.push_back(p.time);
        ASSERT_EQ(times.size(), commands.size());
        for (size_t i = 1; i < commands.size(); ++i) {
            const bool ordinary = commands[i][0] == 0x1C || commands[i][1] == 0x52;
            if (ordinary) {
                EXPECT_GE(times[i] - times[i - 1], step) << "packet " << i;
            }
        }
        EXPECT_TRUE(Window().Messages().empty());
        {
            // The version record arrived in pieces; the clean information
            // has no request and stays as it was.
            std::lock_guard lock(state.settingsMutex);
            const std::string version = printer.VersionRecord();
            EXPECT_GT(version.size(), 10u);
            EXPECT_EQ(
                std::string(reinterpret_cast<const char*>(state.Settings.VersionRecord.data())),
                version);
            for (uint8_t b : state.Settings.CleanInfoBlock) EXPECT_EQ(b, 0);
        }
        EXPECT_TRUE(state.ValuesValid());
        EXPECT_TRUE(state.FirstReadDone.load());
        EXPECT_TRUE(state.ReadDoneEvent.IsSet());
        EXPECT_FALSE(state.ReadBusy.load());
        EXPECT_EQ(Window().Enabled(ctl::Write), true);
        EXPECT_EQ(Window().Enabled(ctl::ExportConfig), true);
        EXPECT_EQ(Window().Enabled(ctl::Read), true);
        EXPECT_EQ(Window().Enabled(ctl::FactoryEds), server);
        // The list shows the category on screen with the values read.
        const auto rows = Window().Rows(3);
        ASSERT_FALSE(rows.empty());
        for (const auto& row : rows) EXPECT_FALSE(row.value.empty()) << row.label;
    }
}

TEST_F(ReadTest, LaterReadTakesOnlyTheBlocksOfTheCategoryOnScreen) {
    auto& printer = AddUsbPrinter();
    auto& state = MakeState();
    ReadThread(state, Window());
    printer.ClearPackets();

    state.CurrentCategory = 8;  // "Interface Setup"
    ReadThread(state, Window());
    const std::vector<Bytes> expected = {pkt::ReadBlock(0x5002), pkt::ReadBlock(0x4500),
                                         pkt::ReadBlock(0x4501)};
    EXPECT_EQ(Commands(printer), expected);
    EXPECT_EQ(Window().Rows(8).size(), 8u);
}

TEST_F(ReadTest, CategoryWithoutItemTableSendsNothingAndLeavesValuesInvalid) {
    auto& printer = AddUsbPrinter();
    auto& state = MakeState(true);
    ReadThread(state, Window());
    printer.ClearPackets();

    state.CurrentCategory = 9;  // Server Mode has eight categories
    ReadThread(state, Window());
    EXPECT_TRUE(Commands(printer).empty());
    EXPECT_FALSE(state.ValuesValid());
    EXPECT_FALSE(state.FirstReadDone.load());  // the next read is a full one again
    EXPECT_TRUE(Window().Messages().empty());
    EXPECT_EQ(Window().Count("Fill 9 0"), 1u);
}

TEST_F(ReadTest, ForeignHeaderHidesThatBlocksItemsWithoutMessage) {
    auto& printer = AddUsbPrinter();
    FaultRule foreign;
    foreign.kind = FaultKind::ForeignHeader;
    foreign.command = Cmd::ReadBlock;
    foreign.code = 0x4300;  // CardSetupBlock
    printer.AddFault(foreign);
    auto& state = MakeState();
    state.CurrentCategory = 4;  // "Card Setup"
    ReadThread(state, Window());

    EXPECT_EQ(Commands(printer), kFullRead);  // the read goes on after the foreign reply
    EXPECT_TRUE(Window().Messages().empty());
    EXPECT_TRUE(state.ValuesValid());
    EXPECT_EQ(state.FailedBlocks(), bits::CardSetupBlock);
    // Only the two items of the system block remain.
    std::vector<std::string> labels;
    for (const auto& row : Window().Rows(4)) labels.push_back(row.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"Magnetic/IC Pos.", "Card Thickness"}));
}

TEST_F(ReadTest, RefusedFirstBlockShowsOnlyTheBusyMessage) {
    auto& printer = AddUsbPrinter();
    FaultRule refuse;
    refuse.kind = FaultKind::Refuse;
    refuse.command = Cmd::ReadStatusBlock;
    refuse.code = 0x4F00;
    printer.AddFault(refuse);
    auto& state = MakeState();
    ReadThread(state, Window());

    EXPECT_EQ(Commands(printer), std::vector<Bytes>{pkt::ReadStatus(0x4F00)});
    EXPECT_EQ(Window().Messages(), std::vector<std::string>{kBusy});
    EXPECT_FALSE(state.ValuesValid());
    EXPECT_FALSE(state.FirstReadDone.load());
    // The refusal did not echo the command: its block is hidden from now on.
    EXPECT_EQ(state.FailedBlocks(), bits::OptionStatusBlock);
    EXPECT_EQ(Window().Enabled(ctl::Write), false);  // left disabled
}

TEST_F(ReadTest, NoLinkShowsTheConnectionMessageAndEmptyValues) {
    AddQueue(kQueue, std::nullopt, 1);  // listed, but no printer behind it
    auto& state = MakeState();
    state.CurrentCategory = 3;
    ReadThread(state, Window());

    EXPECT_EQ(Window().Messages(), std::vector<std::string>{kConnection});
    EXPECT_FALSE(state.ValuesValid());
    EXPECT_EQ(Window().Enabled(ctl::Read), true);
    const auto rows = Window().Rows(3);
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) EXPECT_TRUE(row.value.empty()) << row.label;
}

TEST_F(ReadTest, LostReplyMidwayKeepsEarlierBlocksAndHidesTheFailedOne) {
    auto& printer = AddUsbPrinter();
    FaultRule drop;
    drop.kind = FaultKind::Drop;
    drop.command = Cmd::ReadBlock;
    drop.code = 0x4700;  // ImageBlock, step 9
    printer.AddFault(drop);
    auto& state = MakeState();
    ReadThread(state, Window());

    const auto commands = Commands(printer);
    ASSERT_EQ(commands.size(), 9u);
    EXPECT_EQ(commands.back(), pkt::ReadBlock(0x4700));
    EXPECT_TRUE(Window().Messages().empty());  // a failed step is not reported
    EXPECT_TRUE(state.ValuesValid());
    EXPECT_EQ(state.FailedBlocks(), bits::ImageBlock);
    std::lock_guard lock(state.settingsMutex);
    EXPECT_EQ(state.Settings.CardSetupBlock, *printer.Block(sim::BlockSpace::Setting, 0x4300));
}

// The version record comes in pieces behind a length; a refusal is one
// byte and ends the read at once, as a refusal of any other step does.
TEST_F(ReadTest, RefusedVersionRecordEndsTheReadAsARefusal) {
    auto& printer = AddUsbPrinter();
    FaultRule refuse;
    refuse.kind = FaultKind::Refuse;
    refuse.command = Cmd::ReadRecord;
    printer.AddFault(refuse);
    auto& state = MakeState();
    ReadThread(state, Window());

    EXPECT_EQ(Window().Messages(), std::vector<std::string>{kBusy});
    EXPECT_FALSE(state.ValuesValid());
    const auto commands = Commands(printer);
    ASSERT_FALSE(commands.empty());
    EXPECT_EQ(commands.back(), pkt::kReadVersion);  // no mode switch back, nothing after
}

// A printer that answers the echo probe but refuses the connection to its
// raw port: the read finds no link, says so, and shows no values.
TEST_F(ReadTest, PrinterThatAnswersPingButRefusesTheConnection) {
    // Nothing listens on this loopback address; the echo probe answers.
    AddQueue(kQueue, std::string("127.0.0.43"), std::nullopt);
    echoAnswers_ = true;
    auto& state = MakeState();
    state.CurrentCategory = 1;
    ReadThread(state, Window());

    EXPECT_EQ(Window().Messages(), std::vector<std::string>{kConnection});
    EXPECT_FALSE(state.ValuesValid());
    EXPECT_EQ(Window().Enabled(ctl::Write), false);
    EXPECT_EQ(Window().Enabled(ctl::ExportConfig), false);
    const auto rows = Window().Rows(1);
    ASSERT_FALSE(rows.empty());
    for (const auto& row : rows) EXPECT_TRUE(row.value.empty()) << row.label;
}

}  // namespace
}  // namespace prn::test
