/*
 * Decodes reply framing from the bytes a receive delivered: the one-byte refusal, the three-byte
 * command echo, the little-endian item length, the big-endian record length, and whether a record
 * is complete. RecordGatherer builds on RecordDataLength. Append copies pieces into its fixed
 * buffer until the buffer is full, but counts every byte received. Complete compares that count
 * with the header size plus the length read from the kept bytes. Call Reset before gathering a new
 * record.
 */
#include "link/reply.h"

#include <algorithm>
#include <cstring>

namespace prn {

bool RefusalReply(const uint8_t* reply, size_t length) {
    return reply != nullptr && length == 1 && reply[0] == kRefusalByte;
}

bool EchoesCommand(const uint8_t* reply, size_t replyLength, const uint8_t* command,
                   size_t commandLength) {
    if (reply == nullptr || command == nullptr) return false;
    if (replyLength < kEchoLength || commandLength < kEchoLength) return false;
    return std::memcmp(reply, command, kEchoLength) == 0;
}

uint16_t ItemDataLength(const uint8_t* reply, size_t length) {
    if (reply == nullptr || length < reply::kItemData) return 0;
    // Low byte at offset 3, high at 4: bytes 0x10 0x01 give 0x0110 = 272.
    return static_cast<uint16_t>(reply[reply::kItemLength] | (reply[reply::kItemLength + 1] << 8));
}

uint16_t RecordDataLength(const uint8_t* reply, size_t length) {
    if (reply == nullptr || length < reply::kRecordData) return 0;
    // High byte first: 0x00 0x20 at offsets 4 and 5 give 32, so RecordComplete needs 38 bytes.
    return static_cast<uint16_t>((reply[reply::kRecordLength] << 8) |
                                 reply[reply::kRecordLength + 1]);
}

bool RecordComplete(const uint8_t* reply, size_t length) {
    if (reply == nullptr) return false;
    return length >= reply::kRecordData + RecordDataLength(reply, length);
}

void RecordGatherer::Reset() {
    buffer_.fill(0);
    kept_ = 0;
    received_ = 0;
}

bool RecordGatherer::Append(const uint8_t* piece, size_t length) {
    if (piece != nullptr && length > 0) {
        const size_t room = kCapacity - kept_;
        const size_t take = std::min(room, length);
        std::memcpy(buffer_.data() + kept_, piece, take);
        kept_ += take;
        received_ += length;
    }
    return Complete();
}

uint16_t RecordGatherer::AnnouncedLength() const {
    return RecordDataLength(buffer_.data(), kept_);
}

bool RecordGatherer::Complete() const {
    return received_ >= reply::kRecordData + AnnouncedLength();
}

}  // namespace prn
