// Writing settings: the blocks each category sends, the after-write actions,
// the restart wait and re-read, and the cases that send nothing.

#include <gtest/gtest.h>

#include <algorithm>

#include "operations/control_ids.h"
#include "operations/settings_workers.h"
#include "tests/operations/operations_world.h"

namespace prn::test {
namespace {

// The warning shown before any write while FactoryEds is set. Its okcancel buttons decide whether
// the write goes ahead.
const std::string kFactoryWarning =
    "Warning|Current EDS Type is \"Factory EDS\". If you write printer now, it will change the "
    "parameters that used in printer setting restoring. Click \"OK\" to continue, and "
    "\"Cancel\" to exit. |warning|okcancel";

class WriteTest : public OperationsWorld {
  protected:
    // The index of the row with a label in a category's list.
    size_t RowOf(size_t category, const std::string& label) {
        // Linear search by label. A missing label records a failure and returns 0, so the test
        // carries on against row 0.
        const auto rows = Window().Rows(category);
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].label == label) return i;
        ADD_FAILURE() << "no row " << label;
        return 0;
    }

    // The expected write packet: the block's write header followed by the block bytes that the
    // simulated printer holds after the write.
    Bytes WriteOf(uint16_t code, const sim::BlockImage& image) {
        return Concat(pkt::WriteBlockHeader(code), Bytes(image.begin(), image.end()));
    }
};

// In server mode, the Option category writes its block, switches to mode 1, restarts the printer,
// waits, and then reads the block again.
TEST_F(WriteTest, OptionInServerModeRestartsThePrinterAndReadsAgain) {
    auto& printer = ReadFirst(true, 4);  // "Option"
    Window().EditCell(4, RowOf(4, "IC R/W 2"), "Connect");
    WriteThread(State(), Window());

    auto block = *printer.Block(sim::BlockSpace::Setting, 0x4D04);
    // Choosing "Connect" for IC R/W 2 stores 1 in byte 4 of the option block.
    EXPECT_EQ(block[4], 1);  // IC R/W 2 setting
    const auto commands = Commands(printer);
    const std::vector<Bytes> expected = {WriteOf(0x4D04, block), pkt::Mode(1), pkt::kRestart,
                                         pkt::ReadBlock(0x4D04)};
    EXPECT_EQ(commands, expected);
    EXPECT_EQ(printer.Restarts(), 1);
    // The re-read waits for the restart: at least the first wait of the table.
    const auto packets = printer.Packets();
    std::vector<std::chrono::steady_clock::time_point> times;
    // Only USB packets are timed, so the four times line up with the four commands: write, mode,
    // restart, read.
    for (const auto& p : packets)
        if (p.transport == sim::Transport::Usb) times.push_back(p.time);
    ASSERT_EQ(times.size(), 4u);
    // The gap between the restart and the re-read is at least the first wait of the table.
    EXPECT_GE(times[3] - times[2], std::chrono::milliseconds(waits_.waitForPrinterFirstMs));

    EXPECT_TRUE(Window().Messages().empty());
    const auto calls = Window().Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Pause"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "Resume"), 1);
    EXPECT_FALSE(State().MonitorPaused.load());
    EXPECT_TRUE(State().ValuesValid());
    std::lock_guard lock(State().settingsMutex);
    // WaitAfterWrite is cleared once the restart wait has been served.
    EXPECT_FALSE(State().Settings.WaitAfterWrite);
}

// Print Pos Set writes its three blocks in order, sends kEscI, reads the same three blocks back,
// and does not restart.
TEST_F(WriteTest, PrintPosSetWritesItsThreeBlocksInOrderThenEscI) {
    auto& printer = ReadFirst(true, 0);  // "Print Pos Set"
    Window().EditCell(0, RowOf(0, "Yellow Shift HRZ(Front)"), "-7");
    WriteThread(State(), Window());

    const auto setup = *printer.Block(sim::BlockSpace::Setting, 0x5000);
    // The edited value -7 is stored as a signed byte at offset 10 of the setup block.
    EXPECT_EQ(static_cast<int8_t>(setup[10]), -7);
    const std::vector<Bytes> expected = {
        WriteOf(0x5000, setup),
        WriteOf(0x5001, *printer.Block(sim::BlockSpace::Setting, 0x5001)),
        WriteOf(0x4D02, *printer.Block(sim::BlockSpace::Setting, 0x4D02)),
        pkt::kEscI,
        pkt::ReadBlock(0x5000),
        pkt::ReadBlock(0x5001),
        pkt::ReadBlock(0x4D02)};
    EXPECT_EQ(Commands(printer), expected);
    EXPECT_EQ(printer.Restarts(), 0);
    EXPECT_TRUE(Window().Messages().empty());
}

