// The simulator's command table: what it recognises in the bytes a client
// sends, checked against packets written out by hand.

#include "sim/commands.h"

#include <gtest/gtest.h>

#include "sim_test_util.h"

namespace prn::sim {
namespace {

using test::H;

// One row of the decode table: a packet as hex text, the command and code it must decode to, how
// many bytes it consumes (length), its payload size, and whether its checksum or tag matched
// (intact).
struct DecodeCase {
    const char* name;
    std::string bytes;
    Cmd cmd;
    uint32_t code;
    std::size_t length;
    std::size_t payload;
    bool intact;
};

// gtest prints a parameter with this in failure messages, so a failing row shows only its name
// instead of a dump of its fields.
void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeComplete : public ::testing::TestWithParam<DecodeCase> {};

// The table is the only test that checks the fields of a Complete result; the tests below check
// only the status.
TEST_P(DecodeComplete, RecognisesCommand) {
    const DecodeCase& c = GetParam();
    // A trailing byte of the next command must not change the result.
    const test::Bytes bytes = test::Cat(H(c.bytes), {0x1D});
    // length must count the packet alone although one more byte follows. For example,
    // ReadItemOneByte is 3 bytes of a 4-byte buffer and must report 3.
    const Decoded d = DecodeCommand(bytes);
    ASSERT_EQ(d.status, DecodeStatus::Complete);
    EXPECT_EQ(d.command.cmd, c.cmd);
    EXPECT_EQ(d.command.code, c.code);
    EXPECT_EQ(d.length, c.length);
    EXPECT_EQ(d.command.payload.size(), c.payload);
    EXPECT_EQ(d.command.intact, c.intact);
}

// 32 payload bytes for WriteBlock. The header's length byte 0x20 is 32, so that row expects 8 + 32
// = 40 bytes.
const std::string k32 =
    "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13 14 15 16 17 18 19 1A 1B 1C 1D 1E "
    "1F";
// The 28-byte payload of the customer-chars row. With the 3-byte head and 2-byte sum, it gives a
// length of 33.
const std::string k28 =
    "01 02 48 45 4C 4C 4F 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
// 1D + 57 + 74 + 01 + 02 + "HELLO" = 0x25F
const std::string kCharsSum = "5F 02";

// Each generated test is named after its row, for example
// Table/DecodeComplete.WriteItemWordBadSum. WriteItemWord's sum is 1D+57+01+12+34 = 0xBB, sent as
// BB 00. Sending BC 00 instead still decodes as Complete with intact false. The service codes join
// the two bytes, so 01 30 gives 0x130. ModeSelect's code is its last byte. EscI's code is its
// first two bytes, 0x1B49. FirmwareHeaderWrongTag differs from FirmwareHeader in one tag byte and
// decodes with code 0 and intact false.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodeComplete,
    ::testing::Values(
        DecodeCase{"ReadBlock", "1C 72 50 00 00 00 00 00", Cmd::ReadBlock, 0x5000, 8, 0, true},
        DecodeCase{"ReadBlockModelId", "1C 72 81 00 00 00 00 00", Cmd::ReadBlock, 0x8100, 8, 0,
                   true},
        DecodeCase{"WriteBlock", "1C 77 50 01 20 00 00 00 " + k32, Cmd::WriteBlock, 0x5001, 40, 32,
                   true},
        DecodeCase{"WriteBlockEds", "1C 77 81 00 01 00 00 00 01", Cmd::WriteBlock, 0x8100, 9, 1,
                   true},
        DecodeCase{"ReadStatusBlock", "1C 41 4F 00 00 00 00 00", Cmd::ReadStatusBlock, 0x4F00, 8, 0,
                   true},
        DecodeCase{"RfidGetStatus",
                   "1C AA 81 00 10 00 00 00 52 46 49 44 20 47 65 74 20 53 74 61 74 75 73 00",
                   Cmd::Rfid, 0x8100, 24, 16, true},
        DecodeCase{"ReadItemOneByte", "1D 52 82", Cmd::ReadItem, 0x82, 3, 0, true},
        DecodeCase{"ReadItemTwoByte", "1D 52 09 05", Cmd::ReadItem, 0x0905, 4, 0, true},
        DecodeCase{"WriteItemWord", "1D 57 01 12 34 BB 00", Cmd::WriteItem, 0x01, 7, 2, true},
        DecodeCase{"WriteItemWordBadSum", "1D 57 01 12 34 BC 00", Cmd::WriteItem, 0x01, 7, 2,
                   false},
        DecodeCase{"WriteItemHeadSerial",
                   "1D 57 06 11 00 4B 48 2D 31 00 00 00 00 00 00 00 00 00 00 00 00 00",
                   Cmd::WriteItem, 0x06, 22, 17, true},
        // 1D + 57 + 0D + "123456" = 0x1B6
        DecodeCase{"WriteItemPassword", "1D 57 0D 31 32 33 34 35 36 B6 01", Cmd::WriteItem, 0x0D,
                   11, 6, true},
        DecodeCase{"WriteItemCustomerChars", "1D 57 74 " + k28 + " " + kCharsSum, Cmd::WriteItem,
                   0x74, 33, 28, true},
        DecodeCase{"ReadRecordVersion", "1D 03 07 01", Cmd::ReadRecord, 0x0701, 4, 0, true},
        DecodeCase{"ReadRecordOther", "1D 03 05", Cmd::ReadRecord, 0x05, 3, 0, true},
        DecodeCase{"ModeSelect0", "1D 1A 1B 1C 1D 4D 4F 44 45 00", Cmd::ModeSelect, 0, 10, 0, true},
        DecodeCase{"ModeSelect2", "1D 1A 1B 1C 1D 4D 4F 44 45 02", Cmd::ModeSelect, 2, 10, 0, true},
        DecodeCase{"Restart", "1D 01 30", Cmd::ServiceCommand, 0x130, 3, 0, true},
        DecodeCase{"Restore", "1D 02 40", Cmd::ServiceCommand, 0x240, 3, 0, true},
        DecodeCase{"EscI", "1B 49 00 00 08 00 00 00 00 00 00 00 00 00 00 00", Cmd::EscI, 0x1B49, 16,
                   0, true},
        // 1000-byte image: length field 1016 = F8 03 00 00
        DecodeCase{"FirmwareHeader",
                   "1C 77 46 00 F8 03 00 00 46 57 55 50 00 00 00 00 00 00 00 00 00 00 00 00",
                   Cmd::Firmware, 1000, 24, 0, true},
        DecodeCase{"FirmwareHeaderWrongTag",
                   "1C 77 46 00 F8 03 00 00 46 57 55 51 00 00 00 00 00 00 00 00 00 00 00 00",
                   Cmd::Firmware, 0, 24, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A packet cut short by any amount must report NeedMore rather than Invalid or Complete. Otherwise
// a reader gathering a stream would give up on a command that is still arriving.
TEST(DecodeCommand, EveryProperPrefixNeedsMore) {
    const std::string packets[] = {
        "1C 77 50 01 20 00 00 00 " + k32,
        "1D 57 0D 31 32 33 34 35 36 B6 01",
        "1D 1A 1B 1C 1D 4D 4F 44 45 01",
        "1D 57 06 11 00 4B 48 2D 31 00 00 00 00 00 00 00 00 00 00 00 00 00",
        "1C 77 46 00 F8 03 00 00 46 57 55 50 00 00 00 00 00 00 00 00 00 00 00 00",
        "1D 52 09 02",
    };
    for (const std::string& text : packets) {
        const test::Bytes whole = H(text);
        // n runs from 1 to size − 1, so the empty buffer and the whole packet are both left out.
        for (std::size_t n = 1; n < whole.size(); ++n) {
            // first(n) views the first n bytes of whole without copying.
            EXPECT_EQ(DecodeCommand(std::span(whole).first(n)).status, DecodeStatus::NeedMore)
                << text << " cut at " << n;
        }
    }
}

// Each entry breaks one rule: a first byte that starts no command, an unknown opcode or item type,
// a length field the command does not allow, a wrong magic text, or mode 3. Some are shorter than
// a full packet, such as the five bytes of the EscI entry, yet they must be Invalid and not
// NeedMore.
TEST(DecodeCommand, RejectsWhatIsNoCommand) {
    const char* packets[] = {
        "45",                             // a reply, not a command
        "1C 73 50 00 00 00 00 00",        // unknown block command
        "1C 72 50 00 01 00 00 00",        // ReadBlock with a length
        "1C 77 50 00 21 00 00 00",        // WriteBlock of 33 bytes
        "1D 57 07 00 00",                 // unknown WriteItem type
        "1D 1A 1B 1C 1D 4D 4F 44 46 00",  // "MODF"
        "1D 1A 1B 1C 1D 4D 4F 44 45 03",  // mode 3
        "1D 02 41",                       // unknown service command
        "1B 49 00 00 09",                 // EscI with another length
        "1C AA 80 00 08 00 00 00",        // RFID text of another length
    };
    for (const char* text : packets)
        EXPECT_EQ(DecodeCommand(H(text)).status, DecodeStatus::Invalid) << text;
}

// CmdFromName must undo CmdName for each listed command. Its result tests false for an unknown
// spelling such as "readblock".
TEST(CmdName, RoundTrips) {
    for (Cmd c : {Cmd::ReadBlock, Cmd::WriteBlock, Cmd::ReadStatusBlock, Cmd::Rfid, Cmd::Firmware,
                  Cmd::ReadItem, Cmd::WriteItem, Cmd::ReadRecord, Cmd::ModeSelect,
                  Cmd::ServiceCommand, Cmd::EscI})
        EXPECT_EQ(CmdFromName(CmdName(c)), c);
    EXPECT_FALSE(CmdFromName("readblock"));
}

}  // namespace
}  // namespace prn::sim
