#include "sim/engine.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sim/packet_log.h"
#include "sim/status_codes.h"

namespace prn::sim {
namespace {

constexpr uint8_t kBlockReplyLength = 0x20;  // byte 4 of a 32-byte block reply
constexpr std::size_t kDeviceStatusSize = 40;
constexpr std::size_t kRfidTextSize = 16;

std::optional<std::array<uint8_t, 4>> ParseDotted(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    in_addr a{};
    if (::inet_pton(AF_INET, text->c_str(), &a) != 1) return std::nullopt;
    std::array<uint8_t, 4> out{};
    std::memcpy(out.data(), &a.s_addr, 4);  // network order is dotted order
    return out;
}

Identity MakeIdentity(const SimConfig& c) {
    Identity id;
    id.address = ParseDotted(c.tcp_address);
    id.password = c.service_password.substr(0, kPasswordSize);
    id.model_id = c.model_id;
    if (c.identity) {
        id.mac = *c.identity;
    } else if (id.address) {
        id.mac = {0x00, 0x1B, 0x4A, (*id.address)[1], (*id.address)[2], (*id.address)[3]};
    } else {
        id.mac = {0x00, 0x1B, 0x4A, 0x55, 0x00, static_cast<uint8_t>(c.usb_port.value_or(0))};
    }
    return id;
}

std::vector<uint8_t> Echo(std::span<const uint8_t> bytes, std::size_t n) {
    return {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(n, bytes.size()))};
}

// 1C xx BH BL 20 00 00 00 + 32 bytes.
Response BlockReply(std::span<const uint8_t> cmd, const BlockImage& image) {
    Response r;
    std::vector<uint8_t> out = Echo(cmd, 4);
    out.insert(out.end(), {kBlockReplyLength, 0, 0, 0});
    out.insert(out.end(), image.begin(), image.end());
    r.pieces.push_back(std::move(out));
    r.length_field = LengthField{4, 4, false};
    return r;
}

// Echoed head, a 16-bit little-endian length, then the data.
Response LengthReply(std::span<const uint8_t> head, std::span<const uint8_t> data) {
    Response r;
    std::vector<uint8_t> out(head.begin(), head.end());
    out.push_back(0);
    out.push_back(0);
    PutLe16(&out[head.size()], static_cast<uint16_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    r.pieces.push_back(std::move(out));
    r.length_field = LengthField{head.size(), 2, false};
    return r;
}

bool Matches(const FaultRule& r, Transport t, const Command* c) {
    // A rule naming no transport is for the command channels only.
    if (r.transport ? *r.transport != t : t != Transport::Tcp && t != Transport::Usb) return false;
    if (!c) return true;
    if (r.command && *r.command != c->cmd) return false;
    if (r.command && r.code && *r.code != c->code) return false;
    return true;
}

}  // namespace

Engine::Engine(const SimConfig& config) : config_(config), id_(MakeIdentity(config)) {
    data_ = DefaultPrinterData(id_);
    update_mode_ = config.update_mode;
}

Engine::~Engine() {
    if (log_) std::fclose(log_);
}

bool Engine::Init(std::string* error) {
    std::lock_guard l(mu_);
    if (!config_.state_file.empty()) {
        struct stat st {};
        if (::stat(config_.state_file.c_str(), &st) == 0) {
            if (!LoadState(config_.state_file, data_, error)) return false;
        } else if (errno != ENOENT) {
            if (error) *error = config_.state_file + ": " + std::strerror(errno);
            return false;
        }
    }
    if (!config_.log_file.empty() && !log_) {
        const int fd =
            ::open(config_.log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0 || !(log_ = ::fdopen(fd, "a"))) {
            if (fd >= 0) ::close(fd);
            if (error) *error = config_.log_file + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

Response Engine::Refusal() const {
    Response r;
    r.pieces.push_back({kRefusal});
    return r;
}

Response Engine::Execute(const Command& c) {
    std::lock_guard l(mu_);
    bool changed = false;
    Response r = ExecuteLocked(c, changed);
    if (changed) SaveLocked();
    return r;
}

Response Engine::ExecuteLocked(const Command& c, bool& changed) {
    if (!c.intact) return Refusal();
    switch (c.cmd) {
        case Cmd::ReadBlock: {
            if (c.code == kModelIdBlock) {
                const auto* text = reinterpret_cast<const uint8_t*>(data_.model_id.data());
                return LengthReply(c.bytes.first(4), {text, data_.model_id.size()});
            }
            auto it = data_.setting_blocks.find(static_cast<uint16_t>(c.code));
            if (it == data_.setting_blocks.end()) return Refusal();
            return BlockReply(c.bytes, it->second);
        }
        case Cmd::ReadStatusBlock: {
            auto it = data_.status_blocks.find(static_cast<uint16_t>(c.code));
            if (it == data_.status_blocks.end()) return Refusal();
            return BlockReply(c.bytes, it->second);
        }
        case Cmd::WriteBlock: {
            if (c.code == kModelIdBlock) {  // the one-byte EDS selection
                if (c.payload.size() != 1 || c.payload[0] > 1) return Refusal();
                data_.eds = c.payload[0];
                changed = true;
            } else {
                auto it = data_.setting_blocks.find(static_cast<uint16_t>(c.code));
                if (it == data_.setting_blocks.end() || c.payload.size() != kBlockSize)
                    return Refusal();
                std::copy(c.payload.begin(), c.payload.end(), it->second.begin());
                changed = true;
            }
            Response r;
            r.pieces.push_back(Echo(c.bytes, 8));
            return r;
        }
        case Cmd::Rfid: {
            const char* text = c.code == 0x8000   ? "No Card"
                               : c.code == 0x8100 ? "RFID Ready"
                               : c.code == 0x8200 ? "RFID Stopped"
                                                  : nullptr;
            if (!text) return Refusal();
            Response r;
            std::vector<uint8_t> out = Echo(c.bytes, 8);
            out.resize(8 + kRfidTextSize, 0);
            std::memcpy(&out[8], text, std::strlen(text));
            r.pieces.push_back(std::move(out));
            return r;
        }
        case Cmd::ReadItem: {
            auto it = data_.items.find(static_cast<uint16_t>(c.code));
            if (it == data_.items.end()) return Refusal();
            return LengthReply(c.bytes, it->second);
        }
        case Cmd::WriteItem: {
            // Accepted writes have no reply: the client sends them without reading.
            auto store = [&](uint16_t item, std::span<const uint8_t> bytes) {
                std::vector<uint8_t>& v = data_.items[item];
                std::fill(v.begin(), v.end(), 0);
                std::copy_n(bytes.begin(), std::min(bytes.size(), v.size()), v.begin());
                changed = true;
                return Response{};
            };
            switch (c.code) {
                case kWriteItemWord:
                    return store(kItemWord, c.payload);
                case kWriteItemHeadSerial:
                    return store(kItemHeadSerial, c.payload);
                case kWriteItemPassword:
                    return store(kItemPassword, c.payload);
                case kWriteItemCustomerChars:
                    return store(kItemCustomerChars, c.payload);
                default:
                    return Refusal();
            }
        }
        case Cmd::ReadRecord: {
            // The version record is served in mode 0 only, as the client asks for it.
            if (c.code != kVersionRecordType || mode_ != 0) return Refusal();
            std::vector<uint8_t> all = Echo(c.bytes, 4);
            all.resize(6);
            PutBe16(&all[4], static_cast<uint16_t>(data_.version_record.size()));
            all.insert(all.end(), data_.version_record.begin(), data_.version_record.end());
            Response r;
            const std::size_t pieces =
                static_cast<std::size_t>(std::max(1, config_.version_pieces));
            const std::size_t size = (all.size() + pieces - 1) / pieces;
            for (std::size_t at = 0; at < all.size(); at += size)
                r.pieces.emplace_back(
                    all.begin() + static_cast<std::ptrdiff_t>(at),
                    all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), at + size)));
            r.length_field = LengthField{4, 2, true};
            return r;
        }
        case Cmd::ModeSelect: {
            mode_ = static_cast<int>(c.code);
            Response r;
            if (c.code == 0)
                r.pieces.push_back(
                    Echo(c.bytes, kModeSelectSize));  // modes 1 and 2 are sent without a read
            return r;
        }
        case Cmd::ServiceCommand: {
            // Service commands act only in the service mode 1.
            if (mode_ != 1) return Refusal();
            Response r;
            switch (c.code) {
                case kServiceRestart:
                    r.restart = true;
                    return r;  // sent without a read
                case kServiceRestore:
                case kServiceRestoreFactory:
                    RestoreSettings(data_, id_);
                    changed = true;
                    r.restart = true;
                    break;
                case kServiceClearCleanInfo: {
                    std::vector<uint8_t>& info = data_.items[kItemCleanInfo];
                    std::fill(info.begin() + 16, info.end(), 0);
                    changed = true;
                    break;
                }
                default:
                    return Refusal();
            }
            r.pieces.push_back(Echo(c.bytes, 3));
            return r;
        }
        case Cmd::EscI: {
            Response r;
            r.pieces.push_back(Echo(c.bytes, 8));
            return r;
        }
        case Cmd::Firmware:
            break;  // the session receives firmware itself
    }
    return Refusal();
}

bool Engine::ReadyForFirmware() const {
    std::lock_guard l(mu_);
    const BlockImage& s = data_.status_blocks.at(kStatusBlock);
    return GetBe32(&s[kStatusMain]) == status::kMainReadyPrint &&
           GetBe32(&s[kStatusError]) == status::kErrorNone;
}

std::vector<uint8_t> Engine::DeviceStatus() const {
    std::lock_guard l(mu_);
    const BlockImage& s = data_.status_blocks.at(kStatusBlock);
    std::vector<uint8_t> out(kDeviceStatusSize, 0);
    std::copy_n(&s[kStatusMain], 4, &out[0]);
    std::copy_n(&s[kStatusError], 4, &out[4]);
    std::copy_n(&s[kStatusWarning], 4, &out[8]);
    std::copy_n(&s[kStatusHeadTemp], 2, &out[12]);
    std::copy_n(&s[kStatusHeaterTemp], 2, &out[14]);
    std::copy(id_.mac.begin(), id_.mac.end(), &out[16]);
    return out;
}

void Engine::AddFault(const FaultRule& rule) {
    std::lock_guard l(mu_);
    faults_.push_back(rule);
}

void Engine::ClearFaults() {
    std::lock_guard l(mu_);
    faults_.clear();
    module_silent_ = false;
}

std::optional<FaultRule> Engine::TakeCommandFault(Transport t, const Command& c) {
    std::lock_guard l(mu_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->per_connection || !Matches(*it, t, &c)) continue;
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        FaultRule rule = *it;
        if (it->times > 0 && --it->times == 0) faults_.erase(it);
        return rule;
    }
    return std::nullopt;
}

