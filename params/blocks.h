#pragma once
// The printer's setting blocks: their images, the mask that selects them,
// how a reply is decoded into a block and how a block is sent back.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace prn {

using BlockMask = uint32_t;

// One bit per block, and two action bits that select no block.
namespace bits {
inline constexpr BlockMask OptionStatusBlock = 0x00000001;
inline constexpr BlockMask PrinterSetupBlock = 0x00000002;
inline constexpr BlockMask VerticalShiftBlock = 0x00000004;
inline constexpr BlockMask CounterBlock = 0x00000008;
inline constexpr BlockMask RibbonFilmBlock = 0x00000020;
inline constexpr BlockMask CardSetupBlock = 0x00000040;
inline constexpr BlockMask ImageBlock = 0x00000080;
inline constexpr BlockMask CardTypeBlock = 0x00000100;
inline constexpr BlockMask MaintCounterBlock = 0x00000200;
inline constexpr BlockMask PrintPositionBlock = 0x00000400;
inline constexpr BlockMask EthernetBlock = 0x00001000;
inline constexpr BlockMask EthernetExtBlock = 0x00002000;
inline constexpr BlockMask StatusBlock = 0x00020000;
inline constexpr BlockMask BootVersionBlock = 0x00040000;
inline constexpr BlockMask SystemConfigBlock = 0x00080000;
inline constexpr BlockMask HeadSerialBlock = 0x00200000;
inline constexpr BlockMask PrinterSerialBlock = 0x00400000;
inline constexpr BlockMask RestartAfterWrite = 0x00800000;  // action
inline constexpr BlockMask EscIAfterWrite = 0x01000000;     // action
inline constexpr BlockMask VersionRecord = 0x02000000;
inline constexpr BlockMask ModelIdText = 0x04000000;
inline constexpr BlockMask CapabilityBlock = 0x08000000;
inline constexpr BlockMask OptionSetupBlock = 0x20000000;
inline constexpr BlockMask CleanInfoBlock = 0x40000000;
// Selects no block: set in FailedBlocks when the customer characters could not be read.
inline constexpr BlockMask CustomerChars = 0x80000000;
}  // namespace bits

// Image sizes.
inline constexpr size_t kBlockSize = 32;
inline constexpr size_t kHeadSerialSize = 17;     // text field; one more zero byte follows
inline constexpr size_t kPrinterSerialSize = 16;  // text field; one more zero byte follows
inline constexpr size_t kVersionRecordSize = 64;
inline constexpr size_t kCapabilitySize = 6;
inline constexpr size_t kCleanInfoSize = 72;
inline constexpr size_t kCustomerCharsSize = 28;

using Block32 = std::array<uint8_t, kBlockSize>;

// The settings of the selected printer, as the printer sent them.
struct PrinterSettings {
    Block32 OptionStatusBlock{};
    Block32 PrinterSetupBlock{};
    Block32 VerticalShiftBlock{};
    Block32 CounterBlock{};
    Block32 RibbonFilmBlock{};
    Block32 CardSetupBlock{};
    Block32 ImageBlock{};
    Block32 CardTypeBlock{};
    Block32 MaintCounterBlock{};
    Block32 PrintPositionBlock{};
    Block32 EthernetBlock{};
    Block32 EthernetExtBlock{};
    Block32 StatusBlock{};
    Block32 BootVersionBlock{};
    Block32 SystemConfigBlock{};
    Block32 OptionSetupBlock{};
    // Text images carry one byte more than their field, always zero, so
    // they stay terminated whatever the printer sends.
    std::array<uint8_t, kHeadSerialSize + 1> HeadSerialBlock{};
    std::array<uint8_t, kPrinterSerialSize + 1> PrinterSerialBlock{};
    std::array<uint8_t, kVersionRecordSize> VersionRecord{};
    std::array<uint8_t, kCapabilitySize> CapabilityBlock{};
    std::array<uint8_t, kCleanInfoSize> CleanInfoBlock{};
    std::array<uint8_t, kCustomerCharsSize> CustomerCharsRecord{};
    // The model id text as received (no text: nullopt).
    std::optional<std::string> ModelIdText;

    bool ValuesValid = false;
    // The blocks whose bytes came from this printer since the blocks were
    // last cleared. Only a known block is shown, written or exported.
    BlockMask KnownBlocks = 0;
    // Blocks the printer refused or answered with a foreign header; a later
    // good reply of the block takes its bit away again.
    BlockMask FailedBlocks = 0;
    bool HeadSerialEdited = false;
    bool WaitAfterWrite = false;
    bool EscIPending = false;
    bool FactoryEds = false;
    bool ServerMode = false;
};

// How a block travels.
enum class ReplyLayout {
    None,           // action bits: nothing is read
    Block32,        // 32 bytes from reply offset 8
    ModelIdText,    // signed 16-bit length at 4, text from 6
    Serial,         // text from reply offset 6, at most 16 bytes
    Capability,     // reply bytes 5-8 and 9-10
    VersionRecord,  // gathered record: big-endian length at 4, data from 6
    CleanInfo,      // 16-bit length at 3, data from 5, at most 72 bytes
};

