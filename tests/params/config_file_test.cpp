/*
 * Checks the settings file record: EncodeConfig lays out a kind byte, a 16-byte signature, a fixed
 * list of block images for each kind and 512 zero bytes; ValidConfig checks length, kind and
 * signature; ApplyConfig copies only the parameters the item tables allow into held settings and
 * reports which blocks it took. ReadConfigFile and WriteConfigFile move records to and from disk,
 * and a failed write must leave the existing file as it was.
 */
#include "params/config_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/bytes.h"
#include "tests/support/temp_dir.h"

namespace prn {
namespace {

using test::Bytes;
using test::SameBytes;

// Every block image filled with its own pattern: byte i of the block with
// bit b holds (b's index * 16 + i).
PrinterSettings Patterned() {
    // The index starts at 1 for the first table entry and rises by one per block, with the sum
    // truncated to 8 bits.
    PrinterSettings s;
    int index = 1;
    for (const auto& b : BlockTable()) {
        auto img = BlockImage(s, b.bit);
        for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<uint8_t>(index * 16 + i);
        ++index;
    }
    return s;
}

Bytes Image(const PrinterSettings& s, BlockMask bit) {
    auto img = BlockImage(s, bit);
    return Bytes(img.begin(), img.end());
}

// The signature text padded with zeros to 16 bytes, the size of the field after the kind byte.
Bytes Signature() {
    Bytes b = test::Text("TALVIK Q730");
    b.resize(16, 0);
    return b;
}

TEST(ConfigRecord, ClientRecordIsByteExact) {
    const PrinterSettings s = Patterned();
    // Kind byte, signature, seven block images in this fixed order, then 512 zero bytes: 1 + 16 +
    // 224 + 512 = 753.
    const Bytes expected = test::Cat({{0x43},
                                      Signature(),
                                      Image(s, bits::SystemConfigBlock),
                                      Image(s, bits::PrinterSetupBlock),
                                      Image(s, bits::ImageBlock),
                                      Image(s, bits::RibbonFilmBlock),
                                      Image(s, bits::CardSetupBlock),
                                      Image(s, bits::CardTypeBlock),
                                      Image(s, bits::OptionSetupBlock),
                                      test::Repeat(0, 512)});
    ASSERT_EQ(expected.size(), 753u);
    EXPECT_TRUE(SameBytes(EncodeConfig(s, ConfigKind::Client), expected));
}

TEST(ConfigRecord, ServerRecordIsByteExact) {
    const PrinterSettings s = Patterned();
    // The server record has its own kind byte and only six blocks, in another order: 1 + 16 + 192
    // + 512 = 721.
    const Bytes expected = test::Cat({{0x53},
                                      Signature(),
                                      Image(s, bits::PrintPositionBlock),
                                      Image(s, bits::VerticalShiftBlock),
                                      Image(s, bits::PrinterSetupBlock),
                                      Image(s, bits::ImageBlock),
                                      Image(s, bits::SystemConfigBlock),
                                      Image(s, bits::OptionSetupBlock),
                                      test::Repeat(0, 512)});
    ASSERT_EQ(expected.size(), 721u);
    EXPECT_TRUE(SameBytes(EncodeConfig(s, ConfigKind::Server), expected));
}

TEST(ConfigRecord, Validity) {
    const PrinterSettings s = Patterned();
    const Bytes client = EncodeConfig(s, ConfigKind::Client);
    const Bytes server = EncodeConfig(s, ConfigKind::Server);
    // Both helpers take the record by value and return a changed copy, so each case starts from
    // the untouched encoding.
    auto with = [](Bytes b, size_t at, uint8_t v) {
        b[at] = v;
        return b;
    };
    auto resized = [](Bytes b, size_t n) {
        b.resize(n, 0);
        return b;
    };
    // The signature text fills bytes 1 to 11; byte 12, its first padding zero, is checked while
    // bytes 13 to 16 are ignored. The length must match the kind exactly, and the kind byte must
    // match the requested kind.
    struct Case {
        const char* name;
        Bytes bytes;
        ConfigKind kind;
        bool valid;
    } cases[] = {
        {"client", client, ConfigKind::Client, true},
        {"server", server, ConfigKind::Server, true},
        {"client file in server mode", client, ConfigKind::Server, false},
        {"server file in client mode", server, ConfigKind::Client, false},
        {"bytes 13 to 16 set", with(with(client, 13, 'x'), 16, 'y'), ConfigKind::Client, true},
        {"byte 12 set", with(client, 12, '!'), ConfigKind::Client, false},
        {"other kind byte", with(client, 0, 0x53), ConfigKind::Client, false},
        {"other signature", with(client, 3, 'l'), ConfigKind::Client, false},
        {"short signature", with(client, 11, 0), ConfigKind::Client, false},
        {"one byte short", resized(client, 752), ConfigKind::Client, false},
        {"one byte long", resized(client, 754), ConfigKind::Client, false},
        {"empty", Bytes{}, ConfigKind::Server, false},
    };
    for (const auto& c : cases) EXPECT_EQ(ValidConfig(c.bytes, c.kind), c.valid) << c.name;
}

TEST(ConfigApply, ClientFileTakesOnlyEditableItemsOfTheListedCategories) {
    // Built with false here and true in the server test, matching the record kind; these tables
    // decide which bytes ApplyConfig may take.
    const ItemTables tables = BuildItemTables(false, PortKind::Usb);
    PrinterSettings file = Patterned();
    const Bytes record = EncodeConfig(file, ConfigKind::Client);
    PrinterSettings held;  // all zero
    // The held settings start all zero, so any byte still zero afterwards was not taken from the
    // file.
    const BlockMask imported = ApplyConfig(held, record, ConfigKind::Client, tables);

    // The returned mask names the imported blocks; PrintPosition is not in a client record at all.
    EXPECT_TRUE(imported & bits::CardTypeBlock);
    EXPECT_TRUE(imported & bits::PrinterSetupBlock);
    EXPECT_TRUE(imported & bits::RibbonFilmBlock);
    EXPECT_FALSE(imported & bits::PrintPositionBlock);
    // The whole card-type block.
    EXPECT_EQ(Image(held, bits::CardTypeBlock), Image(file, bits::CardTypeBlock));
    // "Ribbon Type" is read-only: its slot keeps the held value; "Film Type" is taken.
    EXPECT_EQ(held.RibbonFilmBlock[field::RibbonFilm::RibbonType], 0);
    // Other bytes of the ribbon/film block are copied from the file.
    EXPECT_EQ(held.RibbonFilmBlock[4], file.RibbonFilmBlock[4]);
    EXPECT_EQ(held.RibbonFilmBlock[7], file.RibbonFilmBlock[7]);
    // "USB ID" stays although the file carries the whole system block.
    EXPECT_EQ(held.SystemConfigBlock[field::SystemConfig::UsbId], 0);
    // Buzzer's slot is taken whole (bytes 0-1).
    EXPECT_EQ(held.PrinterSetupBlock[0], file.PrinterSetupBlock[0]);
    EXPECT_EQ(held.PrinterSetupBlock[1], file.PrinterSetupBlock[1]);
    // Bytes no parameter owns stay as held.
    EXPECT_EQ(held.PrinterSetupBlock[30], 0);
}

TEST(ConfigApply, ServerFileTakesPrintPositionsShiftsAndOptions) {
    const ItemTables tables = BuildItemTables(true, PortKind::Usb);
    PrinterSettings file = Patterned();
    const Bytes record = EncodeConfig(file, ConfigKind::Server);
    PrinterSettings held;
    const BlockMask imported = ApplyConfig(held, record, ConfigKind::Server, tables);
    // The server import covers print positions, vertical shifts and options, but not the card-type
    // block, which the server record does not carry.
    EXPECT_TRUE(imported & bits::PrintPositionBlock);
    EXPECT_TRUE(imported & bits::VerticalShiftBlock);
    EXPECT_TRUE(imported & bits::OptionSetupBlock);
    EXPECT_FALSE(imported & bits::CardTypeBlock);
    for (size_t i = 2; i <= 9; ++i)
        EXPECT_EQ(held.VerticalShiftBlock[i], file.VerticalShiftBlock[i]) << i;
    // Vertical-shift bytes 2 to 9 were taken, while byte 0 keeps the held zero.
    EXPECT_EQ(held.VerticalShiftBlock[0], 0);
    EXPECT_EQ(held.PrintPositionBlock[16], file.PrintPositionBlock[16]);
    EXPECT_EQ(held.PrintPositionBlock[12], 0);  // "1st Ribbon Print Position Offset" is not shown
    // The card-type block stays all zero.
    EXPECT_EQ(held.CardTypeBlock, Block32{});
}

TEST(ConfigApply, ImportThenExportGivesTheSameBytesForTheTakenParameters) {
    const ItemTables tables = BuildItemTables(false, PortKind::Usb);
    const Bytes record = EncodeConfig(Patterned(), ConfigKind::Client);
    PrinterSettings held;
    ApplyConfig(held, record, ConfigKind::Client, tables);
    const Bytes exported = EncodeConfig(held, ConfigKind::Client);
    // The card-type block is taken whole.
    const size_t cardType = *ConfigBlockOffset(ConfigKind::Client, bits::CardTypeBlock);
    // The card-type block was copied whole, so its 32 bytes come back unchanged in the new record.
    EXPECT_TRUE(SameBytes({exported.data() + cardType, 32}, {record.data() + cardType, 32}));
    // The near-end levels of the ribbon/film block.
    const size_t ribbon = *ConfigBlockOffset(ConfigKind::Client, bits::RibbonFilmBlock);
    // Bytes 8 to 15 of the ribbon/film block match; bytes owned by read-only items are not
    // compared.
    EXPECT_TRUE(SameBytes({exported.data() + ribbon + 8, 8}, {record.data() + ribbon + 8, 8}));
    // The re-export still has the right kind byte, signature and length.
    EXPECT_TRUE(ValidConfig(exported, ConfigKind::Client));
}

class ConfigFiles : public ::testing::Test {
  protected:
    // A temporary directory for each test, into which the test writes the files it reads.
    test::TempDir dir_;
};

TEST_F(ConfigFiles, ReadResults) {
    const Bytes good = EncodeConfig(Patterned(), ConfigKind::Server);
    // A valid server record, 100 bytes that fail the length check, a directory in place of a file,
    // a missing file and an empty path cover each read result.
    const std::string goodPath = dir_.Write("a.scfg", std::string(good.begin(), good.end()));
    const std::string shortPath = dir_.Write("b.scfg", std::string(100, 'S'));
    const std::string folder = dir_.File("folder.scfg");
    std::filesystem::create_directory(folder);
    Bytes record;
    EXPECT_EQ(ReadConfigFile(goodPath, ConfigKind::Server, record), ConfigReadResult::Valid);
    EXPECT_EQ(record, good);
    // Read as a client record the server bytes are Invalid, and the output vector is emptied
    // rather than left holding the earlier good record.
    EXPECT_EQ(ReadConfigFile(goodPath, ConfigKind::Client, record), ConfigReadResult::Invalid);
    EXPECT_TRUE(record.empty());
    EXPECT_EQ(ReadConfigFile(shortPath, ConfigKind::Server, record), ConfigReadResult::Invalid);
    // A directory cannot be opened as a file, so it reports CannotOpen, the same as a missing
    // path.
    EXPECT_EQ(ReadConfigFile(folder, ConfigKind::Server, record), ConfigReadResult::CannotOpen);
    EXPECT_EQ(ReadConfigFile(dir_.File("missing.scfg"), ConfigKind::Server, record),
              ConfigReadResult::CannotOpen);
    EXPECT_EQ(ReadConfigFile("", ConfigKind::Server, record), ConfigReadResult::CannotOpen);
}

TEST_F(ConfigFiles, WriteReplacesTheFileWhole) {
    const std::string path = dir_.Write("x.ccfg", "old contents");
    const Bytes record = EncodeConfig(Patterned(), ConfigKind::Client);
    // The old contents are replaced whole, so reading the file back gives exactly the record.
    ASSERT_TRUE(WriteConfigFile(path, record));
    Bytes back;
    EXPECT_EQ(ReadConfigFile(path, ConfigKind::Client, back), ConfigReadResult::Valid);
    EXPECT_EQ(back, record);
    // A file in a folder that does not exist cannot be created, so the write reports false.
    EXPECT_FALSE(WriteConfigFile(dir_.File("no-such-folder/y.ccfg"), record));
}

TEST_F(ConfigFiles, FailedWriteLeavesTheExistingFileIntact) {
    const std::string path = dir_.Write("keep.ccfg", "the user's previous file");
    const Bytes record = EncodeConfig(Patterned(), ConfigKind::Client);
    // A child whose file size limit stops the write part-way, as a full disk would.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Files are limited to 100 bytes, well under the 753-byte client record, so the write
        // fails part-way; with SIGXFSZ ignored the write gets an error instead of the process
        // being killed. Exit code 3 reports the failure and 0 success.
        rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ::_exit(WriteConfigFile(path, record) ? 0 : 3);
    }
    int status = 0;
    // The child must have exited normally with 3, so a crash does not pass as a failed write.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 3) << "the write must report the failure";
    std::ifstream in(path);
    std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The original contents are still there after the failed write.
    EXPECT_EQ(contents, "the user's previous file");
    size_t files = 0;
    // Exactly one directory entry means the write left no extra file beside the original.
    for (const auto& e : std::filesystem::directory_iterator(dir_.Path())) {
        (void)e;
        ++files;
    }
    EXPECT_EQ(files, 1u) << "no temporary file may be left behind";
}

}  // namespace
}  // namespace prn
