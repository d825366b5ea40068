// Value texts, units and choice lists of single parameters.

#include "params/format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "params/item_tables.h"
#include "params/text_ids.h"

namespace prn {
namespace {

using Strings = std::vector<std::string>;

class FormatTest : public ::testing::Test {
  protected:
    // Show formats one label against the fixture's settings s, so each test writes raw bytes into
    // s's blocks first and then reads the text back; the expectations assume any byte a test does
    // not set is zero.
    FormattedValue Show(TextId label) const { return FormatParam(s, label); }
    PrinterSettings s;
};

TEST_F(FormatTest, VersionsAndAddresses) {
    // The six MAC bytes sit at EthernetExtBlock[1..6] and are shown last byte first, in upper-case
    // hex joined by dashes: 0a..5f becomes 5F-4E-3D-2C-1B-0A.
    const uint8_t mac[] = {0x0a, 0x1b, 0x2c, 0x3d, 0x4e, 0x5f};
    std::memcpy(&s.EthernetExtBlock[1], mac, sizeof mac);
    EXPECT_EQ(Show(text::MacAddress).value, "5F-4E-3D-2C-1B-0A");

    const uint8_t sub[] = {1, 2, 3, 4};
    std::memcpy(&s.CounterBlock[12], sub, sizeof sub);
    // SubVersion shows CounterBlock[12..15] in stored order, two digits per group.
    EXPECT_EQ(Show(text::SubVersion).value, "01.02.03.04");
    // FpgaVersion reads bytes 17 to 19 in reverse: 1, 2, 3 show as 03.02.01.
    s.CounterBlock[17] = 1, s.CounterBlock[18] = 2, s.CounterBlock[19] = 3;
    EXPECT_EQ(Show(text::FpgaVersion).value, "03.02.01");
    // Each boot version is four lower-case two-digit hex groups. MainBoot and SubBoot2 put the set
    // byte first and SubBoot1 puts it last; the untouched bytes show as 00.
    s.BootVersionBlock[4] = 0xab, s.BootVersionBlock[12] = 0x12, s.BootVersionBlock[23] = 0xc;
    EXPECT_EQ(Show(text::MainBoot).value, "ab.00.00.00");
    EXPECT_EQ(Show(text::SubBoot2).value, "12.00.00.00");
    EXPECT_EQ(Show(text::SubBoot1).value, "00.00.00.0c");

    // The IP address lies at EthernetBlock[5..8], lowest octet first, and is shown highest first
    // in decimal with ". " between octets: 10, 1, 168, 192 reads 192. 168. 1. 10.
    const uint8_t ip[] = {10, 1, 168, 192};
    std::memcpy(&s.EthernetBlock[5], ip, sizeof ip);
    EXPECT_EQ(Show(text::IpAddress).value, "192. 168. 1. 10");
    // The gateway uses bytes 10 to 13, and byte 13 is shown first.
    s.EthernetBlock[10] = 1, s.EthernetBlock[13] = 255;
    EXPECT_EQ(Show(text::DefaultGateway).value, "255. 0. 0. 1");
    // The subnet mask's first octet is byte 18, so its four bytes start at 15.
    s.EthernetBlock[18] = 255;
    EXPECT_EQ(Show(text::SubnetMask).value, "255. 0. 0. 0");
}

TEST_F(FormatTest, Texts) {
    // An unset model id shows a placeholder. A set one is cut at its first NUL, so the bytes after
    // the embedded zero never appear.
    EXPECT_EQ(Show(text::ModelId).value, "**.***.****");
    s.ModelIdText = std::string("KX-730\0junk", 11);
    EXPECT_EQ(Show(text::ModelId).value, "KX-730");

    // All 16 serial bytes are used with no terminator, so the reading is bounded by the block and
    // not by a NUL.
    std::memcpy(s.PrinterSerialBlock.data(), "0123456789ABCDEF", 16);
    EXPECT_EQ(Show(text::PrinterSerial).value, "0123456789ABCDEF");
    // Head serial bytes are decoded from CP1252: byte 0xE9 becomes the UTF-8 e-acute.
    std::memcpy(s.HeadSerialBlock.data(),
                "H\xe9"
                "AD",
                4);  // CP1252 e-acute
    EXPECT_EQ(Show(text::HeadSerial).value, "H\u00e9AD");

    // MainVersion is the second ';'-separated field of the record: KVX;V1.23.4;build 7; gives
    // V1.23.4.
    const char record[] = "KVX;V1.23.4;build 7;";
    std::memcpy(s.VersionRecord.data(), record, sizeof record - 1);
    EXPECT_EQ(Show(text::MainVersion).value, "V1.23.4");
    // The record is cleared first so no old ';' remains. A second field with no closing ';' yields
    // an empty value, not the V1 that is there.
    s.VersionRecord.fill(0);
    std::memcpy(s.VersionRecord.data(), "KVX;V1", 6);
    EXPECT_EQ(Show(text::MainVersion).value, "");
}

// For some labels a byte with no word shows empty text (Language 3, CardType 6, LcdLight 2,
// BmpResolution 2). Buzzer shows OFF for 5 as well as for non-ON bytes. RibbonType falls back to
// the number itself for 26. IpType tells 0x80 from 0x81 on the whole byte.
TEST_F(FormatTest, WordsAndFallbacks) {
    struct Case {
        TextId label;
        uint8_t* byte;
        uint8_t value;
        const char* text;
    } cases[] = {
        {text::Buzzer, &s.PrinterSetupBlock[1], 1, "ON"},
        {text::Buzzer, &s.PrinterSetupBlock[1], 5, "OFF"},
        {text::FeederCheck, &s.SystemConfigBlock[29], 2, "OFF"},
        {text::LcdLight, &s.SystemConfigBlock[8], 2, ""},
        {text::Language, &s.SystemConfigBlock[2], 2, "English"},
        {text::Language, &s.SystemConfigBlock[2], 3, ""},
        {text::IpType, &s.EthernetBlock[3], 0x80, "Static"},
        {text::IpType, &s.EthernetBlock[3], 0x81, "Dynamic"},
        {text::CardType, &s.CardSetupBlock[2], 5, "Card 3"},
        {text::CardType, &s.CardSetupBlock[2], 6, ""},
        {text::CardFeedMode, &s.CardSetupBlock[22], 1, "Right(Manual)"},
        {text::CardFeedMode, &s.CardSetupBlock[22], 2, "Right(Auto)"},
        {text::EjectFace, &s.CardSetupBlock[26], 1, "Front Up"},
        {text::EjectFace, &s.CardSetupBlock[26], 2, "Back Up"},
        {text::StdCardExit, &s.CardSetupBlock[14], 2, "Right Hrz"},
        {text::ColorBrightness, &s.SystemConfigBlock[14], 2, "Light"},
        {text::FilmType, &s.RibbonFilmBlock[6], 1, "Laser Coating Film"},
        {text::CardReader1State, &s.OptionStatusBlock[0], 2, "Disconnect"},
        {text::ExternalBoxSetting, &s.OptionSetupBlock[5], 1, "Connect"},
        {text::BmpResolution, &s.CapabilityBlock[2], 0, "600x600"},
        {text::BmpResolution, &s.CapabilityBlock[2], 1, "300x600"},
        {text::BmpResolution, &s.CapabilityBlock[2], 2, ""},
        {text::HighSpeed, &s.CapabilityBlock[4], 1, "Yes"},
        {text::RibbonType, &s.RibbonFilmBlock[2], 25, "YMCSK"},
        {text::RibbonType, &s.RibbonFilmBlock[2], 26, "26"},
    };
    // Cases run in order on the same settings, so a later case on the same byte overwrites the
    // earlier value, and every other write stays in place.
    for (const Case& c : cases) {
        *c.byte = c.value;
        EXPECT_EQ(Show(c.label).value, c.text) << c.label << " = " << int(c.value);
    }
    // The unit is kept apart from the value: BmpResolution still gives DPI although the loop left
    // its byte at 2, which has no word.
    EXPECT_EQ(Show(text::BmpResolution).unit, "DPI");
}

TEST_F(FormatTest, NumbersAndUnits) {
    s.PrinterSetupBlock[3] = 0xFD;                                 // -3
    // The shown value ignores the high byte 0x01 of this two-byte field and reads the low byte as
    // signed.
    s.PrinterSetupBlock[6] = 0xFB, s.PrinterSetupBlock[7] = 0x01;  // low byte -5
    // CardCount is a 24-bit little-endian count: 0x123456 is 1193046.
    s.MaintCounterBlock[5] = 0x56, s.MaintCounterBlock[6] = 0x34, s.MaintCounterBlock[7] = 0x12;
    s.MaintCounterBlock[8] = 0x99;                                     // beyond the 24-bit field
    s.MaintCounterBlock[10] = 0xA8, s.MaintCounterBlock[11] = 0x0A;    // 2728
    // Print positions are little-endian int16 values in hundredths of a millimetre: 504 shows as
    // 5.04, and 0xFE07 (-505) as -5.05. FilmVtcPrintPos stays in dots, so 0xFFF6 shows as -10.
    s.PrintPositionBlock[2] = 0xF8, s.PrintPositionBlock[3] = 0x01;    // 504
    s.PrintPositionBlock[6] = 0x07, s.PrintPositionBlock[7] = 0xFE;    // -505
    s.PrintPositionBlock[18] = 0xF6, s.PrintPositionBlock[19] = 0xFF;  // -10
    // Timeouts is an unsigned 32-bit field at bytes 15 to 18: 0x800000F0 shows as 2147483888, not
    // as a negative number.
    s.EthernetExtBlock[15] = 240, s.EthernetExtBlock[18] = 0x80;       // beyond 2^31
    s.CleanInfoBlock[16] = 13;
    // The rows left at zero check the unit alone. LcdContrast and CleanCounts carry no unit.
    struct Case {
        TextId label;
        const char* value;
        const char* unit;
    } cases[] = {
        {text::DelayPowerDown, "-3", "min"},   {text::SleepMode, "-5", "min"},
        {text::CardCount, "1193046", "pic"},   {text::AverageResistance, "2728", "\u03a9"},
        {text::CardHrzPrintPos, "5.04", "mm"}, {text::FilmHrzPrintPos, "-5.05", "mm"},
        {text::FilmVtcPrintPos, "-10", "dot"}, {text::Timeouts, "2147483888", "sec"},
        {text::LcdContrast, "0", ""},          {text::CleanCounts, "13", ""},
        {text::RibbonNearEnd, "0", "%"},       {text::DecurlFront, "0", "sec"},
        {text::FirstTransferWait, "0", "min"},
    };
    for (const Case& c : cases) {
        FormattedValue v = Show(c.label);
        EXPECT_EQ(v.value, c.value) << c.label;
        EXPECT_EQ(v.unit, c.unit) << c.label;
    }
}

TEST_F(FormatTest, ChoiceListsInTheOrderOffered) {
    // Choice lists keep their offered order, which is neither alphabetical nor by stored byte:
    // EjectFace lists Back Up (2) before Front Up (1).
    EXPECT_EQ(ChoicesFor(s, text::EjectFace), (Strings{"Auto", "Back Up", "Front Up"}));
    EXPECT_EQ(ChoicesFor(s, text::CardFeedMode),
              (Strings{"Card cassette", "Right(Auto)", "Right(Manual)"}));
    EXPECT_EQ(ChoicesFor(s, text::Buzzer), (Strings{"OFF", "ON"}));
    EXPECT_EQ(ChoicesFor(s, text::IpType), (Strings{"Dynamic", "Static"}));
    EXPECT_EQ(ChoicesFor(s, text::CardReader1Setting), (Strings{"Disconnect", "Connect"}));
    EXPECT_EQ(ChoicesFor(s, text::ColorBrightness), (Strings{"Dark", "Middle", "Light", "User"}));
    EXPECT_EQ(ChoicesFor(s, text::HeaterSpeed),
              (Strings{"20", "25", "30", "35", "40", "45", "50"}));
    // Only the size and the last entry of PrinterId's list are checked.
    EXPECT_EQ(ChoicesFor(s, text::PrinterId).size(), 16u);
    EXPECT_EQ(ChoicesFor(s, text::PrinterId).back(), "15");
    // BmpResolution choices use '*', while its shown value uses 'x'.
    EXPECT_EQ(ChoicesFor(s, text::BmpResolution), (Strings{"600*600", "300*600"}));
    // CardCount's list offers 0 and the count currently held in the block. LcdContrast gets no
    // list at all.
    s.MaintCounterBlock[5] = 42;
    EXPECT_EQ(ChoicesFor(s, text::CardCount), (Strings{"0", "42"}));
    EXPECT_TRUE(ChoicesFor(s, text::LcdContrast).empty());
}

TEST_F(FormatTest, EveryListedParameterHasAValue) {
    // Fills the texts that are empty in default settings. The record closes its second field with
    // ';' so that MainVersion gets 1.0.
    std::memcpy(s.PrinterSerialBlock.data(), "PS1", 3);
    std::memcpy(s.HeadSerialBlock.data(), "HS1", 3);
    std::memcpy(s.VersionRecord.data(), "a;1.0;b", 7);
    // Both modes are checked on USB. Every listed item except the skipped labels must give
    // non-empty text from blocks the test leaves unset.
    for (bool server : {false, true}) {
        const ItemTables tables = BuildItemTables(server, PortKind::Usb);
        for (const ItemTable& table : tables.slots) {
            for (const ParamItem& item : table.Items()) {
                // The card type table and the clean records have rows of their own.
                if (item.label == text::TableCardType || item.label == text::HeaterSpeed ||
                    item.label == text::HeaterTempOffset || item.label == text::RecordPrintCounts)
                    continue;
                EXPECT_NE(Show(item.label).value, "") << item.label;
            }
        }
    }
}

}  // namespace
}  // namespace prn