struct BlockInfo {
    BlockMask bit;
    const char* name;
    int32_t readCommand;  // 0: nothing is read
    int32_t readType;
    int32_t writeCommand;  // 0: not written
    int32_t writeType;
    ReplyLayout layout;
};

// The table of blocks, in bit order; nullptr for a bit that is no block.
const BlockInfo* FindBlock(BlockMask bit);
std::span<const BlockInfo> BlockTable();

// The image of a block (empty for action bits and unknown bits). For the text
// images the span covers the field only, not the terminating zero after it.
std::span<uint8_t> BlockImage(PrinterSettings& settings, BlockMask bit);
std::span<const uint8_t> BlockImage(const PrinterSettings& settings, BlockMask bit);

// Copies the data part of a reply into the block of `bit`. Nothing is read
// beyond `length`: a reply shorter than its layout fills only the bytes it
// holds and leaves the rest of the image as it was; a length field that
// announces more than arrived is bounded by what arrived. For the version
// record the reply is the gathered record (at most 64 bytes kept).
// Returns the number of data bytes copied into the image. The block becomes
// known (KnownBlocks).
size_t DecodeReply(PrinterSettings& settings, BlockMask bit, const uint8_t* reply, size_t length);

// What a write of `bit` sends: command, type and the payload (the whole
// image). nullopt for a block that is not written.
struct WriteRequest {
    int32_t command;
    int32_t type;
    std::span<const uint8_t> payload;
};
std::optional<WriteRequest> WriteRequestFor(const PrinterSettings& settings, BlockMask bit);

// Zero-fills every block image and the customer-characters record and
// forgets which blocks are known; keeps the model id text and the flags.
void ClearBlocks(PrinterSettings& settings);

// Whether every block of `mask` is known.
inline bool BlocksKnown(const PrinterSettings& settings, BlockMask mask) {
    return (settings.KnownBlocks & mask) == mask;
}

// Typed field access by offset inside an image. Little-endian unless named
// BE. Reads past the image give 0 and writes past it do nothing, so a wrong
// offset cannot corrupt memory.
uint8_t GetU8(std::span<const uint8_t> image, size_t offset);
int8_t GetI8(std::span<const uint8_t> image, size_t offset);
uint16_t GetU16(std::span<const uint8_t> image, size_t offset);
int16_t GetI16(std::span<const uint8_t> image, size_t offset);
uint32_t GetU24(std::span<const uint8_t> image, size_t offset);
uint32_t GetU32(std::span<const uint8_t> image, size_t offset);
uint16_t GetU16BE(std::span<const uint8_t> image, size_t offset);
uint32_t GetU32BE(std::span<const uint8_t> image, size_t offset);
void SetU8(std::span<uint8_t> image, size_t offset, uint8_t value);
void SetU16(std::span<uint8_t> image, size_t offset, uint16_t value);
void SetU24(std::span<uint8_t> image, size_t offset, uint32_t value);
void SetU32(std::span<uint8_t> image, size_t offset, uint32_t value);

// Addresses are stored last octet first: octet 0 of the dotted form is the
// byte at offset + 3 (IPv4) or offset + 5 (MAC).
std::array<uint8_t, 4> GetIpv4(std::span<const uint8_t> image, size_t offset);
void SetIpv4(std::span<uint8_t> image, size_t offset, const std::array<uint8_t, 4>& dotted);
std::array<uint8_t, 6> GetMac(std::span<const uint8_t> image, size_t offset);
void SetMac(std::span<uint8_t> image, size_t offset, const std::array<uint8_t, 6>& shown);

