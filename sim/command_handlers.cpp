/*
 * Turns each decoded command into the printer's reply. HandleCommand refuses a damaged command,
 * then looks up the handler for its kind in a fixed table. Each handler reads or changes the
 * printer's data, its mode and the changed flag through HandlerState. Replies are echoed command
 * bytes plus data, held as one or more pieces, with a LengthField where the reply carries a
 * length; an empty Response sends nothing. ReadRecord works only in mode 0 and ServiceCommand only
 * in mode 1, and ModeSelect is what changes the mode.
 */
#include "sim/command_handlers.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace prn::sim {
namespace {

constexpr uint8_t kBlockReplyLength = 0x20;  // byte 4 of a 32-byte block reply
constexpr std::size_t kRfidTextSize = 16;

// Clipped to the span's size, so a short command gives a shorter echo instead of a read past its
// end.
std::vector<uint8_t> Echo(std::span<const uint8_t> bytes, std::size_t n) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size()))};
}

Response Reply(std::vector<uint8_t> bytes) {
    Response r;
    r.pieces.push_back(std::move(bytes));
    return r;
}

// 1C xx BH BL 20 00 00 00 + 32 bytes.
Response BlockReply(std::span<const uint8_t> cmd, const BlockImage& image) {
    // For 1C 72 00 10 00 00 00 00 the reply is 1C 72 00 10 20 00 00 00 and the 32 block bytes, 40
    // in all; the LengthField names the four bytes from offset 4 that were just written.
    std::vector<uint8_t> out = Echo(cmd, 4);
    out.insert(out.end(), {kBlockReplyLength, 0, 0, 0});
    out.insert(out.end(), image.begin(), image.end());
    Response r = Reply(std::move(out));
    r.length_field = LengthField{4, 4, false};
    return r;
}

// Echoed head, a 16-bit little-endian length, then the data.
Response LengthReply(std::span<const uint8_t> head, std::span<const uint8_t> data) {
    // For 1D 52 09 05 with 3 data bytes the reply is 1D 52 09 05 03 00 and the data; the length
    // sits right after the echoed head.
    std::vector<uint8_t> out(head.begin(), head.end());
    out.push_back(0);
    out.push_back(0);
    PutLe16(&out[head.size()], static_cast<uint16_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    Response r = Reply(std::move(out));
    r.length_field = LengthField{head.size(), 2, false};
    return r;
}

Response ReadBlock(const Command& c, HandlerState& s) {
    // The model id block is served as length-prefixed text after the first 4 command bytes; any
    // other code must be a known setting block or is refused.
    if (c.code == kModelIdBlock) {
        const auto* text = reinterpret_cast<const uint8_t*>(s.data.model_id.data());
        return LengthReply(c.bytes.first(4), {text, s.data.model_id.size()});
    }
    auto it = s.data.setting_blocks.find(static_cast<uint16_t>(c.code));
    if (it == s.data.setting_blocks.end()) return Refusal();
    return BlockReply(c.bytes, it->second);
}

Response ReadStatusBlock(const Command& c, HandlerState& s) {
    auto it = s.data.status_blocks.find(static_cast<uint16_t>(c.code));
    if (it == s.data.status_blocks.end()) return Refusal();
    return BlockReply(c.bytes, it->second);
}

Response WriteBlock(const Command& c, HandlerState& s) {
    if (c.code == kModelIdBlock) {  // the one-byte EDS selection
        if (c.payload.size() != 1 || c.payload[0] > 1) return Refusal();
        s.data.eds = c.payload[0];
    } else {
        auto it = s.data.setting_blocks.find(static_cast<uint16_t>(c.code));
        // Other blocks must exist and are overwritten whole with exactly kBlockSize bytes; changed
        // is set only once a write is taken.
        if (it == s.data.setting_blocks.end() || c.payload.size() != kBlockSize) return Refusal();
        std::copy(c.payload.begin(), c.payload.end(), it->second.begin());
    }
    s.changed = true;
    return Reply(Echo(c.bytes, 8));
}

// Each of the three RFID types has a fixed text; the reply is 8 echoed bytes and that text
// zero-padded to 16, 24 bytes in all.
Response Rfid(const Command& c, HandlerState&) {
    const char* text = c.code == 0x8000   ? "No Card"
                       : c.code == 0x8100 ? "RFID Ready"
                       : c.code == 0x8200 ? "RFID Stopped"
                                          : nullptr;
    if (!text) return Refusal();
    std::vector<uint8_t> out = Echo(c.bytes, 8);
    out.resize(8 + kRfidTextSize, 0);
    std::memcpy(&out[8], text, std::strlen(text));
    return Reply(std::move(out));
}

Response ReadItem(const Command& c, HandlerState& s) {
    auto it = s.data.items.find(static_cast<uint16_t>(c.code));
    if (it == s.data.items.end()) return Refusal();
    return LengthReply(c.bytes, it->second);
}

Response WriteItem(const Command& c, HandlerState& s) {
    // The item each WriteItem type stores into.
    static constexpr std::pair<uint32_t, uint16_t> kTargets[] = {
        {kWriteItemWord, kItemWord},
        {kWriteItemHeadSerial, kItemHeadSerial},
        {kWriteItemPassword, kItemPassword},
        {kWriteItemCustomerChars, kItemCustomerChars},
    };
    const auto* target = std::find_if(std::begin(kTargets), std::end(kTargets),
                                      [&](const auto& t) { return t.first == c.code; });
    if (target == std::end(kTargets)) return Refusal();
    // The stored item keeps its size: it is zeroed, then the payload is copied up to that size, so
    // 2 bytes into a 6-byte item leave 4 zeros and a longer payload is cut.
    std::vector<uint8_t>& v = s.data.items[target->second];
    std::fill(v.begin(), v.end(), 0);
    std::copy_n(c.payload.begin(), std::min(c.payload.size(), v.size()), v.begin());
    s.changed = true;
    return {};  // accepted writes have no reply: the client sends them without reading
}

Response ReadRecord(const Command& c, HandlerState& s) {
    // The version record is served in mode 0 only, as the client asks for it.
    if (c.code != kVersionRecordType || s.mode != 0) return Refusal();
    // The reply is 4 echoed bytes, the record length as big-endian 16 bits, then the record.
    std::vector<uint8_t> all = Echo(c.bytes, 4);
    all.resize(6);
    PutBe16(&all[4], static_cast<uint16_t>(s.data.version_record.size()));
    all.insert(all.end(), s.data.version_record.begin(), s.data.version_record.end());
    Response r;
    const std::size_t pieces = static_cast<std::size_t>(std::max(1, s.config.version_pieces));
    // Rounded-up piece size: a 26-byte reply in 3 pieces gives 9, 9 and 8, while asking for 64
    // gives size 1 and so only 26 pieces.
    const std::size_t size = (all.size() + pieces - 1) / pieces;
    for (std::size_t at = 0; at < all.size(); at += size)
        r.pieces.emplace_back(
            all.begin() + static_cast<std::ptrdiff_t>(at),
            all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), at + size)));
    r.length_field = LengthField{4, 2, true};
    return r;
}

