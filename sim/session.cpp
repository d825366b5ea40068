/*
 * Turns the packets of one connection into timed reply steps through a small state machine. In
 * Commands it buffers bytes in pending_, decodes as many whole commands as it can, and passes each
 * through the fault lookup, the engine and Reply. A firmware command switches it to collecting the
 * announced number of image bytes, and FinishFirmware then hands the image to the engine and
 * answers once. Discard, RootImage and PrintData swallow every later byte without decoding. The
 * destructor closes an open root image or reports a firmware image cut short as incomplete.
 */
#include "sim/session.h"

#include <algorithm>

namespace prn::sim {
namespace {

// Larger images are refused at the header.
constexpr std::size_t kMaxFirmwareImage = 64u << 20;

// A rule without a command matches every command, and its code is looked at only when a command is
// named too, so a rule with only a code set still matches everything.
bool CodeMatches(const FaultRule& r, const Command& c) {
    if (r.command && *r.command != c.cmd) return false;
    if (r.command && r.code && *r.code != c.code) return false;
    return true;
}

// Writes value into width bytes at offset, high byte first when big_endian; a field reaching past
// the end is left unwritten. Example: width 4, little endian, value 0x01020304 gives 04 03 02 01.
void PutLength(std::vector<uint8_t>& bytes, const LengthField& f, uint32_t value) {
    if (f.offset + f.width > bytes.size()) return;
    for (std::size_t i = 0; i < f.width; ++i) {
        const std::size_t shift = 8 * (f.big_endian ? f.width - 1 - i : i);
        bytes[f.offset + i] = static_cast<uint8_t>(value >> shift);
    }
}

}  // namespace

Session::Session(Engine& engine, Transport transport, std::optional<FaultRule> connection_fault)
    : engine_(engine), transport_(transport), connection_fault_(std::move(connection_fault)) {
    if (connection_fault_ && connection_fault_->kind == FaultKind::Drop) close_at_once_ = true;
    // In update mode a USB connection is taken as a root image from its first byte, while TCP is
    // closed at once.
    if (engine_.UpdateMode()) {
        if (transport_ == Transport::Usb) {
            state_ = State::RootImage;
            engine_.RootBegin();
        } else {
            close_at_once_ = true;
        }
    }
}

Session::~Session() {
    if (state_ == State::RootImage) engine_.RootEnd();
    // A Normal-mode image cut short stays visible as incomplete.
    if (state_ == State::FirmwareBody)
        engine_.FirmwareNormal(std::move(fw_image_), fw_announced_, false);
}

std::optional<FaultRule> Session::FaultFor(const Command& c) {
    if (connection_fault_ && CodeMatches(*connection_fault_, c)) return connection_fault_;
    return engine_.TakeCommandFault(transport_, c);
}

FeedResult Session::Feed(std::span<const uint8_t> packet) {
    FeedResult out;
    switch (state_) {
        // The three byte-sink states return before pending_ is touched, so none of their bytes are
        // ever decoded.
        case State::RootImage:
            engine_.RootAppend(packet);
            return out;
        case State::Discard:
            return out;
        case State::PrintData:
            job_->Append(packet);
            out.job_data = true;
            return out;
        default:
            break;
    }
    pending_.insert(pending_.end(), packet.begin(), packet.end());
    std::size_t at = 0;
    while (at < pending_.size() && !out.close) {
        if (state_ == State::Discard) {
            at = pending_.size();
            break;
        }
        if (state_ == State::FirmwareBody) {
            // Bounded by what the image still lacks, so bytes after the image in the same packet
            // are decoded as commands: announced 10, 6 held, 8 pending gives take 4, and the other
            // 4 go to the decoder.
            const std::size_t take =
                std::min(pending_.size() - at, fw_announced_ - fw_image_.size());
            fw_image_.insert(fw_image_.end(), pending_.begin() + static_cast<std::ptrdiff_t>(at),
                             pending_.begin() + static_cast<std::ptrdiff_t>(at + take));
            at += take;
            if (fw_image_.size() == fw_announced_) FinishFirmware(out);
            continue;
        }
        const Decoded d = DecodeCommand(std::span(pending_).subspan(at));
        // A command split over reads stays in pending_ until the next packet completes it.
        if (d.status == DecodeStatus::NeedMore) break;
        if (d.status == DecodeStatus::Invalid && !engine_.Config().job_dir.empty()) {
            // Print data from here to the end of the connection.
            state_ = State::PrintData;
            job_ = std::make_unique<PrintJob>(engine_);
            job_->Append(std::span(pending_).subspan(at));
            // Reports the packet as pure print data only when the first byte that is not a command
            // starts the buffer.
            out.job_data = at == 0;
            at = pending_.size();
            break;
        }
        if (d.status == DecodeStatus::Invalid) {
            // Not a command: refuse and drop what is left of the packet, so the
            // next packet starts afresh.
            out.steps.push_back({0, {kRefusal}});
            at = pending_.size();
            break;
        }
        at += d.length;
        HandleCommand(d.command, out);
    }
    // Only the consumed bytes are dropped; an incomplete command tail stays for the next Feed.
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
    // Catches an image that is complete once the loop ends, for example one announced with zero
    // bytes as the last command of a packet.
    if (state_ == State::FirmwareBody && fw_image_.size() == fw_announced_) FinishFirmware(out);
    return out;
}

void Session::HandleCommand(const Command& c, FeedResult& out) {
    // Faults are looked up before the engine runs, so Refuse, Silence and Drop keep the command
    // from being executed at all.
    const std::optional<FaultRule> fault = FaultFor(c);
    if (fault) {
        switch (fault->kind) {
            case FaultKind::Refuse:
                out.steps.push_back({0, {kRefusal}});
                return;
            case FaultKind::Silence:
                return;
            case FaultKind::Drop:
                out.close = true;
                return;
            default:
                break;  // the others act and change the reply
        }
    }
    if (c.cmd == Cmd::Firmware) {
        StartFirmware(c, fault, out);
        return;
    }
    Response r = engine_.Execute(c);
    Reply(std::move(r), fault, out);
}

void Session::Reply(Response r, const std::optional<FaultRule>& fault, FeedResult& out) const {
    // Restart is accumulated, so one command asking for it in a packet of several is enough.
    out.restart = out.restart || r.restart;
    // An empty response yields no steps, and no fault is applied to it.
    if (r.pieces.empty()) return;
    if (fault) {
        switch (fault->kind) {
            case FaultKind::ForeignHeader: {
                auto& first = r.pieces.front();
                if (first.size() < 3) first.resize(3, 0);
                // A reply of no command the client sends.
                first[0] = 0x1E;
                first[1] = static_cast<uint8_t>(first[1] ^ 0x20);
                first[2] = static_cast<uint8_t>(first[2] ^ 0xFF);
                break;
            }
            case FaultKind::ShortReply: {
                std::vector<uint8_t> all;
                for (const auto& p : r.pieces) all.insert(all.end(), p.begin(), p.end());
                // A zero keep_bytes keeps half, rounded down (11 bytes keep 5); a keep_bytes
                // larger than the reply keeps all of it.
                const std::size_t keep =
                    fault->keep_bytes ? std::min(fault->keep_bytes, all.size()) : all.size() / 2;
                all.resize(keep);
                r.pieces = {std::move(all)};
                break;
            }
            case FaultKind::OversizedLength:
                // Only responses that name their length field can be given a wrong length.
                if (r.length_field)
                    PutLength(r.pieces.front(), *r.length_field, fault->length_value);
                break;
            default:
                break;
        }
    }
    const int gap = engine_.Config().piece_gap_ms;
    bool first = true;
    for (auto& piece : r.pieces) {
        // Every piece after the first waits piece_gap_ms; a Delay fault replaces only the first
        // piece's wait, which is otherwise 0.
        int delay = first ? 0 : gap;
        if (first && fault && fault->kind == FaultKind::Delay) delay = fault->delay_ms;
        out.steps.push_back({delay, std::move(piece)});
        first = false;
    }
}

void Session::StartFirmware(const Command& c, const std::optional<FaultRule>& fault,
                            FeedResult& out) {
    // For a firmware command c.code carries the announced image size.
    if (!c.intact || c.code > kMaxFirmwareImage || !engine_.ReadyForFirmware()) {
        // A bad header or a printer not in "ready print": refuse once and take
        // the rest of the connection as the image it was meant to carry.
        out.steps.push_back({0, {kRefusal}});
        state_ = State::Discard;
        return;
    }
    fw_header_.assign(c.bytes.begin(), c.bytes.end());
    fw_image_.clear();
    fw_image_.reserve(c.code);
    fw_announced_ = c.code;
    // Refuse, Silence and Drop have already returned in HandleCommand, so only faults that change
    // a reply reach here.
    fw_fault_ = fault;  // applies to the one reply at the end
    state_ = State::FirmwareBody;
}

void Session::FinishFirmware(FeedResult& out) {
    state_ = State::Commands;
    engine_.FirmwareNormal(std::move(fw_image_), fw_announced_, true);
    fw_image_.clear();
    // With restart_after_firmware there is no reply: the connection closes and the printer
    // restarts.
    if (engine_.Config().restart_after_firmware) {
        out.close = true;
        out.restart = true;
        return;
    }
    // One reply: the header's first 8 bytes, as for an accepted block write.
    Response r;
    r.pieces.push_back({fw_header_.begin(), fw_header_.begin() + 8});
    // Offset 4, four bytes, little endian: an OversizedLength fault rewrites bytes 4 to 7 of the
    // echoed header.
    r.length_field = LengthField{4, 4, false};
    Reply(std::move(r), fw_fault_, out);
}

}  // namespace prn::sim
