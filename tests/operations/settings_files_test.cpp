// Settings files from the window's side: import with its messages and apply
// rules, export, and the two write scopes of a pending import.

#include "operations/settings_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "operations/control_ids.h"
#include "operations/settings_workers.h"
#include "tests/operations/operations_world.h"

namespace prn::test {
namespace {

// Expected message when a file opens but is rejected: below, a client-mode file under a
// server-mode name and a one-byte file.
const std::string kInvalid = "PrnSetup|Please import correctd config file.|none|ok";

// Adds a temporary folder to OperationsWorld, plus helpers that read a file back and write a
// config file that differs from the held settings.
class SettingsFilesTest : public OperationsWorld {
  protected:
    // Builds a path inside the fixture's temporary folder; the file does not have to exist, so
    // missing files and folders can be named too.
    std::string Path(const std::string& name) { return files_.File(name); }
    // Reads the whole file in binary mode; if the path cannot be opened, the two stream iterators
    // are already equal and the result is empty.
    Bytes FileBytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Writes a file whose blocks differ from the held ones in every byte and
    // returns its settings; ReadFirst comes before.
    PrinterSettings DifferingFile(const std::string& path) {
        // Starts from a copy of the held settings so that blocks the loop does not touch keep
        // their read values.
        PrinterSettings other;
        {
            // The copy is taken under settingsMutex, as every access to State().Settings in these
            // tests is.
            std::lock_guard lock(State().settingsMutex);
            other = State().Settings;
        }
        // Only the client-mode blocks are walked, in the order the client config uses.
        for (BlockMask b : ConfigBlockOrder(ConfigKind::Client)) {
            auto img = BlockImage(other, b);
            // XOR with 0x01 flips the lowest bit, so each byte it is applied to ends up different
            // from its old value, whatever that value was.
            for (auto& byte : img) byte = static_cast<uint8_t>(byte ^ 0x01);
        }
        // Saved as a client file, so this helper suits only fixtures whose first read was in
        // client mode.
        EXPECT_TRUE(WriteConfigFile(path, EncodeConfig(other, ConfigKind::Client)));
        return other;
    }
    TempDir files_;
};

// The exported file must equal, byte for byte, the client encoding of what the state holds after
// the export.
TEST_F(SettingsFilesTest, ExportWritesTheHeldBlocksOfTheMode) {
    ReadFirst(false, 1);
    const std::string path = Path("card.ccfg");
    ASSERT_TRUE(ExportConfig(State(), Window(), path));
    Bytes expected;
    {
        std::lock_guard lock(State().settingsMutex);
        // The expected bytes are encoded from the state itself, so the test does not depend on
        // what the simulated printer returned.
        expected = EncodeConfig(State().Settings, ConfigKind::Client);
    }
    EXPECT_EQ(FileBytes(path), expected);
    EXPECT_TRUE(Window().Messages().empty());
    // The suggested name is the queue name plus the client extension.
    EXPECT_EQ(SuggestedConfigName(State()), std::string(kQueue) + ".ccfg");
}

TEST_F(SettingsFilesTest, ExportThatCannotWriteSaysSoAndKeepsNothingHalfWritten) {
    ReadFirst(true, 1);
    // The folder in the path does not exist, so the file cannot be created. This server-mode
    // export uses the .scfg extension.
    EXPECT_FALSE(ExportConfig(State(), Window(), Path("missing-folder/x.scfg")));
    EXPECT_EQ(Window().Messages(), std::vector<std::string>{"PrnSetup|Export Failed|none|ok"});
}

// After an import, the file's blocks replace the held ones and both write scopes become available,
// but the USB ID field keeps its old value.
TEST_F(SettingsFilesTest, ImportAppliesTheFileButTheUsbId) {
    ReadFirst(false, 1);
    const std::string path = Path("other.ccfg");
    const PrinterSettings other = DifferingFile(path);
    ASSERT_TRUE(ImportConfig(State(), Window(), path));
    // ConfigImported is the flag that the write worker later checks and clears.
    EXPECT_TRUE(State().ConfigImported.load());
    EXPECT_EQ(Window().Enabled(ctl::WritePresentConfig), true);
    EXPECT_EQ(Window().Enabled(ctl::WriteAllConfig), true);
    // The imported file's path is shown, and the description text is emptied.
    EXPECT_EQ(Window().ControlText(ctl::ImportedFile), path);
    EXPECT_EQ(Window().ControlText(ctl::Description), "");
    // Category 1's list is refilled from the imported values.
    EXPECT_FALSE(Window().Rows(1).empty());
    std::lock_guard lock(State().settingsMutex);
    EXPECT_EQ(State().Settings.CardTypeBlock, other.CardTypeBlock);
    // "USB ID" is not taken although the file carries its block.
    EXPECT_NE(State().Settings.SystemConfigBlock[field::SystemConfig::UsbId],
              other.SystemConfigBlock[field::SystemConfig::UsbId]);
}

TEST_F(SettingsFilesTest, WriteAllSendsExactlyTheImportedBlocks) {
    auto& printer = ReadFirst(false, 1);
    const std::string path = Path("other.ccfg");
    const PrinterSettings other = DifferingFile(path);
    ASSERT_TRUE(ImportConfig(State(), Window(), path));
    BlockMask imported;
    {
        std::lock_guard lock(State().settingsMutex);
        // ImportedBlocks is the bit mask of blocks the file carried; it is read under the mutex
        // like Settings.
        imported = State().ImportedBlocks;
    }

    // false selects the Write All scope instead of writing only the category on screen.
    State().WritePresentOnly = false;
    WriteThread(State(), Window());
    // The written blocks, in the transfer order, are exactly the imported ones.
    const std::pair<BlockMask, uint16_t> order[] = {
        {bits::PrinterSetupBlock, 0x5000},  {bits::VerticalShiftBlock, 0x5001},
        {bits::SystemConfigBlock, 0x5002},  {bits::CounterBlock, 0x4900},
        {bits::BootVersionBlock, 0x4902},   {bits::RibbonFilmBlock, 0x5200},
        {bits::CardSetupBlock, 0x4300},     {bits::ImageBlock, 0x4700},
        {bits::CardTypeBlock, 0x4800},      {bits::MaintCounterBlock, 0x4D01},
        {bits::PrintPositionBlock, 0x4D02}, {bits::EthernetBlock, 0x4500},
        {bits::EthernetExtBlock, 0x4501},   {bits::OptionSetupBlock, 0x4D04}};
    // Filters the fixed transfer order through the imported mask, so both which blocks are sent
    // and their order are checked.
    std::vector<Bytes> expected;
    for (const auto& [bit, code] : order)
        if (imported & bit) expected.push_back(pkt::WriteBlockHeader(code));
    std::vector<Bytes> writes;
    // Keeps only the packet heads that begin with 0x1C 0x77, the first bytes the expected write
    // headers are compared on, so reads and mode switches drop out.
    for (const Bytes& head : Heads(Commands(printer)))
        if (head.size() >= 2 && head[0] == 0x1C && head[1] == 0x77) writes.push_back(head);
    EXPECT_EQ(writes, expected);
    EXPECT_FALSE(State().ConfigImported.load());  // a write forgets the import
    // The simulated printer's stored card-type block must now hold the imported bytes.
    auto card = *printer.Block(sim::BlockSpace::Setting, 0x4800);
    EXPECT_TRUE(std::equal(card.begin(), card.end(), other.CardTypeBlock.begin()));
}

// Each rejected path leaves settings and the import flag untouched. Only files that open but fail
// to decode produce a message.
TEST_F(SettingsFilesTest, FilesThatAreNotValidOrCannotBeOpened) {
    ReadFirst(true, 1);
    PrinterSettings held;
    {
        std::lock_guard lock(State().settingsMutex);
        held = State().Settings;
    }
    const std::string client = Path("wrong.scfg");
    // A client encoding saved under a server name while the state is in server mode, so the kind
    // check rejects it.
    ASSERT_TRUE(WriteConfigFile(client, EncodeConfig(held, ConfigKind::Client)));
    const std::string shortFile = Path("short.scfg");
    // A one-byte file, which is too short to hold a config.
    std::ofstream(shortFile) << "S";
    const std::string folder = Path("folder.scfg");
    // A directory with a config file's name: it cannot be opened as a file, so it fails silently.
    std::filesystem::create_directory(folder);
    struct Case {
        std::string path;
        bool message;
    } cases[] = {{client, true},
                 {shortFile, true},
                 {folder, false},
                 {Path("gone.scfg"), false},
                 {"", false}};
    for (const auto& c : cases) {
        // Clears the window's record so each case's messages are counted on their own.
        Window().ClearRecord();
        EXPECT_FALSE(ImportConfig(State(), Window(), c.path)) << c.path;
        EXPECT_FALSE(State().ConfigImported.load());
        EXPECT_EQ(Window().Messages(),
                  c.message ? std::vector<std::string>{kInvalid} : std::vector<std::string>{})
            << c.path;
        std::lock_guard lock(State().settingsMutex);
        // The attempted path is recorded even when the import fails, including the empty path.
        EXPECT_EQ(State().ImportedFileText, c.path);
        // The held block is unchanged, so a failed import applies nothing.
        EXPECT_EQ(State().Settings.PrinterSetupBlock, held.PrinterSetupBlock);
    }
}

}  // namespace
}  // namespace prn::test
