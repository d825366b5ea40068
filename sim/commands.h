#pragma once
// The simulator's own table of the printer's command packets. It decodes
// what arrives from a client; it never borrows the client's packet builder,
// so a mistake there shows up as a refusal or a mismatch here.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace prn::sim {

enum class Cmd : uint8_t {
    ReadBlock,        // 1C 72 BH BL 00 00 00 00
    WriteBlock,       // 1C 77 BH BL n 00 00 00 + n bytes
    ReadStatusBlock,  // 1C 41 BH BL 00 00 00 00
    Rfid,             // 1C AA TH TL 10 00 00 00 + 16-byte text
    Firmware,         // 1C 77 46 00 len32 "FWUP" 12 zero bytes, then the image
    ReadItem,         // 1D 52 IC, or 1D 52 09 IC for the two-byte items 0x09xx
    WriteItem,        // 1D 57 type ... (types 0x01, 0x06, 0x0D, 0x74)
    ReadRecord,       // 1D 03 07 01, or 1D 03 TL
    ModeSelect,       // 1D 1A 1B 1C 1D "MODE" m
    ServiceCommand,   // 1D 01 30, 1D 02 40, 1D 02 45, 1D 02 52
    EscI,             // 1B 49 00 00 08 00 ... (16 bytes)
};

// Name used in fault rules and logs ("ReadBlock", ...).
std::string_view CmdName(Cmd cmd);
std::optional<Cmd> CmdFromName(std::string_view name);

// Lead bytes and command bytes.
inline constexpr uint8_t kLeadBlock = 0x1C;
inline constexpr uint8_t kLeadItem = 0x1D;
inline constexpr uint8_t kLeadEsc = 0x1B;
inline constexpr uint8_t kRefusal = 0x45;  // the one-byte reply "E"

inline constexpr uint16_t kFirmwareBlock = 0x4600;  // 1C 77 46 00
inline constexpr std::size_t kFirmwareHeaderSize = 24;
inline constexpr std::size_t kFirmwareLengthBias = 16;  // header bytes 8..23 counted in the length
inline constexpr std::size_t kMaxBlockPayload = 32;
inline constexpr std::size_t kModeSelectSize = 10;
inline constexpr std::size_t kEscISize = 16;
inline constexpr std::size_t kRfidSize = 24;
inline constexpr std::size_t kCustomerCharsSize = 28;

// Service command codes (the 16-bit code is sent as its two bytes after 1D).
inline constexpr uint32_t kServiceRestart = 0x130;
inline constexpr uint32_t kServiceRestore = 0x240;
inline constexpr uint32_t kServiceRestoreFactory = 0x245;
inline constexpr uint32_t kServiceClearCleanInfo = 0x252;

// WriteItem types.
inline constexpr uint32_t kWriteItemWord = 0x01;           // 2 bytes + checksum
inline constexpr uint32_t kWriteItemHeadSerial = 0x06;     // LE16 length + bytes
inline constexpr uint32_t kWriteItemPassword = 0x0D;       // 6 bytes + checksum
inline constexpr uint32_t kWriteItemCustomerChars = 0x74;  // 28 bytes + checksum

struct Command {
    Cmd cmd{};
    // Block code, item code, WriteItem type, record type, mode number,
    // service code or RFID type, by command.
    uint32_t code = 0;
    std::span<const uint8_t> bytes;    // the whole command as received
    std::span<const uint8_t> payload;  // the data it carries (may be empty)
    // False when a checksummed WriteItem carries a wrong sum or a firmware
    // header lacks its tag or zero field; the printer refuses such a command.
    bool intact = true;
};

enum class DecodeStatus {
    Complete,  // `command` and `length` are set
    NeedMore,  // a valid beginning; wait for more bytes
    Invalid,   // not a command of the table; `length` is 0
};

struct Decoded {
    DecodeStatus status = DecodeStatus::Invalid;
    Command command;
    std::size_t length = 0;  // bytes the command occupies
};

// Decodes the command at the start of `data`. A firmware header is decoded
// as Cmd::Firmware with `length` 24 (the header alone) and `code` the image
// length it announces; `payload` is empty.
Decoded DecodeCommand(std::span<const uint8_t> data);

// 16-bit sum of bytes, as the checksummed packets carry it (low byte first).
uint16_t Sum16(std::span<const uint8_t> data);

}  // namespace prn::sim
