/*
 * Decodes one command from the front of a byte stream. DecodeCommand dispatches on the lead byte
 * to decoders for 1C block, 1D item and 1B ESC commands. Each checks fixed bytes as soon as they
 * arrive, answers NeedMore while a valid beginning is incomplete and Invalid at the first wrong
 * byte. A Complete result holds spans into the caller's buffer for the whole command and its
 * payload, valid only as long as that buffer. One name table serves both directions for fault
 * rules and logs.
 */
#include "sim/commands.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace prn::sim {
namespace {

// One entry per Cmd; CmdName and CmdFromName both search it, so a name here is both what logs show
// and what fault rules accept.
constexpr std::array<std::pair<Cmd, std::string_view>, 11> kNames{{
    {Cmd::ReadBlock, "ReadBlock"},
    {Cmd::WriteBlock, "WriteBlock"},
    {Cmd::ReadStatusBlock, "ReadStatusBlock"},
    {Cmd::Rfid, "RfidCommand"},
    {Cmd::Firmware, "Firmware"},
    {Cmd::ReadItem, "ReadItem"},
    {Cmd::WriteItem, "WriteItem"},
    {Cmd::ReadRecord, "ReadRecord"},
    {Cmd::ModeSelect, "ModeSelect"},
    {Cmd::ServiceCommand, "ServiceCommand"},
    {Cmd::EscI, "EscICommand"},
}};

constexpr uint8_t kModeMagic[] = {0x1B, 0x1C, 0x1D, 'M', 'O', 'D', 'E'};
constexpr uint8_t kFirmwareTag[] = {'F', 'W', 'U', 'P'};
constexpr uint8_t kEscIHead[] = {0x1B, 0x49, 0x00, 0x00, 0x08};
constexpr uint8_t kRfidTextLength = 0x10;

// Be16 reads 00 10 as 0x0010, and Le16 reads 10 00 as 0x0010.
uint16_t Be16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// True for an empty span.
bool AllZero(std::span<const uint8_t> s) {
    return std::all_of(s.begin(), s.end(), [](uint8_t b) { return b == 0; });
}

Decoded Need() {
    return {DecodeStatus::NeedMore, {}, 0};
}
Decoded Bad() {
    return {DecodeStatus::Invalid, {}, 0};
}

// The spans point into data, which must hold at least length bytes; a payload at the very end with
// length 0 is an empty span.
Decoded Done(std::span<const uint8_t> data, std::size_t length, Cmd cmd, uint32_t code,
             std::size_t payload_at, std::size_t payload_len, bool intact = true) {
    Decoded d;
    d.status = DecodeStatus::Complete;
    d.length = length;
    d.command.cmd = cmd;
    d.command.code = code;
    d.command.bytes = data.first(length);
    d.command.payload = data.subspan(payload_at, payload_len);
    d.command.intact = intact;
    return d;
}

// 1C commands: an 8-byte header, then what byte 4 announces.
Decoded DecodeBlockCommand(std::span<const uint8_t> data) {
    if (data.size() < 2) return Need();
    const uint8_t op = data[1];
    // The op byte is checked as soon as it arrives, so a wrong one fails without waiting for the
    // 8-byte header.
    if (op != 0x72 && op != 0x77 && op != 0x41 && op != 0xAA) return Bad();
    if (data.size() < 8) return Need();
    const uint16_t code = Be16(&data[2]);
    switch (op) {
        case 0x72:
        case 0x41:
            if (!AllZero(data.subspan(4, 4))) return Bad();
            return Done(data, 8, op == 0x72 ? Cmd::ReadBlock : Cmd::ReadStatusBlock, code, 8, 0);
        case 0x77: {
            if (code == kFirmwareBlock) {
                if (data.size() < kFirmwareHeaderSize) return Need();
                // An announced length of 1040 gives code 1024. A header lacking the tag or zero
                // field, or announcing under 16, still completes with length 24, but with code 0
                // and not intact.
                const uint32_t announced = Le32(&data[4]);
                const bool intact = announced >= kFirmwareLengthBias &&
                                    std::memcmp(&data[8], kFirmwareTag, sizeof kFirmwareTag) == 0 &&
                                    AllZero(data.subspan(12, 12));
                return Done(data, kFirmwareHeaderSize, Cmd::Firmware,
                            intact ? announced - static_cast<uint32_t>(kFirmwareLengthBias) : 0,
                            kFirmwareHeaderSize, 0, intact);
            }
            // Byte 4 gives the payload size, at most 32, so a full write is 40 bytes.
            const std::size_t n = data[4];
            if (n > kMaxBlockPayload || !AllZero(data.subspan(5, 3))) return Bad();
            if (data.size() < 8 + n) return Need();
            return Done(data, 8 + n, Cmd::WriteBlock, code, 8, n);
        }
        default: {  // 0xAA
            if (data[4] != kRfidTextLength || !AllZero(data.subspan(5, 3))) return Bad();
            if (data.size() < kRfidSize) return Need();
            return Done(data, kRfidSize, Cmd::Rfid, code, 8, kRfidTextLength);
        }
    }
}

// 1D commands: item, record, mode and service commands.
Decoded DecodeItemCommand(std::span<const uint8_t> data) {
    if (data.size() < 2) return Need();
    const uint8_t op = data[1];
    switch (op) {
        case 0x52: {  // ReadItem
            if (data.size() < 3) return Need();
            if (data[2] == 0x09) {
                if (data.size() < 4) return Need();
                // 1D 52 09 05 reads the two-byte item 0x0905 in 4 bytes; any other third byte is a
                // one-byte item code in 3 bytes.
                return Done(data, 4, Cmd::ReadItem, Be16(&data[2]), 4, 0);
            }
            return Done(data, 3, Cmd::ReadItem, data[2], 3, 0);
        }
        case 0x57: {  // WriteItem
            if (data.size() < 3) return Need();
            const uint8_t type = data[2];
            std::size_t payload = 0;
            switch (type) {
                case kWriteItemWord:
                    payload = 2;
                    break;
                case kWriteItemPassword:
                    payload = 6;
                    break;
                case kWriteItemCustomerChars:
                    payload = kCustomerCharsSize;
                    break;
                case kWriteItemHeadSerial: {
                    if (data.size() < 5) return Need();
                    // The head serial has no checksum: its LE16 length at bytes 3 and 4 sets the
                    // total, 5 + n.
                    const std::size_t n = Le16(&data[3]);
                    if (data.size() < 5 + n) return Need();
                    return Done(data, 5 + n, Cmd::WriteItem, type, 5, n);
                }
                default:
                    return Bad();
            }
            // Type, payload, then a little-endian sum of the first 3 + payload bytes: a word write
            // is 7 bytes, a password 11, customer chars 33. A wrong sum still completes, so the
            // bytes are consumed and HandleCommand refuses them.
            const std::size_t total = 3 + payload + 2;
            if (data.size() < total) return Need();
            const uint16_t sum = Sum16(data.first(3 + payload));
            const bool intact = Le16(&data[3 + payload]) == sum;
            return Done(data, total, Cmd::WriteItem, type, 3, payload, intact);
        }
        case 0x03: {  // ReadRecord
            if (data.size() < 3) return Need();
            if (data[2] == 0x07) {
                if (data.size() < 4) return Need();
                // 1D 03 07 takes a two-byte record type 0x07xx in 4 bytes; other types are one
                // byte in 3.
                return Done(data, 4, Cmd::ReadRecord, Be16(&data[2]), 4, 0);
            }
            return Done(data, 3, Cmd::ReadRecord, data[2], 3, 0);
        }
        case 0x1A: {  // ModeSelect
            // Compares only the magic bytes received so far, so a wrong one fails early; data
            // holds at least 2 bytes here.
            const std::size_t have = std::min(data.size() - 2, sizeof kModeMagic);
            if (std::memcmp(&data[2], kModeMagic, have) != 0) return Bad();
            if (data.size() < kModeSelectSize) return Need();
            if (data[9] > 2) return Bad();
            return Done(data, kModeSelectSize, Cmd::ModeSelect, data[9], kModeSelectSize, 0);
        }
        case 0x01:
        case 0x02: {  // ServiceCommand: the code's low byte follows
            if (data.size() < 3) return Need();
            // 1D 02 45 gives code 0x245.
            const uint32_t code = static_cast<uint32_t>(op) << 8 | data[2];
            if (code != kServiceRestart && code != kServiceRestore &&
                code != kServiceRestoreFactory && code != kServiceClearCleanInfo)
                return Bad();
            return Done(data, 3, Cmd::ServiceCommand, code, 3, 0);
        }
        default:
            return Bad();
    }
}

Decoded DecodeEscCommand(std::span<const uint8_t> data) {
    const std::size_t have = std::min(data.size(), sizeof kEscIHead);
    // The same early check on the ESC head; bytes 5 to 15 must then all be zero.
    if (std::memcmp(data.data(), kEscIHead, have) != 0) return Bad();
    if (data.size() < kEscISize) return Need();
    if (!AllZero(data.subspan(sizeof kEscIHead, kEscISize - sizeof kEscIHead))) return Bad();
    return Done(data, kEscISize, Cmd::EscI, 0x1B49, kEscISize, 0);
}

}  // namespace

std::string_view CmdName(Cmd cmd) {
    for (const auto& [c, name] : kNames)
        if (c == cmd) return name;
    return "?";
}

std::optional<Cmd> CmdFromName(std::string_view name) {
    for (const auto& [c, n] : kNames)
        if (n == name) return c;
    return std::nullopt;
}

// Wraps modulo 65536.
uint16_t Sum16(std::span<const uint8_t> data) {
    uint16_t sum = 0;
    for (uint8_t b : data) sum = static_cast<uint16_t>(sum + b);
    return sum;
}

Decoded DecodeCommand(std::span<const uint8_t> data) {
    // Empty input only waits for more, while an unknown lead byte is Invalid at once.
    if (data.empty()) return Need();
    switch (data[0]) {
        case kLeadBlock:
            return DecodeBlockCommand(data);
        case kLeadItem:
            return DecodeItemCommand(data);
        case kLeadEsc:
            return DecodeEscCommand(data);
        default:
            return Bad();
    }
}

}  // namespace prn::sim