// Even with nothing edited, Version Info writes both blocks as read. It then reads them back and
// reads the version between mode 0 and mode 2.
TEST_F(WriteTest, VersionInfoWritesTheCounterAndBootBlocksAsRead) {
    auto& printer = ReadFirst(false, 2);  // "Version Info"
    const auto counter = *printer.Block(sim::BlockSpace::Setting, 0x4900);
    const auto boot = *printer.Block(sim::BlockSpace::Setting, 0x4902);
    WriteThread(State(), Window());

    const std::vector<Bytes> expected = {WriteOf(0x4900, counter),
                                         WriteOf(0x4902, boot),
                                         pkt::ReadBlock(0x4900),
                                         pkt::ReadBlock(0x4902),
                                         pkt::Mode(0),
                                         pkt::kReadVersion,
                                         pkt::Mode(2)};
    EXPECT_EQ(Commands(printer), expected);
}

// The category-3 label "Print Head S/N" here (server mode) differs from "Delay Power Down" in the
// client-mode test below, so category numbers depend on the mode.
TEST_F(WriteTest, ChangedHeadSerialEndsTheTransfer) {
    auto& printer = ReadFirst(true, 3);  // "Head Info"
    Window().EditCell(3, RowOf(3, "Print Head S/N"), "HS-NEW-42");
    // An imported file asks for blocks before and after the serial too.
    State().ConfigImported = true;
    {
        std::lock_guard lock(State().settingsMutex);
        State().ImportedBlocks =
            bits::PrinterSetupBlock | bits::HeadSerialBlock | bits::OptionSetupBlock;
    }
    ASSERT_TRUE(ParseList(State(), Window(), 3));  // marks the serial edited
    WriteThread(State(), Window());

    const std::string text = "HS-NEW-42";
    // Five fixed bytes followed by the text, zero-padded to 17 bytes, so the 9-character serial
    // gets 8 zeros.
    Bytes serial = Concat({0x1D, 0x57, 0x06, 0x11, 0x00}, Bytes(text.begin(), text.end()));
    serial.resize(5 + 17, 0);
    const auto commands = Commands(printer);
    ASSERT_GE(commands.size(), 2u);
    // The imported setup block comes before the serial. The option block in the mask is never
    // written, because the serial ends the transfer.
    EXPECT_EQ(commands[0], WriteOf(0x5000, *printer.Block(sim::BlockSpace::Setting, 0x5000)));
    EXPECT_EQ(commands[1], serial);
    // No option block, no final phase: the re-read of "Head Info" follows.
    const std::vector<Bytes> reread = {
        pkt::ReadBlock(0x4900), pkt::ReadBlock(0x4D01), {0x1D, 0x52, 0x09, 0x05}};
    EXPECT_EQ(std::vector<Bytes>(commands.begin() + 2, commands.end()), reread);
    EXPECT_FALSE(State().ConfigImported.load());  // a write forgets the import
    std::lock_guard lock(State().settingsMutex);
    // Both flags are cleared after the write, so a later write does not resend the serial or wait
    // again.
    EXPECT_FALSE(State().Settings.HeadSerialEdited);
    EXPECT_FALSE(State().Settings.WaitAfterWrite);
}

TEST_F(WriteTest, InvalidValueShowsItsMessageAndSendsNothing) {
    auto& printer = ReadFirst(false, 3);  // "Printer Setup"
    // "4" is outside Delay Power Down's range, so the write stops before sending anything and
    // still resumes the monitor and re-enables Write and Read.
    Window().EditCell(3, RowOf(3, "Delay Power Down"), "4");
    WriteThread(State(), Window());

    EXPECT_TRUE(Commands(printer).empty());
    EXPECT_EQ(Window().Messages(),
              std::vector<std::string>{"Error|Param \"Delay Power Down\" out of the range. Input "
                                       "again please!|none|ok"});
    EXPECT_EQ(Window().Count("Resume"), 1u);
    EXPECT_EQ(Window().Enabled(ctl::Write), true);
    EXPECT_EQ(Window().Enabled(ctl::Read), true);
}