std::optional<FaultRule> Engine::TakeVendorFault() {
    std::lock_guard l(mu_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (it->per_connection || it->command || !Matches(*it, Transport::UsbVendor, nullptr))
            continue;
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        FaultRule rule = *it;
        if (it->times > 0 && --it->times == 0) faults_.erase(it);
        return rule;
    }
    return std::nullopt;
}

std::optional<FaultRule> Engine::TakeConnectionFault(Transport t) {
    std::lock_guard l(mu_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!it->per_connection || !Matches(*it, t, nullptr)) continue;
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        FaultRule rule = *it;
        if (it->times > 0 && --it->times == 0) faults_.erase(it);
        return rule;
    }
    return std::nullopt;
}

int Engine::NextConnectionId() {
    std::lock_guard l(mu_);
    return ++next_connection_;
}

void Engine::Record(Transport t, int connection, std::span<const uint8_t> bytes) {
    std::lock_guard l(mu_);
    packets_.push_back(
        {std::chrono::steady_clock::now(), t, connection, {bytes.begin(), bytes.end()}});
    LogLocked(packets_.back());
    if (config_.record_limit && packets_.size() > config_.record_limit)
        packets_.erase(
            packets_.begin(),
            packets_.begin() + static_cast<std::ptrdiff_t>(packets_.size() - config_.record_limit));
    packets_cv_.notify_all();
}

