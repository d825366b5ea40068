/*
 * Holds the single static table of simple printer parameters and the lookups over it. Each entry,
 * built by one of the constexpr helpers below, records the setting block and byte offset of a
 * value, the width used to show it and the width used to store it, its unit, and the parse rule
 * with its range or word list. FindParamField finds an entry by label, and ReadField and
 * WriteField move a value between a block image and an int64_t at the entry's widths. A value
 * shown from an entry is therefore parsed back with that same entry.
 */
#include "params/param_fields.h"

#include <algorithm>

namespace prn {
namespace {

namespace of = field;
using W = FieldWidth;
using Rule = FieldRule;

// Word tables pair each offered text with the byte the printer stores. A parse matches the cell
// text against these strings exactly, case included, so any other spelling leaves the byte as it
// was.
constexpr ChoiceWord kOffOn[] = {{"OFF", 0}, {"ON", 1}};
constexpr ChoiceWord kConnect[] = {{"Disconnect", 0}, {"Connect", 1}};
constexpr ChoiceWord kNoYes[] = {{"No", 0}, {"Yes", 1}};
constexpr ChoiceWord kLanguage[] = {{"Chinese", 0}, {"Japanese", 1}, {"English", 2}};
constexpr ChoiceWord kFilmType[] = {{"Film", 0}, {"Laser Coating Film", 1}};
// Shared by the standard and the error card exit fields, so both offer the same three words.
constexpr ChoiceWord kCardExit[] = {{"Left", 0}, {"Right", 1}, {"Right Hrz", 2}};
constexpr ChoiceWord kFrontBack[] = {{"Front", 0}, {"Back", 1}};
// Offered in this order although Front Up is 1 and Back Up 2.
constexpr ChoiceWord kEjectFace[] = {{"Auto", 0}, {"Back Up", 2}, {"Front Up", 1}};
// Offered in this order although the manual right slot is 1 and the automatic one 2.
constexpr ChoiceWord kFeedMode[] = {{"Card cassette", 0}, {"Right(Auto)", 2}, {"Right(Manual)", 1}};
constexpr ChoiceWord kThickness[] = {{"THICK", 0}, {"THIN", 1}};
constexpr ChoiceWord kBrightness[] = {{"Dark", 0}, {"Middle", 1}, {"Light", 2}, {"User", 3}};
// The Static value is taken from the Ethernet field constants rather than written as a literal.
constexpr ChoiceWord kIpType[] = {{"Dynamic", 0}, {"Static", of::Ethernet::kStatic}};
constexpr ChoiceWord kPrintMode[] = {{"Performance", 0}, {"Quality", 1}};
constexpr ChoiceWord kBmpResolution[] = {{"600x600", 0}, {"300x600", 1}};

// An integer field shown and stored at the same width; a parse accepts min to max inclusive.
// LcdContrast, for example, uses 0 to 255 at U8, which is the whole byte.
constexpr ParamField Int(TextId label, BlockMask block, size_t offset, W width, const char* unit,
                         int64_t min, int64_t max) {
    return {label, block, offset, width, width, unit, Rule::Integer, min, max};
}
// A display-only number. Rule::None makes a parse return Ok without writing, so the range stays 0
// and is never checked.
constexpr ParamField Shown(TextId label, BlockMask block, size_t offset, W width,
                           const char* unit) {
    return {label, block, offset, width, width, unit, Rule::None};
}
// A chosen value always occupies one byte, read unsigned. min and max stay 0 because a Choice
// parse only matches words; text that matches no word leaves the byte unchanged.
constexpr ParamField Choice(TextId label, BlockMask block, size_t offset,
                            std::span<const ChoiceWord> words, int fallback = -1) {
    return {label, block, offset, W::U8, W::U8, "", Rule::Choice, 0, 0, false, words, fallback};
}
// Shows a byte through a word list, with an optional unit such as DPI, but carries Rule::None, so
// a parse never writes it. The table uses it for reported option states and capabilities.
constexpr ParamField ShownWords(TextId label, BlockMask block, size_t offset,
                                std::span<const ChoiceWord> words, int fallback = -1,
                                const char* unit = "") {
    return {label, block, offset, W::U8, W::U8, unit, Rule::None, 0, 0, false, words, fallback};
}
// A signed 16-bit position in hundredths of a millimetre with a symmetric range. Passing 505 gives
// min -505 and max 505, so a parse accepts -5.05 to 5.05 mm.
constexpr ParamField Millimetre(TextId label, size_t offset, int64_t hundredths) {
    return {label,     bits::PrintPositionBlock, offset,           W::I16,
            W::I16,    unit::Millimetres,        Rule::Millimetre, -hundredths,
            hundredths};
}
// 0 switches the timer off; otherwise 5 to 120 minutes.
constexpr ParamField PowerTimer(TextId label, size_t offset, W stored) {
    // The display reads one signed byte, while a parse writes the stored width, U8 or U16; 0 and 5
    // to 120 all fit in a signed byte. zeroToo lets 0 pass although it is below min, so 3 is
    // refused but 0 is stored.
    return {label,         bits::PrinterSetupBlock, offset, W::I8, stored,
            unit::Minutes, Rule::Integer,           5,      120,   true};
}

using namespace text;
// Short names for the blocks used most often in the table below.
constexpr BlockMask kSetup = bits::PrinterSetupBlock, kSystem = bits::SystemConfigBlock,
                    kCard = bits::CardSetupBlock, kImage = bits::ImageBlock,
                    kVtc = bits::VerticalShiftBlock, kPos = bits::PrintPositionBlock;

// FindParamField returns the first entry with a given label, so a label repeated here would only
// ever reach its first entry. Labels absent from the table get nullptr and are handled by
// ParseParam's own cases.
constexpr ParamField kFields[] = {
    // Printer info and head info.
    Int(CardCount, bits::MaintCounterBlock, of::MaintCounter::CardCount, W::U24, unit::Pieces, 0,
        0xFFFFFF),
    Shown(TotalCount, bits::CounterBlock, of::Counter::TotalCount, W::U24, unit::Pieces),
    Shown(PrintCount, bits::CounterBlock, of::Counter::PrintCount, W::U24, unit::Pieces),
    Shown(RibbonRemainder, bits::OptionStatusBlock, of::OptionStatus::RibbonRemainder, W::U8,
          unit::Percent),
    Shown(FilmRemainder, bits::OptionStatusBlock, of::OptionStatus::FilmRemainder, W::U8,
          unit::Percent),
    Int(AverageResistance, bits::MaintCounterBlock, of::MaintCounter::AverageResistance, W::U16,
        unit::Ohm, 2728, 3472),
    // Printer setup.
    Choice(Buzzer, kSetup, of::PrinterSetup::Buzzer, kOffOn, 0),
    PowerTimer(DelayPowerDown, of::PrinterSetup::DelayPowerDown, W::U8),
    PowerTimer(SleepMode, of::PrinterSetup::SleepMode, W::U16),
    Choice(Language, kSystem, of::SystemConfig::Language, kLanguage),
    Int(LcdContrast, kSystem, of::SystemConfig::LcdContrast, W::U8, "", 0, 255),
    Choice(LcdLight, kSystem, of::SystemConfig::LcdLight, kOffOn),
    Choice(FeederCheck, kSystem, of::SystemConfig::FeederCheck, kOffOn, 0),
    Int(FirstTransferWait, bits::OptionSetupBlock, of::OptionSetup::FirstTransferWait, W::U16,
        unit::Minutes, 0, 60),
    // Ribbon and film.
    Choice(FilmType, bits::RibbonFilmBlock, of::RibbonFilm::FilmType, kFilmType),
    Int(RibbonNearEnd, bits::RibbonFilmBlock, of::RibbonFilm::RibbonNearEnd, W::U16, unit::Percent,
        0, 100),
    Int(FilmNearEnd, bits::RibbonFilmBlock, of::RibbonFilm::FilmNearEnd, W::U16, unit::Percent, 0,
        100),
    // Card setup.
    Choice(CardType, kCard, of::CardSetup::CardType, kCardTypeWords),
    Int(DecurlFront, kCard, of::CardSetup::DecurlFront, W::U16, unit::Seconds, 0, 5),
    Int(DecurlBack, kCard, of::CardSetup::DecurlBack, W::U16, unit::Seconds, 0, 5),
    Choice(StdCardExit, kCard, of::CardSetup::StdCardExit, kCardExit),
    Choice(ErrorCardExit, kCard, of::CardSetup::ErrorCardExit, kCardExit),
    Choice(MagneticIcPos, kSystem, of::SystemConfig::MagneticIcPos, kFrontBack),
    Choice(EjectFace, kCard, of::CardSetup::EjectFace, kEjectFace),
    Choice(CardFeedMode, kCard, of::CardSetup::CardFeedMode, kFeedMode),
    Choice(CardThickness, kSystem, of::SystemConfig::CardThickness, kThickness),
    // Image and density.
    Int(YellowBalance, kImage, of::Image::YellowBalance, W::I8, "", -64, 64),
    Int(MagentaBalance, kImage, of::Image::MagentaBalance, W::I8, "", -64, 64),
    Int(CyanBalance, kImage, of::Image::CyanBalance, W::I8, "", -64, 64),
    Int(BlackBalance, kImage, of::Image::BlackBalance, W::I8, "", -32, 32),
    Int(DensityK, kImage, of::Image::BlackBalance, W::I8, "", -32, 32),
    Int(DensityYmc, kImage, of::Image::DensityYmc, W::I8, "", -64, 64),
    Choice(ColorBrightness, kSystem, of::SystemConfig::ColorBrightness, kBrightness),
    // Interface.
    Int(PrinterId, bits::EthernetBlock, of::Ethernet::PrinterId, W::U8, "", 0, 15),
    Choice(IpType, bits::EthernetBlock, of::Ethernet::IpType, kIpType, 0),
    Int(Timeouts, bits::EthernetExtBlock, of::EthernetExt::Timeouts, W::U32, unit::Seconds, 0, 240),
    Choice(UsbId, kSystem, of::SystemConfig::UsbId, kOffOn),
    // Options: the states the printer sees and the settings it expects.
    ShownWords(CardReader1State, bits::OptionStatusBlock, of::OptionStatus::CardReader1, kConnect,
               0),
    ShownWords(IcRw1State, bits::OptionStatusBlock, of::OptionStatus::IcRw1, kConnect, 0),
    ShownWords(IcRw2State, bits::OptionStatusBlock, of::OptionStatus::IcRw2, kConnect, 0),
    ShownWords(ExternalBoxState, bits::OptionStatusBlock, of::OptionStatus::ExternalBox, kConnect,
               0),
    Choice(CardReader1Setting, bits::OptionSetupBlock, of::OptionSetup::CardReader1, kConnect, 0),
    Choice(IcRw1Setting, bits::OptionSetupBlock, of::OptionSetup::IcRw1, kConnect, 0),
    Choice(IcRw2Setting, bits::OptionSetupBlock, of::OptionSetup::IcRw2, kConnect, 0),
    Choice(ExternalBoxSetting, bits::OptionSetupBlock, of::OptionSetup::ExternalBox, kConnect, 0),
    // Print positions and colour shifts.
    Int(FilmVtcPrintPos, kPos, of::PrintPosition::FilmVtc, W::I16, unit::Dots, -10, 10),
    Millimetre(CardHrzPrintPos, of::PrintPosition::CardHrz, 505),
    Millimetre(FilmHrzPrintPos, of::PrintPosition::FilmHrz, 500),
    Millimetre(FilmHrzPosSet, of::PrintPosition::FilmHrzSet, 500),
    Int(YellowShiftVtcFront, kVtc, of::VerticalShift::YellowFront, W::I8, unit::Dots, -10, 10),
    Int(MagentaShiftVtcFront, kVtc, of::VerticalShift::MagentaFront, W::I8, unit::Dots, -10, 10),
    Int(CyanShiftVtcFront, kVtc, of::VerticalShift::CyanFront, W::I8, unit::Dots, -10, 10),
    Int(BlackShiftVtcFront, kVtc, of::VerticalShift::BlackFront, W::I8, unit::Dots, -10, 10),
    Int(YellowShiftVtcBack, kVtc, of::VerticalShift::YellowBack, W::I8, unit::Dots, -10, 10),
    Int(MagentaShiftVtcBack, kVtc, of::VerticalShift::MagentaBack, W::I8, unit::Dots, -10, 10),
    Int(CyanShiftVtcBack, kVtc, of::VerticalShift::CyanBack, W::I8, unit::Dots, -10, 10),
    Int(BlackShiftVtcBack, kVtc, of::VerticalShift::BlackBack, W::I8, unit::Dots, -10, 10),
    Int(YellowShiftHrzFront, kSetup, of::PrinterSetup::YellowShiftHrzFront, W::I8, unit::Dots, -127,
        127),
    Int(MagentaShiftHrzFront, kSetup, of::PrinterSetup::MagentaShiftHrzFront, W::I8, unit::Dots,
        -127, 127),
    Int(CyanShiftHrzFront, kSetup, of::PrinterSetup::CyanShiftHrzFront, W::I8, unit::Dots, -127,
        127),
    Int(BlackShiftHrzFront, kSetup, of::PrinterSetup::BlackShiftHrzFront, W::I8, unit::Dots, -127,
        127),
    Int(YellowShiftHrzBack, kSetup, of::PrinterSetup::YellowShiftHrzBack, W::I8, unit::Dots, -127,
        127),
    Int(MagentaShiftHrzBack, kSetup, of::PrinterSetup::MagentaShiftHrzBack, W::I8, unit::Dots, -127,
        127),
    Int(CyanShiftHrzBack, kSetup, of::PrinterSetup::CyanShiftHrzBack, W::I8, unit::Dots, -127, 127),
    Int(BlackShiftHrzBack, kSetup, of::PrinterSetup::BlackShiftHrzBack, W::I8, unit::Dots, -127,
        127),
    // System setup.
    Choice(ParallelPrint, kSystem, of::SystemConfig::ParallelPrint, kNoYes),
    Int(CardRotatePos, kSystem, of::SystemConfig::CardRotatePos, W::I8, "", -10, 10),
    Choice(PrintMode, kSystem, of::SystemConfig::PrintMode, kPrintMode),
    // Capabilities (read only).
    ShownWords(DuplexPrint, bits::CapabilityBlock, of::Capability::DuplexPrint, kNoYes),
    ShownWords(BmpResolution, bits::CapabilityBlock, of::Capability::BmpResolution, kBmpResolution,
               -1, unit::Dpi),
    ShownWords(HighSpeed, bits::CapabilityBlock, of::Capability::HighSpeed, kNoYes),
    // Cleaning (read only).
    Shown(CleanCounts, bits::CleanInfoBlock, of::CleanInfo::CleanCounts, W::U32, ""),
    Shown(MaxPrintCounts, bits::CleanInfoBlock, of::CleanInfo::MaxPrintCounts, W::U32, ""),
};

}  // namespace

// The span covers the whole static array, so it stays valid for the life of the program and lists
// entries in table order.
std::span<const ParamField> ParamFields() {
    return kFields;
}

// A linear search over the table by label. It returns nullptr for labels with a layout of their
// own, such as the addresses or the head serial.
const ParamField* FindParamField(TextId label) {
    auto it = std::find_if(std::begin(kFields), std::end(kFields),
                           [label](const ParamField& f) { return f.label == label; });
    return it == std::end(kFields) ? nullptr : &*it;
}

// Dispatches on the width to the matching getter; I8 and I16 give negative values for a top bit
// that is set. The return after the switch is reached only for a width outside the six
// enumerators.
int64_t ReadField(std::span<const uint8_t> image, size_t offset, FieldWidth width) {
    switch (width) {
        case W::U8:
            return GetU8(image, offset);
        case W::I8:
            return GetI8(image, offset);
        case W::U16:
            return GetU16(image, offset);
        case W::I16:
            return GetI16(image, offset);
        case W::U24:
            return GetU24(image, offset);
        case W::U32:
            return GetU32(image, offset);
    }
    return 0;
}

void WriteField(std::span<uint8_t> image, size_t offset, FieldWidth width, int64_t value) {
    // Least significant bytes first; a negative value keeps its two's complement form.
    const auto bits = static_cast<uint32_t>(static_cast<uint64_t>(value));
    // U8 and I8 write the same byte, as do U16 and I16; signedness matters only when reading.
    // Writing -5 at I8 stores 0xFB, and reading at I8 gives -5 back while U8 would give 251. A
    // value wider than the width loses its high bits: 300 at U8 stores 44.
    switch (width) {
        case W::U8:
        case W::I8:
            SetU8(image, offset, static_cast<uint8_t>(bits));
            break;
        case W::U16:
        case W::I16:
            SetU16(image, offset, static_cast<uint16_t>(bits));
            break;
        case W::U24:
            // Keeps the low three bytes, so 0x1234567 stores 0x234567. CardCount's maximum of
            // 0xFFFFFF is the largest value that survives unchanged.
            SetU24(image, offset, bits & 0xFFFFFF);
            break;
        case W::U32:
            SetU32(image, offset, bits);
            break;
    }
}

}  // namespace prn
