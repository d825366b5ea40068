/*
 * Builds the printer's command packets: Compose writes the bytes of one command into a vector and
 * reports 1, 0 for no packet, or -1 for a refused request; BuildCommand copies the result into a
 * caller's or freshly allocated buffer, and BuildPacket returns it as an owning vector.
 */
#include "link/packets.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace prn {
namespace {

constexpr uint8_t kLeadBlock = 0x1C;
constexpr uint8_t kLeadItem = 0x1D;
constexpr uint8_t kLeadEsc = 0x1B;

// Largest packet that is not built from a payload (the RFID commands).
constexpr size_t kFixedMax = 24;

// Hi and Lo give bits 8-15 and 0-7; e.g. 0x0902 gives 0x09 and 0x02.
uint8_t Hi(int32_t v) {
    return static_cast<uint8_t>((v >> 8) & 0xFF);
}
uint8_t Lo(int32_t v) {
    return static_cast<uint8_t>(v & 0xFF);
}

void AppendSum16(std::vector<uint8_t>& p) {
    // The sum of all bytes so far wraps at 16 bits and is appended low byte first; e.g. 1D 57 01
    // AA BB sums to 0x01DA, appending DA 01.
    uint16_t sum = 0;
    for (uint8_t b : p) sum = static_cast<uint16_t>(sum + b);
    p.push_back(Lo(sum));
    p.push_back(Hi(sum));
}

void AppendRfidText(std::vector<uint8_t>& p, std::string_view text) {
    std::array<uint8_t, 16> field{};
    // The text is cut at 16 bytes and zero-padded; "RFID Get Status" (15 characters) ends with one
    // zero.
    std::memcpy(field.data(), text.data(), std::min(text.size(), field.size()));
    p.insert(p.end(), field.begin(), field.end());
}

// Composes the packet. Returns 1 with the bytes in `out`, 0 for "no packet",
// -1 for a refused request. `clearSize` reports the one case that also
// zeroes the caller's size.
int Compose(int32_t command, int32_t type, const uint8_t* payload, int32_t n,
            std::vector<uint8_t>& out, bool& clearSize) {
    clearSize = false;
    out.clear();
    // kFixedMax covers the 8-byte header plus 16-byte text of the RFID packets.
    out.reserve(kFixedMax);
    switch (command) {
        case cmd::ReadBlock:
        case cmd::ReadStatusBlock:
            out = {kLeadBlock, Lo(command), Hi(type), Lo(type), 0, 0, 0, 0};
            return 1;
        case cmd::WriteBlock:
            if (payload == nullptr || n < 0 || n > kMaxBlockPayload) return -1;
            // Byte 4 carries the payload length, so the packet is 8 + n bytes, at most 40.
            out = {kLeadBlock, Lo(command), Hi(type), Lo(type), static_cast<uint8_t>(n), 0, 0, 0};
            out.insert(out.end(), payload, payload + n);
            return 1;
        case cmd::ReadItem:
            // The serial items carry both type bytes, other items only the low one; e.g.
            // ItemCapability gives 1D 52 85.
            if (type == type::ItemPrinterSerial || type == type::ItemHeadSerial)
                out = {kLeadItem, Lo(command), Hi(type), Lo(type)};
            else
                out = {kLeadItem, Lo(command), Lo(type)};
            return 1;
        case cmd::WriteItem:
            if (payload == nullptr || n < 0) return -1;
            switch (type) {
                case type::WriteItemPair:
                    // Two payload bytes are sent; a shorter payload cannot fill them.
                    if (n < 2) return -1;
                    out = {kLeadItem, Lo(command), Lo(type), payload[0], payload[1]};
                    AppendSum16(out);
                    return 1;
                case type::WriteItemText:
                    // The length travels in 16 bits; a longer payload would be misdescribed.
                    if (n > 0xFFFF) return -1;
                    out = {kLeadItem, Lo(command), Lo(type), Lo(n), Hi(n)};
                    out.insert(out.end(), payload, payload + n);
                    return 1;
                case type::WriteItemPassword:
                    // Payloads of 6 to kMaxBlockPayload bytes are accepted, but only the first six
                    // are sent.
                    if (n > kMaxBlockPayload || n < 6) return -1;
                    out = {kLeadItem, Lo(command), Lo(type)};
                    out.insert(out.end(), payload, payload + 6);
                    AppendSum16(out);
                    return 1;
                default:
                    // Only this case makes BuildCommand zero the caller's size.
                    clearSize = true;
                    return 0;
            }
        case cmd::ReadRecord:
            if (type == type::RecordVersion)
                out = {kLeadItem, Lo(command), Hi(type), Lo(type)};
            else
                out = {kLeadItem, Lo(command), Lo(type)};
            return 1;
        case cmd::ModeSelect0:
        case cmd::ModeSelect1:
        case cmd::ModeSelect2:
            // The last byte tells the three mode selects apart: 0x00, 0x01 or 0x02.
            out = {kLeadItem, 0x1A, 0x1B, 0x1C, 0x1D, 'M', 'O', 'D', 'E', Lo(command)};
            return 1;
        case cmd::ServiceRestart:
        case cmd::ServiceRestore:
            // E.g. ServiceRestart (0x130) gives 1D 01 30.
            out = {kLeadItem, Hi(command), Lo(command)};
            return 1;
        case cmd::EscICommand:
            out.assign(16, 0);
            out[0] = kLeadEsc;
            out[1] = 0x49;
            out[4] = 0x08;
            return 1;
        case cmd::RfidCommand: {
            std::string_view text;
            if (type == type::RfidFindCard)
                text = "RFID Find Card";
            else if (type == type::RfidGetStatus)
                text = "RFID Get Status";
            else if (type == type::RfidFindStop)
                text = "RFID Find Stop";
            else
                return 0;
            // Byte 4 is 0x10, the 16-byte length of the text field that follows.
            out = {kLeadBlock, Lo(command), Hi(type), Lo(type), 0x10, 0, 0, 0};
            AppendRfidText(out, text);
            return 1;
        }
        default:
            return 0;
    }
}

}  // namespace

