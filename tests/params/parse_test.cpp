// Reading edited texts back into the setting blocks.

#include "params/parse.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "params/format.h"
#include "params/param_fields.h"
#include "platform/codepage.h"

namespace prn {
namespace {

using Strings = std::vector<std::string>;
constexpr ParseStatus Ok = ParseStatus::Ok, Range = ParseStatus::OutOfRange,
                      Invalid = ParseStatus::InvalidInput;

class ParseTest : public ::testing::Test {
  protected:
    // Builds an item from the label alone, with zero description and mask, so only the label and
    // the edit kind steer ParseParam; Typed is the default kind.
    ParseStatus Parse(TextId label, std::string_view text, EditKind kind = EditKind::Typed) {
        return ParseParam(s, ParamItem{label, 0, kind, 0}, text);
    }
    PrinterSettings s;
};

struct IntCase {
    TextId label;
    const char* text;
    ParseStatus status;
    int64_t stored;  // read back at the field's width when accepted
};

// A refused value must leave the field untouched. Values are range-checked as read, before being
// cut to the field's width, so 99999999999 for Timeouts reads as the int32 maximum and is refused
// instead of wrapping into range.
TEST_F(ParseTest, IntegersAreRangeCheckedBeforeNarrowing) {
    // 0x and 0 are both accepted as 0, while 08 is refused. DelayPowerDown accepts 0 and 5 to 120
    // but refuses 4. CardCount stops at 16777215, the 24-bit maximum.
    const IntCase cases[] = {
        {text::LcdContrast, "0x10", Ok, 16},
        {text::LcdContrast, "010", Ok, 8},
        {text::LcdContrast, "7 mm", Ok, 7},
        // Text without a number, or a number whose reading stops at a digit,
        // would store what the user never typed.
        {text::LcdContrast, "abc", Range, 0},
        {text::LcdContrast, "", Range, 0},
        {text::LcdContrast, "-", Range, 0},
        {text::LcdContrast, "08", Range, 0},
        {text::LcdContrast, "0x", Ok, 0},
        {text::LcdContrast, "0", Ok, 0},
        {text::LcdContrast, "-1", Range, 0},
        {text::LcdContrast, "256", Range, 0},
        {text::DelayPowerDown, "0", Ok, 0},
        {text::DelayPowerDown, "5", Ok, 5},
        {text::DelayPowerDown, "120", Ok, 120},
        {text::DelayPowerDown, "4", Range, 0},
        {text::DelayPowerDown, "121", Range, 0},
        {text::SleepMode, "0", Ok, 0},
        {text::SleepMode, "4", Range, 0},
        {text::SleepMode, "121", Range, 0},
        {text::YellowShiftHrzFront, "-127", Ok, -127},
        {text::YellowShiftHrzFront, "127", Ok, 127},
        {text::YellowShiftHrzFront, "-128", Range, 0},
        {text::YellowShiftHrzFront, "128", Range, 0},
        {text::BlackShiftHrzBack, "-128", Range, 0},
        {text::BlackBalance, "33", Range, 0},
        {text::BlackBalance, "-33", Range, 0},
        {text::BlackBalance, "-32", Ok, -32},
        {text::DensityK, "32", Ok, 32},
        {text::YellowBalance, "64", Ok, 64},
        {text::YellowBalance, "65", Range, 0},
        {text::AverageResistance, "2728", Ok, 2728},
        {text::AverageResistance, "3472", Ok, 3472},
        {text::AverageResistance, "2727", Range, 0},
        {text::AverageResistance, "3473", Range, 0},
        {text::CardCount, "0", Ok, 0},
        {text::CardCount, "-5", Range, 0},
        {text::CardCount, "16777215", Ok, 16777215},
        {text::CardCount, "16777216", Range, 0},
        {text::FilmVtcPrintPos, "-10", Ok, -10},
        {text::FilmVtcPrintPos, "11", Range, 0},
        {text::CyanShiftVtcBack, "10", Ok, 10},
        {text::CyanShiftVtcBack, "-11", Range, 0},
        {text::PrinterId, "15", Ok, 15},
        {text::PrinterId, "16", Range, 0},
        {text::Timeouts, "240", Ok, 240},
        {text::Timeouts, "241", Range, 0},
        {text::Timeouts, "99999999999", Range, 0},
        {text::FirstTransferWait, "60", Ok, 60},
        {text::FirstTransferWait, "61", Range, 0},
        {text::RibbonNearEnd, "100", Ok, 100},
        {text::FilmNearEnd, "101", Range, 0},
        {text::DecurlBack, "5", Ok, 5},
        {text::DecurlFront, "6", Range, 0},
        {text::CardRotatePos, "-10", Ok, -10},
        {text::CardRotatePos, "-11", Range, 0},
    };
    for (const IntCase& c : cases) {
        // Cases share s, so each one starts from a saved copy that is restored at the end.
        PrinterSettings before = s;
        const ParamField* f = FindParamField(c.label);
        ASSERT_NE(f, nullptr) << c.label;
        // Start from a value the case does not produce, so a store shows.
        WriteField(BlockImage(s, f->block), f->offset, f->stored, 3);
        EXPECT_EQ(Parse(c.label, c.text), c.status) << c.label << " \"" << c.text << '"';
        const int64_t got = ReadField(BlockImage(s, f->block), f->offset, f->stored);
        if (c.status == Ok)
            EXPECT_EQ(got, c.stored) << c.label << " \"" << c.text << '"';
        else
            EXPECT_EQ(got, 3) << c.label << " \"" << c.text << "\" changed the field";
        s = before;
    }
}

// Filling with 0xEE shows that each write stays within its own field's bytes.
TEST_F(ParseTest, FieldsKeepTheirWidth) {
    s.PrinterSetupBlock.fill(0xEE);
    // SleepMode writes two bytes, clearing the high one, and byte 8 stays 0xEE.
    ASSERT_EQ(Parse(text::SleepMode, "120"), Ok);
    EXPECT_EQ(s.PrinterSetupBlock[6], 120);
    EXPECT_EQ(s.PrinterSetupBlock[7], 0);  // two bytes
    EXPECT_EQ(s.PrinterSetupBlock[8], 0xEE);
    ASSERT_EQ(Parse(text::DelayPowerDown, "5"), Ok);
    EXPECT_EQ(s.PrinterSetupBlock[3], 5);
    EXPECT_EQ(s.PrinterSetupBlock[4], 0xEE);  // one byte

    s.MaintCounterBlock.fill(0xEE);
    // CardCount writes the three bytes 5 to 7.
    ASSERT_EQ(Parse(text::CardCount, "0"), Ok);
    EXPECT_EQ(s.MaintCounterBlock[5], 0);
    EXPECT_EQ(s.MaintCounterBlock[6], 0);
    EXPECT_EQ(s.MaintCounterBlock[7], 0);
    EXPECT_EQ(s.MaintCounterBlock[8], 0xEE);

    s.EthernetExtBlock.fill(0xEE);
    // Timeouts writes the four bytes 15 to 18.
    ASSERT_EQ(Parse(text::Timeouts, "240"), Ok);
    EXPECT_EQ(GetU32(s.EthernetExtBlock, 15), 240u);
    EXPECT_EQ(s.EthernetExtBlock[19], 0xEE);

    // A signed value is stored as its two's-complement byte and reads back through GetI8.
    s.ImageBlock.fill(0);
    ASSERT_EQ(Parse(text::DensityK, "-3"), Ok);
    EXPECT_EQ(GetI8(s.ImageBlock, 14), -3);
    ASSERT_EQ(Parse(text::BlackBalance, "4"), Ok);  // the same field
    EXPECT_EQ(GetI8(s.ImageBlock, 14), 4);
}

// Millimetres are multiplied by 100 and truncated toward zero. 5.05 and 0.29 are not exact in
// binary, so they store 504 and 28. The range is checked on the value as read: 5.001 is refused
// where 5 passes, although both give 500 hundredths.
TEST_F(ParseTest, MillimetresAreTruncatedHundredths) {
    struct Case {
        TextId label;
        const char* text;
        ParseStatus status;
        int16_t stored;
    } cases[] = {
        {text::CardHrzPrintPos, "5.05", Ok, 504},   {text::CardHrzPrintPos, "-5.05", Ok, -504},
        {text::CardHrzPrintPos, "5.06", Range, 0},  {text::CardHrzPrintPos, "0.29", Ok, 28},
        {text::CardHrzPrintPos, "5.04", Ok, 504},   {text::FilmHrzPrintPos, "-5", Ok, -500},
        {text::FilmHrzPrintPos, "-5.01", Range, 0}, {text::FilmHrzPosSet, "5", Ok, 500},
        {text::FilmHrzPosSet, "5.001", Range, 0},   {text::FilmHrzPosSet, "1e0", Ok, 100},
        {text::FilmHrzPosSet, "abc", Range, 0},     {text::FilmHrzPosSet, "nan", Range, 0},
        {text::FilmHrzPosSet, "", Range, 0},        {text::FilmHrzPosSet, ".5", Ok, 50},
        {text::FilmHrzPosSet, "inf", Range, 0},
    };
    for (const auto& c : cases) {
        const ParamField* f = FindParamField(c.label);
        // 0x7777 marks the field, so a refused case can be seen to leave it alone.
        SetU16(s.PrintPositionBlock, f->offset, 0x7777);
        EXPECT_EQ(Parse(c.label, c.text), c.status) << c.text;
        EXPECT_EQ(GetI16(s.PrintPositionBlock, f->offset), c.status == Ok ? c.stored : 0x7777)
            << c.text;
    }
    // Shown afterwards as 5.04.
    SetU16(s.PrintPositionBlock, 2, 504);
    EXPECT_EQ(FormatParam(s, text::CardHrzPrintPos).value, "5.04");
}

// Chosen items return Ok even with no match. The text must equal a choice exactly, in case and
// spacing; an unmatched text, or any text for a shown-only label, leaves the byte as it was.
// Dynamic stores 0 for IpType.
TEST_F(ParseTest, ChosenTextsMatchExactly) {
    struct Case {
        TextId label;
        const char* text;
        uint8_t* byte;
        uint8_t stored;
    } cases[] = {
        {text::Buzzer, "ON", &s.PrinterSetupBlock[1], 1},
        {text::Buzzer, "OFF", &s.PrinterSetupBlock[1], 0},
        {text::Buzzer, "on", &s.PrinterSetupBlock[1], 0x55},  // no match: unchanged
        {text::Buzzer, "ON ", &s.PrinterSetupBlock[1], 0x55},
        {text::CardFeedMode, "Right(Auto)", &s.CardSetupBlock[22], 2},
        {text::CardFeedMode, "Right(Manual)", &s.CardSetupBlock[22], 1},
        {text::EjectFace, "Back Up", &s.CardSetupBlock[26], 2},
        {text::EjectFace, "Front Up", &s.CardSetupBlock[26], 1},
        {text::IpType, "Static", &s.EthernetBlock[3], 0x80},
        {text::IpType, "Dynamic", &s.EthernetBlock[3], 0},
        {text::CardType, "PET-G", &s.CardSetupBlock[2], 2},
        {text::ColorBrightness, "User", &s.SystemConfigBlock[14], 3},
        {text::PrintMode, "Quality", &s.SystemConfigBlock[31], 1},
        {text::UsbId, "ON", &s.SystemConfigBlock[23], 1},
        {text::IcRw2Setting, "Connect", &s.OptionSetupBlock[4], 1},
        {text::Language, "English", &s.SystemConfigBlock[2], 2},
        {text::BmpResolution, "300x600", &s.CapabilityBlock[2], 0x55},  // shown only
        {text::RibbonType, "YMCK", &s.RibbonFilmBlock[2], 0x55},        // shown only
    };
    for (const auto& c : cases) {
        *c.byte = 0x55;
        EXPECT_EQ(Parse(c.label, c.text, EditKind::Chosen), Ok) << c.text;
        EXPECT_EQ(*c.byte, c.stored) << c.label << " \"" << c.text << '"';
    }
}

// Each of four dot-separated groups is read with an automatic base, so 010 is 8 and 0x0A is 10.
// Spaces after dots are skipped, and text after the fourth group is ignored. 09, a group over 255,
// a negative group, a missing group and empty text all give nullopt.
TEST(ParseIpText, Cases) {
    using Ip = std::array<uint8_t, 4>;
    struct Case {
        const char* text;
        std::optional<Ip> ip;
    } cases[] = {
        {"192.168.1.10", Ip{192, 168, 1, 10}},
        {"192. 168. 1. 10", Ip{192, 168, 1, 10}},
        {"192.168.1.10.7", Ip{192, 168, 1, 10}},
        {"192.168.001.010", Ip{192, 168, 1, 8}},
        {"0x0A.0.0.0", Ip{10, 0, 0, 0}},
        {"0x0A...", std::nullopt},  // empty groups hold no number
        {"192.168.1.09", std::nullopt},
        {"192.168.1.x", std::nullopt},
        {"192.168.1", std::nullopt},
        {"256.1.1.1", std::nullopt},
        {"-1.0.0.0", std::nullopt},
        {"1.2.3.256", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseIpText(c.text), c.ip) << c.text;
}

// Six dash-separated hexadecimal groups of at most two digits each. Reading stops after the sixth
// group's digits, so 5EXTRA gives 5E. A first group G1 reads as 1, and the e-acute as 0. Colons,
// empty groups, three-digit groups and a final group of 00 give nullopt.
TEST(ParseMacText, Cases) {
    using Mac = std::array<uint8_t, 6>;
    struct Case {
        const char* text;
        std::optional<Mac> mac;
    } cases[] = {
        {"00-1a-2b-3c-4d-5e", Mac{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E}},
        {"5F-4E-3D-2C-1B-0A", Mac{0x5F, 0x4E, 0x3D, 0x2C, 0x1B, 0x0A}},
        {"0-1-2-3-4-5EXTRA", Mac{0, 1, 2, 3, 4, 0x5E}},
        {"G1-1-2-3-4-5", Mac{1, 1, 2, 3, 4, 5}},
        {"00-1A-2B-3C-4D-00", std::nullopt},
        {"001-1A-2B-3C-4D-5E", std::nullopt},
        {"00:1A:2B:3C:4D:5E", std::nullopt},
        {"00--2B-3C-4D-5E", std::nullopt},
        {"00-1A-2B-3C-4D-", std::nullopt},
        {"\u00e9-1-2-3-4-5", Mac{0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseMacText(c.text), c.mac) << c.text;
}

TEST_F(ParseTest, AddressesStoreFirstOctetHighest) {
    ASSERT_EQ(Parse(text::IpAddress, "192.168.1.10"), Ok);
    // The first octet goes to the highest byte, 8, mirroring how the address is shown.
    EXPECT_EQ(s.EthernetBlock[8], 192);
    EXPECT_EQ(s.EthernetBlock[7], 168);
    EXPECT_EQ(s.EthernetBlock[6], 1);
    EXPECT_EQ(s.EthernetBlock[5], 10);
    ASSERT_EQ(Parse(text::SubnetMask, "255.255.0.0"), Ok);
    EXPECT_EQ(s.EthernetBlock[18], 255);
    EXPECT_EQ(s.EthernetBlock[15], 0);
    // Three groups count as invalid input, not as out of range.
    EXPECT_EQ(Parse(text::DefaultGateway, "1.2.3"), Invalid);

    // The MAC address is parsed only from an editable item.
    EXPECT_EQ(Parse(text::MacAddress, "garbage", EditKind::ReadOnly), Ok);
    EXPECT_EQ(Parse(text::MacAddress, "garbage"), Invalid);
    ASSERT_EQ(Parse(text::MacAddress, "00-1a-2b-3c-4d-5e"), Ok);
    // The MAC is stored last group first: group 1 at byte 6, group 6 at byte 1.
    EXPECT_EQ(s.EthernetExtBlock[6], 0x00);
    EXPECT_EQ(s.EthernetExtBlock[1], 0x5E);
}

// Store puts raw bytes into a zeroed block. Stored returns the whole block, NULs included, so the
// padding is compared too.
class HeadSerialTest : public ParseTest {
  protected:
    void Store(const char* serial) {
        s.HeadSerialBlock.fill(0);
        std::memcpy(s.HeadSerialBlock.data(), serial, std::strlen(serial));
    }
    std::string Stored() const {
        return std::string(reinterpret_cast<const char*>(s.HeadSerialBlock.data()),
                           s.HeadSerialBlock.size());
    }
};

// The 18-byte block takes at most 17 characters plus a terminating NUL. An over-long text is
// refused, and the old bytes and the edit flag are kept.
TEST_F(HeadSerialTest, LengthLimit) {
    EXPECT_EQ(Parse(text::HeadSerial, "ABCDEFGHIJKLMNOPQ"), Ok);  // 17
    EXPECT_EQ(Stored(), std::string("ABCDEFGHIJKLMNOPQ\0", 18));
    EXPECT_TRUE(s.HeadSerialEdited);
    Store("OLD");
    s.HeadSerialEdited = false;
    EXPECT_EQ(Parse(text::HeadSerial, "ABCDEFGHIJKLMNOPQR"), Range);  // 18
    EXPECT_EQ(Stored(), std::string("OLD", 3) + std::string(15, '\0'));
    EXPECT_FALSE(s.HeadSerialEdited);
    // Characters, not bytes, count: 17 e-acutes are 34 UTF-8 bytes, 17 in CP1252.
    std::string accents;
    for (int i = 0; i < 17; ++i) accents += "\u00e9";
    EXPECT_EQ(Parse(text::HeadSerial, accents), Ok);
    EXPECT_EQ(Stored(), std::string(17, '\xe9') + '\0');
}

// The whole block is cleared before writing, so no tail of ABCDEF remains.
TEST_F(HeadSerialTest, ShorterTextLeavesNothingOfTheOld) {
    Store("ABCDEF");
    ASSERT_EQ(Parse(text::HeadSerial, "AB"), Ok);
    EXPECT_EQ(Stored(), std::string("AB") + std::string(16, '\0'));
    EXPECT_TRUE(s.HeadSerialEdited);
}

// A text equal to the stored one after conversion to CP1252 writes nothing and clears
// HeadSerialEdited.
TEST_F(HeadSerialTest, UnchangedTextClearsTheEditFlag) {
    Store(
        "H\xe9"
        "AD-1");
    s.HeadSerialEdited = true;
    const auto before = s.HeadSerialBlock;
    ASSERT_EQ(Parse(text::HeadSerial, "H\u00e9AD-1"), Ok);
    EXPECT_FALSE(s.HeadSerialEdited);
    EXPECT_EQ(s.HeadSerialBlock, before);
}

// A character the code page cannot hold is stored as '?'.
TEST_F(HeadSerialTest, UnmappableCharactersBecomeTheDefaultCharacter) {
    ASSERT_EQ(Parse(text::HeadSerial, "A\u4e2dB"), Ok);
    EXPECT_EQ(Stored().substr(0, 4), std::string("A?B\0", 4));
}

TEST_F(HeadSerialTest, DoubleByteFormLongerThanTheFieldIsRefused) {
    // Skipped when iconv lacks CP936. The code page is chosen through PRNSETUP_CODEPAGE, which is
    // saved here and restored at the end.
    if (!IsKnownCodePage("CP936")) GTEST_SKIP() << "iconv has no CP936";
    const char* old = std::getenv("PRNSETUP_CODEPAGE");
    std::string saved = old ? old : "";
    setenv("PRNSETUP_CODEPAGE", "CP936", 1);
    std::string nine;  // 9 characters, 18 bytes in CP936
    for (int i = 0; i < 9; ++i) nine += "\u4e2d";
    Store("OLD");
    // 18 bytes exceed the 17 the block allows, so the text is refused and OLD stays.
    EXPECT_EQ(Parse(text::HeadSerial, nine), Range);
    EXPECT_EQ(Stored().substr(0, 4), std::string("OLD\0", 4));
    // Each of these characters is three UTF-8 bytes, so 24 bytes are eight characters, or 16 bytes
    // in CP936, which fit. The value then reads back through CP936 unchanged.
    EXPECT_EQ(Parse(text::HeadSerial, nine.substr(0, 8 * 3)), Ok);  // 16 bytes fit
    EXPECT_EQ(FormatParam(s, text::HeadSerial).value, nine.substr(0, 8 * 3));
    if (old)
        setenv("PRNSETUP_CODEPAGE", saved.c_str(), 1);
    else
        unsetenv("PRNSETUP_CODEPAGE");
}

// Both messages quote the label they are given.
TEST(ParseMessages, NameTheLabel) {
    EXPECT_EQ(OutOfRangeMessage("LCD Contrast"),
              "Param \"LCD Contrast\" out of the range. Input again please!");
    EXPECT_EQ(InvalidInputMessage("IP Address"),
              "Param \"IP Address\" : invalid input value or wrong format. Input again please!");
}

// ParseList over the rows of a category.
class ParseListTest : public ::testing::Test {
  protected:
    // Runs ParseList over the table of the given category, passing the cells as one span in row
    // order.
    ListParse Run(bool server, TextId category, const Strings& cells) {
        return ParseList(s, catalogue, Table(server, category), category,
                         std::span<const std::string>(cells));
    }
    // Finds the category's index by id and returns the table that index maps to; an absent id
    // throws, which fails the test.
    const ItemTable& Table(bool server, TextId category) {
        const ItemTables& t = server ? serverTables : clientTables;
        for (size_t i = 0; i < t.categoryCount; ++i) {
            if (t.categoryIds[i] == category) return *t.TableFor(i);
        }
        throw std::runtime_error("no category");
    }
    const TextCatalogue catalogue;
    const ItemTables clientTables = BuildItemTables(false, PortKind::Usb);
    const ItemTables serverTables = BuildItemTables(true, PortKind::Usb);
    // Settings start with every block marked known, as after a full read, so no row is skipped
    // unless a test clears bits.
    PrinterSettings s = ReadFromPrinter();

    static PrinterSettings ReadFromPrinter() {
        PrinterSettings read;
        read.KnownBlocks = ~BlockMask{0};
        return read;
    }
};

// In client mode the printer setup rows store, in order, into PrinterSetupBlock 1, 3 and 6, into
// SystemConfigBlock 2, 5 and 8, and last into a 16-bit OptionSetupBlock field at 8. The 0x20 cell
// is read as hexadecimal.
TEST_F(ParseListTest, WalksTheRowsInOrder) {
    auto r =
        Run(false, text::PrinterSetup, {"ON", "5", "10", "English", "0x20", "ON", "OFF", "60"});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(s.PrinterSetupBlock[1], 1);
    EXPECT_EQ(s.PrinterSetupBlock[3], 5);
    EXPECT_EQ(s.PrinterSetupBlock[6], 10);
    EXPECT_EQ(s.SystemConfigBlock[2], 2);
    EXPECT_EQ(s.SystemConfigBlock[5], 0x20);
    EXPECT_EQ(s.SystemConfigBlock[8], 1);
    EXPECT_EQ(GetU16(s.OptionSetupBlock, 8), 60);
}

// A block not read from the printer shows empty cells; they are skipped,
// never read back as values.
TEST_F(ParseListTest, RowsOfUnknownBlocksAreSkipped) {
    // Clearing the SystemConfigBlock bit leaves its four rows empty; their cells are skipped and
    // the 0x77 bytes stay.
    s.KnownBlocks = ~bits::SystemConfigBlock;
    s.SystemConfigBlock.fill(0x77);
    auto r = Run(false, text::PrinterSetup, {"ON", "5", "10", "", "", "", "", "60"});
    EXPECT_TRUE(r.ok) << r.message;
    EXPECT_EQ(s.PrinterSetupBlock[3], 5);
    EXPECT_EQ(GetU16(s.OptionSetupBlock, 8), 60);
    for (uint8_t byte : s.SystemConfigBlock) EXPECT_EQ(byte, 0x77);
}

// Delay 4 is out of range. The Buzzer row before it is stored, the rows after it are not read, and
// the message names the failing label.
TEST_F(ParseListTest, FirstFailureStopsTheWalk) {
    s.SystemConfigBlock[5] = 99;
    auto r =
        Run(false, text::PrinterSetup, {"ON", "4", "10", "English", "0x20", "ON", "OFF", "60"});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Param \"Delay Power Down\" out of the range. Input again please!");
    EXPECT_EQ(s.PrinterSetupBlock[1], 1);  // before: stored
    EXPECT_EQ(s.PrinterSetupBlock[6], 0);  // after: not read
    EXPECT_EQ(s.SystemConfigBlock[5], 99);
}

// An unmatched chosen text such as on leaves Buzzer at 7 and the walk goes on; the empty cells in
// this list are accepted too.
TEST_F(ParseListTest, UnknownChosenTextDoesNotStopTheWalk) {
    s.PrinterSetupBlock[1] = 7;
    auto r = Run(false, text::PrinterSetup, {"on", "5", "0", "", "9", "", "", "0"});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(s.PrinterSetupBlock[1], 7);
    EXPECT_EQ(s.SystemConfigBlock[5], 9);
}

TEST_F(ParseListTest, HiddenItemsShiftTheRows) {
    // Printer setup without the system configuration block: Buzzer, Delay,
    // Sleep, First Transfer Wait.
    s.FailedBlocks = bits::SystemConfigBlock;
    // A block that failed to read hides its rows entirely, unlike an unknown block, so four cells
    // fill the remaining rows in order.
    auto r = Run(false, text::PrinterSetup, {"ON", "6", "7", "8"});
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(s.PrinterSetupBlock[3], 6);
    EXPECT_EQ(s.PrinterSetupBlock[6], 7);
    EXPECT_EQ(GetU16(s.OptionSetupBlock, 8), 8);
}

// The gateway cell has only three groups. The rows before it are already stored, as byte 8 holding
// 10 shows.
TEST_F(ParseListTest, InvalidAddressNamesTheLabel) {
    auto r =
        Run(false, text::InterfaceSetup,
            {"1", "Static", "10.0.0.1", "10.0.0", "255.0.0.0", "00-11-22-33-44-55", "5", "ON"});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(
        r.message,
        "Param \"Default Gateway\" : invalid input value or wrong format. Input again please!");
    EXPECT_EQ(s.EthernetBlock[8], 10);
}

// A value refused on range fails even when it equals what the printer already holds.
TEST_F(ParseListTest, StoredValuesOutsideTheRangeFailUnchanged) {
    s.PrinterSetupBlock[3] = 3;  // a power-down delay of 3 as the printer holds it
    Strings cells = {"OFF", "3", "0", "Chinese", "0", "OFF", "OFF", "0"};
    EXPECT_FALSE(Run(false, text::PrinterSetup, cells).ok);
}

// No cells, or fewer cells than rows, fail with an empty message; only a parse failure names a
// label.
TEST_F(ParseListTest, MissingRowsFailSilently) {
    EXPECT_EQ(
        ParseList(s, catalogue, Table(false, text::PrinterSetup), text::PrinterSetup, std::nullopt)
            .message,
        "");
    EXPECT_FALSE(
        ParseList(s, catalogue, Table(false, text::PrinterSetup), text::PrinterSetup, std::nullopt)
            .ok);
    auto r = Run(false, text::PrinterSetup, {"ON", "5"});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "");
    // The clean records store nothing, so an empty list parses.
    EXPECT_TRUE(Run(true, text::CleanRecord, {}).ok);
}

// Each card type row takes three cells: the type name (always PVC here), the speed, and the
// temperature.
Strings CardRows(const std::vector<std::pair<std::string, std::string>>& entries) {
    Strings cells;
    for (const auto& [speed, temp] : entries) {
        cells.push_back("PVC");
        cells.push_back(speed);
        cells.push_back(temp);
    }
    return cells;
}

// Each row owns four bytes at four times its index, with the speed at +2 and a signed temperature
// offset at +3. The stored offset is the typed temperature less 202: 182 gives -20, 212 gives 10,
// and 200 gives -2. The speed keeps only its low byte, so 300 becomes 44.
TEST_F(ParseListTest, CardTypeRows) {
    auto r = Run(false, text::CardTypeConfig,
                 CardRows({{"20", "202"},
                           {"25", "202"},
                           {"30", "202"},
                           {"35", "182"},
                           {"40", "212"},
                           {"300", "200"}}));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(s.CardTypeBlock[4 * 3 + 2], 35);
    EXPECT_EQ(GetI8(s.CardTypeBlock, 4 * 3 + 3), -20);
    EXPECT_EQ(GetI8(s.CardTypeBlock, 4 * 4 + 3), 10);
    EXPECT_EQ(s.CardTypeBlock[4 * 5 + 2], 300 & 0xFF);  // no range check
    EXPECT_EQ(GetI8(s.CardTypeBlock, 4 * 5 + 3), -2);
    EXPECT_EQ(s.CardTypeBlock[1], 0);   // the card type is not parsed
    EXPECT_EQ(s.CardTypeBlock[2], 20);  // the fixed entries are parsed too

    s.CardTypeBlock.fill(0);
    // 213 is refused (offset 11, where 212 passed). The row before it keeps its speed, and the
    // next row is not reached.
    r = Run(false, text::CardTypeConfig,
            CardRows({{"20", "202"},
                      {"25", "202"},
                      {"30", "202"},
                      {"35", "213"},
                      {"40", "212"},
                      {"45", "200"}}));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message,
              "Param \"Heater Temperature Offset\" out of the range. Input again please!");
    EXPECT_EQ(s.CardTypeBlock[4 * 3 + 2], 35);  // stored before the failure
    EXPECT_EQ(s.CardTypeBlock[4 * 4 + 2], 0);   // not reached

    // A fixed entry holding a temperature outside the range fails as well.
    r = Run(false, text::CardTypeConfig,
            CardRows({{"20", "181"},
                      {"25", "202"},
                      {"30", "202"},
                      {"35", "202"},
                      {"40", "212"},
                      {"45", "200"}}));
    EXPECT_FALSE(r.ok);
}

// Seventeen cells are refused with no message, and no row is stored.
TEST_F(ParseListTest, CardTypeRowsNeedAllEighteen) {
    Strings cells = CardRows(
        {{"20", "202"}, {"25", "202"}, {"30", "202"}, {"35", "182"}, {"40", "212"}, {"45", "200"}});
    cells.pop_back();
    auto r = Run(false, text::CardTypeConfig, cells);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(s.CardTypeBlock[2], 0);
}

}  // namespace
}  // namespace prn