void Engine::LogLocked(const Packet& p) {
    if (!log_) return;
    std::fprintf(log_, "%s\n", FormatPacketLine(p, start_).c_str());
    std::fflush(log_);
}

std::vector<Packet> Engine::Packets() const {
    std::lock_guard l(mu_);
    return packets_;
}

void Engine::ClearPackets() {
    std::lock_guard l(mu_);
    packets_.clear();
}

bool Engine::WaitForPackets(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock l(mu_);
    return packets_cv_.wait_for(l, timeout, [&] { return packets_.size() >= count; });
}

void Engine::FirmwareNormal(std::vector<uint8_t> image, std::size_t announced, bool complete) {
    std::lock_guard l(mu_);
    firmware_.mode = FirmwareMode::Normal;
    firmware_.image = std::move(image);
    firmware_.announced = announced;
    firmware_.complete = complete;
    if (complete) ++firmware_.images;
}

void Engine::RootBegin() {
    std::lock_guard l(mu_);
    firmware_.mode = FirmwareMode::Root;
    firmware_.image.clear();
    firmware_.announced = 0;
    firmware_.complete = false;
}

void Engine::RootAppend(std::span<const uint8_t> bytes) {
    std::lock_guard l(mu_);
    firmware_.image.insert(firmware_.image.end(), bytes.begin(), bytes.end());
}