int BuildCommand(int32_t command, int32_t type, const uint8_t* payload, int32_t payloadLength,
                 uint8_t** buffer, int32_t* size) {
    if (buffer == nullptr || size == nullptr) return -1;
    std::vector<uint8_t> packet;
    bool clearSize = false;
    const int r = Compose(command, type, payload, payloadLength, packet, clearSize);
    // Composing before touching the buffer leaves buffer and size unchanged on 0 and -1, apart
    // from the WriteItem case.
    if (r <= 0) {
        if (clearSize) *size = 0;
        return r;
    }
    const auto length = static_cast<int32_t>(packet.size());
    // The allocation is value-initialised and exactly the packet length; the caller releases it
    // with FreeCommand.
    if (*buffer == nullptr) {
        auto* fresh = new uint8_t[packet.size()]();
        std::memcpy(fresh, packet.data(), packet.size());
        *buffer = fresh;
    } else {
        // A caller buffer below the packet length is refused before anything is written.
        if (*size < length) return -1;
        std::memcpy(*buffer, packet.data(), packet.size());
    }
    *size = length;
    return length;
}

void FreeCommand(uint8_t* buffer) {
    delete[] buffer;
}

std::vector<uint8_t> BuildPacket(int32_t command, int32_t type, std::span<const uint8_t> payload) {
    std::vector<uint8_t> packet;
    bool clearSize = false;
    // Sizes beyond int32_t range are refused before the narrowing cast.
    if (payload.size() > 0x7FFFFFFF) return {};
    if (Compose(command, type, payload.data(), static_cast<int32_t>(payload.size()), packet,
                clearSize) <= 0)
        return {};
    return packet;
}

}  // namespace prn
