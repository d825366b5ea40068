#pragma once
// The printer's memory: setting blocks, status blocks, items and texts,
// their plausible factory defaults, and the state file that keeps the
// settings across restarts of the program.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace prn::sim {

inline constexpr std::size_t kBlockSize = 32;
using BlockImage = std::array<uint8_t, kBlockSize>;

// Which command reaches a block: ReadBlock/WriteBlock or ReadStatusBlock.
enum class BlockSpace { Setting, Status };

// Setting blocks (ReadBlock / WriteBlock).
inline constexpr uint16_t kPrinterSetupBlock = 0x5000;
inline constexpr uint16_t kVerticalShiftBlock = 0x5001;
inline constexpr uint16_t kSystemConfigBlock = 0x5002;
inline constexpr uint16_t kCounterBlock = 0x4900;
inline constexpr uint16_t kBootVersionBlock = 0x4902;
inline constexpr uint16_t kRibbonFilmBlock = 0x5200;
inline constexpr uint16_t kCardSetupBlock = 0x4300;
inline constexpr uint16_t kImageBlock = 0x4700;
inline constexpr uint16_t kCardTypeBlock = 0x4800;
inline constexpr uint16_t kMaintCounterBlock = 0x4D01;
inline constexpr uint16_t kPrintPositionBlock = 0x4D02;
inline constexpr uint16_t kOptionSetupBlock = 0x4D04;
inline constexpr uint16_t kEthernetBlock = 0x4500;
inline constexpr uint16_t kEthernetExtBlock = 0x4501;
inline constexpr uint16_t kModelIdBlock =
    0x8100;  // variable-length text; a 1-byte write selects the EDS

// Status blocks (ReadStatusBlock).
inline constexpr uint16_t kStatusBlock = 0x5000;
inline constexpr uint16_t kOptionStatusBlock = 0x4F00;

// Items (ReadItem / WriteItem).
inline constexpr uint16_t kItemWord = 0x01;
inline constexpr uint16_t kItemCustomerChars = 0x74;
inline constexpr uint16_t kItemPassword = 0x82;
inline constexpr uint16_t kItemPrinterId = 0x83;
inline constexpr uint16_t kItemCapability = 0x85;
inline constexpr uint16_t kItemCleanInfo = 0x88;
inline constexpr uint16_t kItemPrinterSerial = 0x0902;
inline constexpr uint16_t kItemHeadSerial = 0x0905;

inline constexpr std::size_t kPasswordSize = 6;
inline constexpr std::size_t kHeadSerialSize = 17;
inline constexpr std::size_t kPrinterSerialSize = 16;
inline constexpr std::size_t kCleanInfoSize = 72;
inline constexpr uint16_t kVersionRecordType = 0x0701;

// Offsets inside the status block (big-endian codes, little-endian temperatures).
inline constexpr std::size_t kStatusChassisTemp = 2;
inline constexpr std::size_t kStatusHeadTemp = 6;
inline constexpr std::size_t kStatusHeaterTemp = 10;
inline constexpr std::size_t kStatusMain = 12;
inline constexpr std::size_t kStatusError = 20;
inline constexpr std::size_t kStatusWarning = 24;

struct PrinterData {
    std::map<uint16_t, BlockImage> setting_blocks;
    std::map<uint16_t, BlockImage> status_blocks;
    std::map<uint16_t, std::vector<uint8_t>> items;
    std::string model_id;
    std::string version_record;
    uint8_t eds = 0;  // 0 user EDS, 1 factory EDS (the 1-byte write of 0x8100)
};

// What the defaults are made from.
struct Identity {
    std::optional<std::array<uint8_t, 4>> address;  // dotted order, e.g. 127 0 0 2
    std::array<uint8_t, 6> mac{};                   // shown order
    std::string password;                           // up to 6 bytes
    std::string model_id;
};

PrinterData DefaultPrinterData(const Identity& id);

// Resets the blocks a restore brings back to their factory values; counters,
// serial numbers, network settings, the password and the texts stay.
void RestoreSettings(PrinterData& data, const Identity& id);

// Items and blocks a client may change; only these go to the state file.
bool IsWritableItem(uint16_t item);

// State file: one line per block or item, "block 5000 <32 hex bytes>",
// "item 82 <hex bytes>", "eds 0"; '#' starts a comment. Loading overlays
// the file onto `data`; on failure `error` names the file and line.
bool LoadState(const std::string& path, PrinterData& data, std::string* error);
bool SaveState(const std::string& path, const PrinterData& data, std::string* error);

// Field helpers.
void PutBe32(uint8_t* p, uint32_t v);
uint32_t GetBe32(const uint8_t* p);
void PutLe16(uint8_t* p, uint16_t v);
void PutBe16(uint8_t* p, uint16_t v);

}  // namespace prn::sim