void Engine::RootEnd() {
    std::lock_guard l(mu_);
    if (firmware_.image.empty()) return;  // an open without data is no image
    firmware_.complete = true;
    ++firmware_.images;
}

FirmwareReceived Engine::Firmware() const {
    std::lock_guard l(mu_);
    return firmware_;
}

std::optional<BlockImage> Engine::Block(BlockSpace space, uint16_t code) const {
    std::lock_guard l(mu_);
    const auto& map = space == BlockSpace::Setting ? data_.setting_blocks : data_.status_blocks;
    auto it = map.find(code);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

bool Engine::SetBlock(BlockSpace space, uint16_t code, const BlockImage& image) {
    std::lock_guard l(mu_);
    auto& map = space == BlockSpace::Setting ? data_.setting_blocks : data_.status_blocks;
    auto it = map.find(code);
    if (it == map.end()) return false;
    it->second = image;
    return true;
}

std::optional<std::vector<uint8_t>> Engine::Item(uint16_t code) const {
    std::lock_guard l(mu_);
    auto it = data_.items.find(code);
    if (it == data_.items.end()) return std::nullopt;
    return it->second;
}

bool Engine::SetItem(uint16_t code, std::vector<uint8_t> bytes) {
    std::lock_guard l(mu_);
    auto it = data_.items.find(code);
    if (it == data_.items.end()) return false;
    it->second = std::move(bytes);
    return true;
}

void Engine::SetStatus(uint32_t main, uint32_t error, uint32_t warning) {
    std::lock_guard l(mu_);
    BlockImage& s = data_.status_blocks.at(kStatusBlock);
    PutBe32(&s[kStatusMain], main);
    PutBe32(&s[kStatusError], error);
    PutBe32(&s[kStatusWarning], warning);
}

void Engine::SetTemperatures(int16_t head, int16_t heater) {
    std::lock_guard l(mu_);
    BlockImage& s = data_.status_blocks.at(kStatusBlock);
    PutLe16(&s[kStatusHeadTemp], static_cast<uint16_t>(head));
    PutLe16(&s[kStatusHeaterTemp], static_cast<uint16_t>(heater));
}

std::string Engine::ModelId() const {
    std::lock_guard l(mu_);
    return data_.model_id;
}

void Engine::SetModelId(std::string text) {
    std::lock_guard l(mu_);
    data_.model_id = std::move(text);
}

std::string Engine::VersionRecord() const {
    std::lock_guard l(mu_);
    return data_.version_record;
}

void Engine::SetVersionRecord(std::string text) {
    std::lock_guard l(mu_);
    data_.version_record = std::move(text);
}

int Engine::Mode() const {
    std::lock_guard l(mu_);
    return mode_;
}

uint8_t Engine::Eds() const {
    std::lock_guard l(mu_);
    return data_.eds;
}

void Engine::ResetAfterRestart() {
    std::lock_guard l(mu_);
    mode_ = 2;
}

std::string Engine::LastStateError() const {
    std::lock_guard l(mu_);
    return state_error_;
}

void Engine::SaveLocked() {
    if (config_.state_file.empty()) return;
    std::string error;
    if (!SaveState(config_.state_file, data_, &error)) state_error_ = error;
}

}  // namespace prn::sim
