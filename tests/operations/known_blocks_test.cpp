// Known blocks: only bytes that came from this printer since the blocks were
// last cleared are shown, written or exported. A mode switch clears them; a
// read, an export or a write of an import reads what is missing first.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "operations/control_ids.h"
#include "operations/settings_files.h"
#include "operations/settings_workers.h"
#include "operations/transfer.h"
#include "params/config_file.h"
#include "tests/operations/operations_world.h"

namespace prn::test {
namespace {

using sim::Cmd;
using sim::FaultKind;
using sim::FaultRule;

// The five blocks that a full read in client mode must leave known.
constexpr BlockMask kClientBlocks = bits::PrinterSetupBlock | bits::SystemConfigBlock |
                                    bits::RibbonFilmBlock | bits::CardSetupBlock |
                                    bits::CardTypeBlock;

// Builds a fault on one command and block code. The cases below use times 0 for a block the
// printer never answers and times 1 to fail only once; skip passes over that many matching
// requests first.
FaultRule BlockFault(FaultKind kind, Cmd command, uint16_t code, int times = 0, int skip = 0) {
    FaultRule rule;
    rule.kind = kind;
    rule.command = command;
    rule.code = code;
    rule.times = times;
    rule.skip = skip;
    return rule;
}

class KnownBlocksTest : public OperationsWorld {
  protected:
    // Gives a path inside the fixture's temporary directory.
    std::string Path(const std::string& name) { return files_.File(name); }
    static Bytes FileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Copies the settings under settingsMutex so the test compares a stable snapshot.
    PrinterSettings Held() {
        std::lock_guard lock(State().settingsMutex);
        return State().Settings;
    }
    // To Server Mode and back to Client Mode, as the window does it.
    void SwitchModesAndBack() {
        // Sets ServerMode, rebuilds the USB item tables and clears the blocks, first for server
        // mode and then for client mode. This ends in the starting mode with KnownBlocks at 0.
        for (bool server : {true, false}) {
            {
                std::lock_guard lock(State().settingsMutex);
                State().Settings.ServerMode = server;
            }
            State().BuildItemTables(server, PortKind::Usb);
            State().ClearBlocksForMode();
        }
    }
    // The write packets the printer received: block code and payload.
    static std::vector<std::pair<uint16_t, Bytes>> Writes(const sim::SimPrinter& printer) {
        std::vector<std::pair<uint16_t, Bytes>> out;
        // A write packet starts 1C 77, holds the block code high byte first in bytes 2 and 3, and
        // carries its payload from byte 8. Packets of 8 bytes or fewer are skipped.
        for (const Bytes& p : Commands(printer))
            if (p.size() > 8 && p[0] == 0x1C && p[1] == 0x77)
                out.emplace_back(uint16_t(p[2] << 8 | p[3]), Bytes(p.begin() + 8, p.end()));
        return out;
    }
    // Returns a block's read code. The tests compare it with the codes of write packets, relying
    // on the two being equal for the blocks written.
    static uint16_t Code(BlockMask bit) { return static_cast<uint16_t>(FindBlock(bit)->readType); }
    TempDir files_;
};

TEST_F(KnownBlocksTest, ModeSwitchMakesTheNextReadAFullOne) {
    auto& printer = ReadFirst(false, 1);
    SwitchModesAndBack();
    {
        std::lock_guard lock(State().settingsMutex);
        EXPECT_EQ(State().Settings.KnownBlocks, 0u);
    }
    // Nothing shown is known: empty value cells, not zeros.
    FillCategoryList(State(), Window(), 2);
    for (const auto& row : Window().Rows(2)) EXPECT_TRUE(row.value.empty()) << row.label;

    // A read of category 1 after the switch must read every missing block, not just that
    // category's. All client blocks end known, and the system config bytes match the printer's
    // 0x5002 block.
    State().CurrentCategory = 1;
    ReadThread(State(), Window());
    EXPECT_EQ(UnreadBlocks(State()), 0u);
    EXPECT_TRUE(BlocksKnown(Held(), kClientBlocks));
    EXPECT_EQ(Held().SystemConfigBlock, *printer.Block(sim::BlockSpace::Setting, 0x5002));
}

TEST_F(KnownBlocksTest, FirstReadLostMidwayReadsTheUnreachedBlocksNextTime) {
    auto& printer = AddUsbPrinter();
    // Losing the reply to block 0x4700 once stops the first read at that step, so the card type
    // block stays unknown.
    printer.AddFault(BlockFault(FaultKind::Drop, Cmd::ReadBlock, 0x4700, 1));  // step 9
    auto& state = MakeState();
    ReadThread(state, Window());
    EXPECT_FALSE(BlocksKnown(Held(), bits::CardTypeBlock));  // after the lost step
    printer.ClearPackets();

    // The next category read must reach the blocks the first read missed, including 0x4800, and
    // leave none unread.
    state.CurrentCategory = 1;
    ReadThread(state, Window());
    const auto commands = Commands(printer);
    EXPECT_NE(std::find(commands.begin(), commands.end(), pkt::ReadBlock(0x4800)), commands.end());
    EXPECT_TRUE(BlocksKnown(Held(), bits::CardTypeBlock | bits::OptionSetupBlock));
    EXPECT_EQ(UnreadBlocks(state), 0u);
}

TEST_F(KnownBlocksTest, ARefusedBlockComesBackWhenThePrinterAnswersItLater) {
    struct Case {
        const char* name;
        FaultKind kind;
        int times;  // 0: the printer never answers the block
        bool shownAfter;
    } cases[] = {{"refused once", FaultKind::Refuse, 1, true},
                 {"foreign once", FaultKind::ForeignHeader, 1, true},
                 {"never supported", FaultKind::ForeignHeader, 0, false}};
    // With times 1 only the first request fails, so the second read gets the block and shows all
    // nine rows. With times 0 every request fails and only the two other rows are shown.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemovePrinters();
        auto& printer = AddUsbPrinter();
        printer.AddFault(BlockFault(c.kind, Cmd::ReadBlock, 0x4300, c.times));  // CardSetupBlock
        auto& state = MakeState();
        state.CurrentCategory = 4;  // "Card Setup"
        ReadThread(state, Window());
        EXPECT_NE(state.FailedBlocks() & bits::CardSetupBlock, 0u);
        // The second read asks for the failed block again instead of keeping the earlier failure.
        ReadThread(state, Window());
        EXPECT_EQ((state.FailedBlocks() & bits::CardSetupBlock) == 0, c.shownAfter);
        // Nine rows in all, seven of them from the card setup block.
        EXPECT_EQ(Window().Rows(4).size(), c.shownAfter ? 9u : 2u);
    }
}

TEST_F(KnownBlocksTest, ExportAfterAModeSwitchHoldsThePrinterBytes) {
    ReadFirst(false, 1);
    const Bytes expected = EncodeConfig(Held(), ConfigKind::Client);
    // Either way the export must hold the bytes read before the switch: once with no read since,
    // and once after a category read that leaves file blocks unknown.
    for (bool categoryRead : {false, true}) {
        SCOPED_TRACE(categoryRead ? "a category read since" : "no read since");
        SwitchModesAndBack();
        // Marking the first read done and clearing FailedBlocks turns the next read into a
        // category read, so the export itself must read the remaining blocks.
        if (categoryRead) {
            State().CurrentCategory = 2;
            // The read after the switch would be full; make it a category
            // read to leave blocks of the file unknown.
            State().FirstReadDone.store(true);
            {
                std::lock_guard lock(State().settingsMutex);
                State().Settings.FailedBlocks = 0;
            }
            ReadThread(State(), Window());
        }
        const std::string path = Path(categoryRead ? "a.ccfg" : "b.ccfg");
        ASSERT_TRUE(ExportConfig(State(), Window(), path)) << Window().Messages().size();
        EXPECT_EQ(FileBytes(path), expected);
        EXPECT_TRUE(Window().Messages().empty());
    }
}

TEST_F(KnownBlocksTest, ExportThatCannotReadWritesNoFileAndNamesWhatIsMissing) {
    // With the blocks cleared and no printer to read them from, the export returns false, writes
    // no file and names the missing block in one message.
    ReadFirst(false, 1);
    SwitchModesAndBack();
    RemovePrinters();
    const std::string path = Path("none.ccfg");
    EXPECT_FALSE(ExportConfig(State(), Window(), path));
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_EQ(Window().Messages().size(), 1u);
    const std::string text = Window().Messages()[0];
    EXPECT_NE(text.find("Export Failed"), std::string::npos) << text;
    EXPECT_NE(text.find("SystemConfigBlock"), std::string::npos) << text;
}

TEST_F(KnownBlocksTest, ExportGoesOnPastABlockThePrinterRefusesAndNamesIt) {
    auto& printer = ReadFirst(false, 1);
    const PrinterSettings before = Held();
    SwitchModesAndBack();
    // Only the 0x5002 read is refused. The export still writes the file, with that block as the
    // cleared zeros, and names it in one message.
    printer.AddFault(BlockFault(FaultKind::Refuse, Cmd::ReadBlock, 0x5002));  // SystemConfigBlock
    const std::string path = Path("refused.ccfg");
    ASSERT_TRUE(ExportConfig(State(), Window(), path));
    ASSERT_EQ(Window().Messages().size(), 1u);
    EXPECT_NE(Window().Messages()[0].find("SystemConfigBlock"), std::string::npos);
    PrinterSettings expected = before;
    expected.SystemConfigBlock.fill(0);  // the bytes held: cleared by the switch
    EXPECT_EQ(FileBytes(path), EncodeConfig(expected, ConfigKind::Client));
}

// A good file imported after a mode switch: Write sends the printer's own
// bytes with the file's values laid over them, never the cleared zeros.
TEST_F(KnownBlocksTest, WriteOfAnImportAfterAModeSwitchKeepsThePrinterBytes) {
    auto& printer = ReadFirst(false, 1);
    const PrinterSettings printerBytes = Held();
    // Every block byte of the file values is the printer's byte with its lowest bit flipped, so
    // each file value differs from the printer's.
    PrinterSettings fileValues = printerBytes;
    for (BlockMask b : ConfigBlockOrder(ConfigKind::Client))
        for (auto& byte : BlockImage(fileValues, b)) byte = static_cast<uint8_t>(byte ^ 0x01);
    const std::string path = Path("good.ccfg");
    const Bytes record = EncodeConfig(fileValues, ConfigKind::Client);
    ASSERT_TRUE(WriteConfigFile(path, record));

    SwitchModesAndBack();
    // Imports after the switch, then writes every block rather than only the present ones.
    ASSERT_TRUE(ImportConfig(State(), Window(), path));
    State().WritePresentOnly = false;
    WriteThread(State(), Window());

    // The expected bytes are the printer's bytes with the file applied through the item tables.
    PrinterSettings expected = printerBytes;
    {
        std::lock_guard lock(State().settingsMutex);
        ApplyConfig(expected, record, ConfigKind::Client, State().Items);
    }
    const auto writes = Writes(printer);
    ASSERT_FALSE(writes.empty());
    bool systemConfig = false;
    for (const auto& [code, payload] : writes) {
        SCOPED_TRACE(code);
        // Each payload is compared only with the Block32 layout block that uses this write code.
        for (const BlockInfo& info : BlockTable()) {
            if (info.writeType != code || info.layout != ReplyLayout::Block32) continue;
            auto image = BlockImage(expected, info.bit);
            EXPECT_EQ(payload, Bytes(image.begin(), image.end()));
        }
        // The system config block, code 0x5002, must be among the writes.
        systemConfig = systemConfig || code == 0x5002;
    }
    EXPECT_TRUE(systemConfig);
    // "USB ID" is no value a file sets: the printer keeps its own.
    EXPECT_EQ((*printer.Block(sim::BlockSpace::Setting, 0x5002))[field::SystemConfig::UsbId],
              printerBytes.SystemConfigBlock[field::SystemConfig::UsbId]);
    // A write that completes clears ConfigImported.
    EXPECT_FALSE(State().ConfigImported.load());
}

// A write of an import that does not reach the printer keeps what it did
// not confirm pending; the next Write sends exactly that, with the file's
// values, and then forgets the import.
TEST_F(KnownBlocksTest, FailedWriteOfAnImportKeepsItPending) {
    struct Case {
        const char* name;
        // The fault hits the third block write; with no fault, the printer is removed so that
        // nothing can be written.
        std::optional<FaultKind> fault;  // at the third block write; none: printer gone
    } cases[] = {
        {"no link", std::nullopt}, {"refused", FaultKind::Refuse}, {"lost reply", FaultKind::Drop}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RemovePrinters();
        auto* printer = &ReadFirst(false, 1);
        const PrinterSettings printerBytes = Held();
        PrinterSettings fileValues = printerBytes;
        for (BlockMask b : ConfigBlockOrder(ConfigKind::Client))
            for (auto& byte : BlockImage(fileValues, b)) byte = static_cast<uint8_t>(byte ^ 0x01);
        const std::string path = Path(std::string(c.name) + ".ccfg");
        const Bytes record = EncodeConfig(fileValues, ConfigKind::Client);
        ASSERT_TRUE(WriteConfigFile(path, record));
        ASSERT_TRUE(ImportConfig(State(), Window(), path));
        BlockMask imported;
        {
            std::lock_guard lock(State().settingsMutex);
            imported = State().ImportedBlocks;
        }

        if (c.fault) {
            // skip 2 with times 1 lets the first two block writes through and fails the third.
            FaultRule rule;  // the third block write, whichever block it is
            rule.kind = *c.fault;
            rule.command = Cmd::WriteBlock;
            rule.times = 1;
            rule.skip = 2;
            printer->AddFault(rule);
        } else {
            RemovePrinters();
        }
        State().WritePresentOnly = false;
        WriteThread(State(), Window());
        EXPECT_TRUE(State().ConfigImported.load());
        EXPECT_EQ(Window().ControlText(ctl::ImportedFile), path);
        EXPECT_EQ(Window().Enabled(ctl::WriteAllConfig), true);
        BlockMask pending;
        {
            std::lock_guard lock(State().settingsMutex);
            pending = State().ImportedBlocks;
        }
        const BlockMask blocks = imported & ~(bits::RestartAfterWrite | bits::EscIAfterWrite);
        if (c.fault) {
            // With a fault, the two confirmed blocks have left the pending set and the rest
            // remain.
            EXPECT_NE(pending & blocks, blocks);  // the first two were confirmed
            EXPECT_NE(pending & blocks, 0u);
        } else {
            // With no printer nothing was confirmed, so everything stays pending; a new printer is
            // added for the retry.
            EXPECT_EQ(pending, imported);
            printer = &AddUsbPrinter();
        }

        printer->ClearPackets();
        Window().ClearRecord();
        // The retry must send exactly the pending blocks in kTransferOrder and then forget the
        // import.
        WriteThread(State(), Window());
        EXPECT_FALSE(State().ConfigImported.load());
        std::vector<uint16_t> written;
        for (const auto& [code, payload] : Writes(*printer)) written.push_back(code);
        std::vector<uint16_t> expectedCodes;
        for (BlockMask bit : kTransferOrder)
            if ((pending & blocks & bit) != 0) expectedCodes.push_back(Code(bit));
        EXPECT_EQ(written, expectedCodes);
        PrinterSettings expected = printerBytes;
        {
            std::lock_guard lock(State().settingsMutex);
            ApplyConfig(expected, record, ConfigKind::Client, State().Items);
        }
        // Each rewritten block on the printer must equal the printer's original bytes with the
        // file's values applied.
        for (BlockMask bit : kTransferOrder) {
            if ((pending & blocks & bit) == 0) continue;
            auto image = BlockImage(expected, bit);
            const auto held = printer->Block(sim::BlockSpace::Setting, Code(bit));
            ASSERT_TRUE(held);
            EXPECT_TRUE(std::equal(image.begin(), image.end(), held->begin())) << Code(bit);
        }
    }
}

}  // namespace
}  // namespace prn::test