TEST_F(WriteTest, CancelledFactoryEdsWarningSendsNothing) {
    auto& printer = ReadFirst(true, 1);  // "Density Setup"
    {
        std::lock_guard lock(State().settingsMutex);
        State().Settings.FactoryEds = true;
    }
    // Scripts the reply to the next message box. The next test leaves the default reply, and its
    // write goes ahead.
    Window().Answer(MessageAnswer::Cancel);
    WriteThread(State(), Window());

    EXPECT_TRUE(Commands(printer).empty());
    EXPECT_EQ(Window().Messages(), std::vector<std::string>{kFactoryWarning});
    EXPECT_EQ(Window().Count("Resume"), 1u);
    // After a cancel, the Factory EDS control is enabled again and the monitor is no longer
    // paused.
    EXPECT_EQ(Window().Enabled(ctl::FactoryEds), true);
    EXPECT_FALSE(State().MonitorPaused.load());
}

TEST_F(WriteTest, AcceptedFactoryEdsWarningWrites) {
    auto& printer = ReadFirst(true, 1);  // "Density Setup"
    {
        std::lock_guard lock(State().settingsMutex);
        State().Settings.FactoryEds = true;
    }
    WriteThread(State(), Window());
    EXPECT_EQ(Window().Messages(), std::vector<std::string>{kFactoryWarning});
    const auto commands = Commands(printer);
    // Two packets follow the accepted warning; only the first one's header is checked, as the
    // image-block write.
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(Heads(commands)[0], pkt::WriteBlockHeader(0x4700));
}

TEST_F(WriteTest, RefusedWriteShowsBusyKeepsValuesAndDoesNotReadAgain) {
    // A refused write must show the busy error, keep the values valid, skip the restart, and leave
    // no restart pending.
    auto& printer = ReadFirst(true, 4);  // "Option": the restart action comes first
    sim::FaultRule refuse;
    refuse.kind = sim::FaultKind::Refuse;
    refuse.command = sim::Cmd::WriteBlock;
    printer.AddFault(refuse);
    WriteThread(State(), Window());

    // Only the option block's write was attempted; nothing follows the refusal.
    EXPECT_EQ(Heads(Commands(printer)), std::vector<Bytes>{pkt::WriteBlockHeader(0x4D04)});
    EXPECT_EQ(Window().Messages(),
              std::vector<std::string>{"Error|The printer's interface is busy.|error|ok"});
    EXPECT_TRUE(State().ValuesValid());
    EXPECT_EQ(printer.Restarts(), 0);
    // The refused write's restart must not ride on the next read.
    printer.ClearFaults();
    printer.ClearPackets();
    ReadThread(State(), Window());
    // The read sends just the block read, with no restart, so the refused write left nothing
    // pending.
    EXPECT_EQ(Commands(printer), std::vector<Bytes>{pkt::ReadBlock(0x4D04)});
    EXPECT_EQ(printer.Restarts(), 0);
}

TEST_F(WriteTest, LostLinkShowsConnectionMessageAndInvalidatesValues) {
    ReadFirst(false, 3);
    // Removing the printer after the first read makes the write's connection fail, which
    // invalidates the values and disables Write and Export.
    RemovePrinters();  // the printer goes away
    WriteThread(State(), Window());
    EXPECT_EQ(Window().Messages(),
              std::vector<std::string>{"Error|The connection is interrupted. Check the cable and "
                                       "printer, then try again later. |error|ok"});
    EXPECT_FALSE(State().ValuesValid());
    EXPECT_EQ(Window().Enabled(ctl::Write), false);
    EXPECT_EQ(Window().Enabled(ctl::ExportConfig), false);
}

// With WritePresentOnly set, the category on screen decides what is sent: 0x5000 is in the mask
// but not sent, while 0x5002 is sent although the mask lacks it.
TEST_F(WriteTest, ImportWithWritePresentConfigWritesOnlyTheCategoryOnScreen) {
    auto& printer = ReadFirst(false, 7);  // "Image Setting"
    State().ConfigImported = true;
    State().WritePresentOnly = true;
    {
        std::lock_guard lock(State().settingsMutex);
        State().ImportedBlocks = bits::PrinterSetupBlock | bits::ImageBlock;
    }
    WriteThread(State(), Window());
    // Image Setting: the system block (step 4), then the image block (step 9).
    EXPECT_EQ(Heads(Commands(printer)),
              (std::vector<Bytes>{pkt::WriteBlockHeader(0x5002), pkt::WriteBlockHeader(0x4700),
                                  pkt::ReadBlock(0x5002), pkt::ReadBlock(0x4700)}));
}

}  // namespace
}  // namespace prn::test
