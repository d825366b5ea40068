#pragma once
// Reply framing: how a reply is recognised and where its data lies. Every
// function takes the bytes that really arrived and never reads beyond them.

#include <array>
#include <cstddef>
#include <cstdint>

namespace prn {

inline constexpr uint8_t kRefusalByte = 0x45;  // 'E'
inline constexpr size_t kEchoLength = 3;       // replies begin with the command's first 3 bytes
inline constexpr size_t kMaxReply = 1024;      // one receive delivers at most this much

// Data offsets of the reply forms.
namespace reply {
// ReadBlock / ReadStatusBlock: 32 data bytes from offset 8.
inline constexpr size_t kBlockData = 8;
inline constexpr size_t kBlockSize = 32;
// ReadBlock 0x8100: signed 16-bit little-endian length at 4, text from 6.
inline constexpr size_t kTextLength = 4;
inline constexpr size_t kTextData = 6;
// ReadItem, one-byte item code: 16-bit little-endian length at 3, data from 5.
inline constexpr size_t kItemLength = 3;
inline constexpr size_t kItemData = 5;
// ReadItem 0x0902 / 0x0905: data from 6, at most 16 bytes used.
inline constexpr size_t kSerialData = 6;
inline constexpr size_t kSerialMax = 16;
// ReadRecord 0x0701: 16-bit big-endian length at 4, data from 6.
inline constexpr size_t kRecordLength = 4;
inline constexpr size_t kRecordData = 6;
}  // namespace reply

// A reply of exactly one byte 'E': the printer refuses the command now.
// A longer reply that starts with 'E' is not a refusal.
bool RefusalReply(const uint8_t* reply, size_t length);

// Whether the reply begins with the first three bytes of the command.
// A reply or command shorter than three bytes does not echo.
bool EchoesCommand(const uint8_t* reply, size_t replyLength, const uint8_t* command,
                   size_t commandLength);

// Little-endian 16-bit length of a one-byte-item reply; 0 when the reply is
// too short to hold it.
uint16_t ItemDataLength(const uint8_t* reply, size_t length);

// Big-endian 16-bit length of a ReadRecord reply; 0 when the reply is too
// short to hold it (a first piece that short counts as no data).
uint16_t RecordDataLength(const uint8_t* reply, size_t length);

// Whether a ReadRecord reply of `length` bytes so far is complete
// (6 + its announced length).
bool RecordComplete(const uint8_t* reply, size_t length);

// Gathers a ReadRecord reply arriving in pieces into a 64-byte buffer.
// Bytes beyond the buffer are counted but not kept, so a record longer than
// the buffer still completes (its tail is cut) instead of waiting forever.
class RecordGatherer {
  public:
    static constexpr size_t kCapacity = 64;

    void Reset();
    // Appends one piece; returns true once the whole record has arrived.
    bool Append(const uint8_t* piece, size_t length);
    bool Complete() const;
    // Bytes kept (at most kCapacity) and bytes received in all.
    const uint8_t* Data() const { return buffer_.data(); }
    size_t Kept() const { return kept_; }
    size_t Received() const { return received_; }
    // The announced data length (0 until the length field has arrived).
    uint16_t AnnouncedLength() const;

  private:
    std::array<uint8_t, kCapacity> buffer_{};
    size_t kept_ = 0;
    size_t received_ = 0;
};

}  // namespace prn
