#pragma once
// Command packets of the printer protocol: one builder for every packet.

#include <cstdint>
#include <span>
#include <vector>

namespace prn {

// Command codes. The type argument of BuildCommand carries the block code,
// item code, record type or write-item type where the command uses one.
namespace cmd {
inline constexpr int32_t ReadBlock = 0x72;        // 'r'
inline constexpr int32_t WriteBlock = 0x77;       // 'w'
inline constexpr int32_t ReadStatusBlock = 0x41;  // 'A'
inline constexpr int32_t ReadItem = 0x52;         // 'R'
inline constexpr int32_t WriteItem = 0x57;        // 'W'
inline constexpr int32_t ReadRecord = 0x03;
inline constexpr int32_t ModeSelect0 = 0x1A00;
inline constexpr int32_t ModeSelect1 = 0x1A01;
inline constexpr int32_t ModeSelect2 = 0x1A02;
inline constexpr int32_t ServiceRestart = 0x130;  // ServiceCommand 0x130
inline constexpr int32_t ServiceRestore = 0x240;  // ServiceCommand 0x240
inline constexpr int32_t EscICommand = 0x1B49;
inline constexpr int32_t RfidCommand = 0xAA;

// Requests the printer protocol has no packet for: the builder answers 0.
inline constexpr int32_t RestoreVariant = 0x245;
inline constexpr int32_t ClearCleanRecord = 0x252;
inline constexpr int32_t CleanInfoRequest = 0x5288;
}  // namespace cmd

// Type codes in use.
namespace type {
inline constexpr int32_t ItemPassword = 0x82;
inline constexpr int32_t ItemCustomerChars = 0x74;
inline constexpr int32_t ItemCapability = 0x85;
inline constexpr int32_t ItemPrinterSerial = 0x0902;
inline constexpr int32_t ItemHeadSerial = 0x0905;
inline constexpr int32_t WriteItemPair = 0x01;      // two bytes plus checksum
inline constexpr int32_t WriteItemText = 0x06;      // length-prefixed payload
inline constexpr int32_t WriteItemPassword = 0x0D;  // six bytes plus checksum
inline constexpr int32_t RecordVersion = 0x0701;
inline constexpr int32_t RfidFindCard = 0x8000;
inline constexpr int32_t RfidGetStatus = 0x8100;
inline constexpr int32_t RfidFindStop = 0x8200;
}  // namespace type

inline constexpr int32_t kMaxBlockPayload = 32;

// Builds one packet.
//  command, type: from the command table; payload/payloadLength: the
//  payload of WriteBlock and WriteItem (ignored elsewhere).
//  buffer, size: if *buffer is null the builder allocates a zero-filled
//  buffer of exactly the packet length (release it with FreeCommand) and
//  stores it and the length; otherwise *size is the buffer's capacity, the
//  packet is written at its start and *size becomes the packet length.
// Result: the packet length (> 0); 0 when the combination has no packet
// (nothing written; WriteItem with an unknown type also sets *size to 0);
// -1 when the request is refused: missing payload, a payload too long or too
// short for its packet, or a caller buffer below the packet length (buffer
// and size are then left as they were).
int BuildCommand(int32_t command, int32_t type, const uint8_t* payload, int32_t payloadLength,
                 uint8_t** buffer, int32_t* size);

// Releases a buffer that BuildCommand allocated.
void FreeCommand(uint8_t* buffer);

// The owning form: the packet bytes, or an empty vector when BuildCommand
// gives no packet (result 0 or -1). A payload span with no data counts as a
// missing payload.
std::vector<uint8_t> BuildPacket(int32_t command, int32_t type,
                                 std::span<const uint8_t> payload = {});

}  // namespace prn