// Field offsets inside the blocks.
namespace field {
namespace OptionStatus {
inline constexpr size_t CardReader1 = 0, IcRw1 = 1, IcRw2 = 2, ExternalBox = 3;
inline constexpr size_t RibbonRemainder = 17, FilmRemainder = 19;
}  // namespace OptionStatus
namespace OptionSetup {
inline constexpr size_t CardReader1 = 2, IcRw1 = 3, IcRw2 = 4, ExternalBox = 5;
inline constexpr size_t FirstTransferWait = 8;  // uint16
inline constexpr size_t CleanCount = 18;        // uint32
inline constexpr size_t PrintCount = 24;        // uint32
}  // namespace OptionSetup
namespace PrinterSetup {
inline constexpr size_t Buzzer = 1;          // uint8
inline constexpr size_t DelayPowerDown = 3;  // int8
inline constexpr size_t SleepMode = 6;       // int16, shown from the low byte
inline constexpr size_t YellowShiftHrzFront = 10, MagentaShiftHrzFront = 11, CyanShiftHrzFront = 12,
                        BlackShiftHrzFront = 13;
inline constexpr size_t YellowShiftHrzBack = 14, MagentaShiftHrzBack = 15, CyanShiftHrzBack = 16,
                        BlackShiftHrzBack = 17;
inline constexpr size_t SecondPrintingOffset = 26;  // int16
}  // namespace PrinterSetup
namespace VerticalShift {
inline constexpr size_t YellowFront = 2, MagentaFront = 3, CyanFront = 4, BlackFront = 5;
inline constexpr size_t YellowBack = 6, MagentaBack = 7, CyanBack = 8, BlackBack = 9;
}  // namespace VerticalShift
namespace SystemConfig {
inline constexpr size_t Language = 2, LcdContrast = 5, LcdLight = 8, MagneticIcPos = 11,
                        ColorBrightness = 14, ParallelPrint = 17, CardRotatePos = 20, UsbId = 23,
                        CardThickness = 26, FeederCheck = 29, PrintMode = 31;
}  // namespace SystemConfig
namespace Counter {
inline constexpr size_t PrintCount = 1;    // uint24
inline constexpr size_t TotalCount = 5;    // uint24
inline constexpr size_t SubVersion = 12;   // 4 bytes, shown in offset order
inline constexpr size_t FpgaVersion = 17;  // 3 bytes, shown as 19, 18, 17
}  // namespace Counter
namespace BootVersion {
inline constexpr size_t MainBoot = 4, SubBoot2 = 12, SubBoot1 = 20;  // 4 bytes each
}  // namespace BootVersion
namespace RibbonFilm {
inline constexpr size_t RibbonType = 2, FilmType = 6;
inline constexpr size_t RibbonNearEnd = 10, FilmNearEnd = 14;  // uint16
}  // namespace RibbonFilm
namespace CardSetup {
inline constexpr size_t CardType = 2;
inline constexpr size_t DecurlFront = 6, DecurlBack = 10;  // uint16
inline constexpr size_t StdCardExit = 14, ErrorCardExit = 18, CardFeedMode = 22, EjectFace = 26;
}  // namespace CardSetup
namespace CardType {
inline constexpr size_t kEntries = 6, kEntrySize = 4;
inline constexpr size_t Type = 1, HeaterSpeed = 2, HeaterTempOffset = 3;  // within an entry
inline constexpr int kHeaterTempBase = 202;
}  // namespace CardType
namespace MaintCounter {
inline constexpr size_t ErrorRateCount = 1;      // uint24
inline constexpr size_t CardCount = 5;           // uint24
inline constexpr size_t AverageResistance = 10;  // uint16
}  // namespace MaintCounter
namespace PrintPosition {
inline constexpr size_t CardHrz = 2, FilmHrz = 6, FilmHrzSet = 10, FirstRibbonOffset = 14,
                        FilmVtc = 18, SecondSpeedRatio = 22;  // int16 each
}  // namespace PrintPosition
namespace Image {
inline constexpr size_t YellowBalance = 2, MagentaBalance = 6, CyanBalance = 10, BlackBalance = 14,
                        DensityYmc = 18;  // int8 each
}  // namespace Image
namespace Ethernet {
inline constexpr size_t PrinterId = 1, IpType = 3;
inline constexpr size_t IpAddress = 5, DefaultGateway = 10, SubnetMask = 15;  // 4 bytes each
inline constexpr uint8_t kStatic = 0x80;
}  // namespace Ethernet
namespace EthernetExt {
inline constexpr size_t MacAddress = 1;  // 6 bytes
inline constexpr size_t Timeouts = 15;   // uint32
}  // namespace EthernetExt
namespace Capability {
inline constexpr size_t DuplexPrint = 0, BmpResolution = 2, HighSpeed = 4;
}  // namespace Capability
namespace Status {
inline constexpr size_t ChassisTemp = 2, HeadTemp = 6, HeaterTemp = 10;         // int16
inline constexpr size_t MainStatus = 12, ErrorStatus = 20, WarningStatus = 24;  // uint32 BE
inline constexpr size_t SpiError = 28;                                          // uint16 BE
}  // namespace Status
namespace CleanInfo {
inline constexpr size_t CleanCounts = 16, MaxPrintCounts = 20;  // uint32
inline constexpr size_t RecordCounts = 32;  // uint32 each, ten records 4 bytes apart
inline constexpr size_t kRecords = 10;
}  // namespace CleanInfo
namespace CustomerChars {
inline constexpr size_t Visibility = 0, Placement = 1, Text = 2;
inline constexpr size_t kTextSize = 26;
}  // namespace CustomerChars
}  // namespace field

// Ribbon type names by index.
inline constexpr std::array<const char*, 26> kRibbonTypes = {
    "YMCK",        "YMCKK",    "YMCK-Half", "YMCKK-Half", "YMCKO",  "YMCKH",  "YMCFK",
    "YMCKI",       "YMCKIKI",  "YMCKU",     "K-Only",     "YMCKT",  "YMCKOK", "YMCKO-Half",
    "YMCKO-Thick", "YMCPgKO",  "YMCKOKO",   "YMCPsKO",    "YMCUKO", "YMCKOO", "YMCKO300",
    "YMCKO300E",   "YMCKO500", "YMCKO350",  "YMCS",       "YMCSK"};

}  // namespace prn