Response ModeSelect(const Command& c, HandlerState& s) {
    // The mode changes before any reply is built; the decoder admits only modes 0 to 2.
    s.mode = static_cast<int>(c.code);
    if (c.code != 0) return {};  // modes 1 and 2 are sent without a read
    return Reply(Echo(c.bytes, kModeSelectSize));
}

Response ServiceCommand(const Command& c, HandlerState& s) {
    // Service commands act only in the service mode 1.
    if (s.mode != 1) return Refusal();
    Response r;
    switch (c.code) {
        case kServiceRestart:
            r.restart = true;
            return r;  // sent without a read
        case kServiceRestore:
        case kServiceRestoreFactory:
            // Both restore codes reset the settings, ask for a restart and reply with the first 3
            // command bytes.
            RestoreSettings(s.data, s.id);
            s.changed = true;
            r.restart = true;
            break;
        case kServiceClearCleanInfo: {
            std::vector<uint8_t>& info = s.data.items[kItemCleanInfo];
            // Clears the cleaning record from byte 16 on, keeping its first 16 bytes.
            std::fill(info.begin() + 16, info.end(), 0);
            s.changed = true;
            break;
        }
        default:
            return Refusal();
    }
    r.pieces.push_back(Echo(c.bytes, 3));
    return r;
}

Response EscI(const Command& c, HandlerState&) {
    return Reply(Echo(c.bytes, 8));
}

// Cmd::Firmware has none: the session receives firmware itself.
using Handler = Response (*)(const Command&, HandlerState&);
// Searched linearly by HandleCommand; a command kind with no entry gets a refusal.
constexpr std::pair<Cmd, Handler> kHandlers[] = {
    {Cmd::ReadBlock, ReadBlock},
    {Cmd::ReadStatusBlock, ReadStatusBlock},
    {Cmd::WriteBlock, WriteBlock},
    {Cmd::Rfid, Rfid},
    {Cmd::ReadItem, ReadItem},
    {Cmd::WriteItem, WriteItem},
    {Cmd::ReadRecord, ReadRecord},
    {Cmd::ModeSelect, ModeSelect},
    {Cmd::ServiceCommand, ServiceCommand},
    {Cmd::EscI, EscI},
};

}  // namespace

Response Refusal() {
    return Reply({kRefusal});
}

Response HandleCommand(const Command& c, HandlerState& s) {
    // Damage is checked before any handler runs, so a WriteItem with a wrong sum changes nothing.
    if (!c.intact) return Refusal();
    const auto* h = std::find_if(std::begin(kHandlers), std::end(kHandlers),
                                 [&](const auto& entry) { return entry.first == c.cmd; });
    return h == std::end(kHandlers) ? Refusal() : h->second(c, s);
}

}  // namespace prn::sim
