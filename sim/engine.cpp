/*
 * Serializes every public method on the one mutex mu_, so commands, fault lookups, the packet
 * record and firmware capture never interleave; the helpers ending in Locked expect that lock to
 * be held already. The constructor derives the identity from the configuration and seeds printer
 * memory from it. Init then loads the state file and opens the log; until it runs, the defaults
 * stand and nothing is logged. Execute hands each command to the shared handlers together with the
 * live data and mode, and writes the state file only when a handler reports a change. TakeFault
 * consumes fault rules in list order, and three filters decide which rules each transport sees.
 */
#include "sim/engine.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "sim/command_handlers.h"
#include "sim/packet_log.h"
#include "sim/status_codes.h"

namespace prn::sim {
namespace {

// Only bytes 0-21 are filled (status words, temperatures, MAC); the remaining 18 stay zero.
constexpr std::size_t kDeviceStatusSize = 40;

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
    // Only the first kPasswordSize bytes of the configured password are kept.
    id.password = c.service_password.substr(0, kPasswordSize);
    id.model_id = c.model_id;
    if (c.identity) {
        id.mac = *c.identity;
    } else if (id.address) {
        id.mac = {0x00, 0x1B, 0x4A, (*id.address)[1], (*id.address)[2], (*id.address)[3]};
    } else {
        // With neither identity nor address, the USB port number is truncated to one byte: port
        // 300 gives 44, and no port gives 0.
        id.mac = {0x00, 0x1B, 0x4A, 0x55, 0x00, static_cast<uint8_t>(c.usb_port.value_or(0))};
    }
    return id;
}

// Decides whether one rule covers a transport and, when a command is given, that command and its
// code.
bool Matches(const FaultRule& r, Transport t, const Command* c) {
    // A rule naming no transport is for the command channels only.
    if (r.transport ? *r.transport != t : t != Transport::Tcp && t != Transport::Usb) return false;
    // Connection and vendor lookups pass no command, so the command and code filters are not
    // checked here.
    if (!c) return true;
    if (r.command && *r.command != c->cmd) return false;
    // A code only narrows a rule that also names a command.
    if (r.command && r.code && *r.code != c->code) return false;
    return true;
}

// The first rule that applies and has no skips left, counting one use of it
// (a rule used up goes away); each rule that applies but still skips counts
// one skip down.
template <class Applies>
std::optional<FaultRule> TakeFault(std::vector<FaultRule>& faults, Applies applies) {
    for (auto it = faults.begin(); it != faults.end(); ++it) {
        if (!applies(*it)) continue;
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        // Copied first because erase invalidates the iterator. A rule with times 0 or less is
        // never erased and applies without end. For "drop+3*1", the first three matches count skip
        // down to 0, the fourth returns the rule, and times falls to 0 and removes it.
        FaultRule rule = *it;
        if (it->times > 0 && --it->times == 0) faults.erase(it);
        return rule;
    }
    return std::nullopt;
}

}  // namespace

// id_ is declared before data_, so the identity exists when the default memory is built from it.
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
        // A missing file (ENOENT) leaves the defaults; any other stat failure aborts Init with the
        // file name and reason.
        if (::stat(config_.state_file.c_str(), &st) == 0) {
            if (!LoadState(config_.state_file, data_, error)) return false;
        } else if (errno != ENOENT) {
            if (error) *error = config_.state_file + ": " + std::strerror(errno);
            return false;
        }
    }
    // The !log_ test keeps a second Init from opening the log twice.
    if (!config_.log_file.empty() && !log_) {
        // The log appends across runs, is readable by the owner only, and its descriptor is closed
        // on exec.
        const int fd =
            ::open(config_.log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0 || !(log_ = ::fdopen(fd, "a"))) {
            // When fdopen fails, the descriptor is closed here so it is not leaked.
            if (fd >= 0) ::close(fd);
            if (error) *error = config_.log_file + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

Response Engine::Execute(const Command& c) {
    std::lock_guard l(mu_);
    // The handlers work on references to the live config, identity, data and mode, and set changed
    // when the data must be saved.
    HandlerState state{config_, id_, data_, mode_};
    Response r = HandleCommand(c, state);
    // A failed save does not affect the reply; its message is kept for LastStateError.
    if (state.changed) SaveLocked();
    return r;
}

bool Engine::ReadyForFirmware() const {
    std::lock_guard l(mu_);
    // at() throws if the status block is missing. Firmware is accepted only when the main word is
    // "ready print" and the error word is "none".
    const BlockImage& s = data_.status_blocks.at(kStatusBlock);
    return GetBe32(&s[kStatusMain]) == status::kMainReadyPrint &&
           GetBe32(&s[kStatusError]) == status::kErrorNone;
}

// Layout: main 0-3, error 4-7, warning 8-11, head temperature 12-13, heater 14-15, MAC 16-21.
// Bytes are copied as stored, so the words stay big-endian and the temperatures little-endian.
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
    // Clearing faults also makes the module answer again.
    module_silent_ = false;
}

std::optional<FaultRule> Engine::TakeCommandFault(Transport t, const Command& c) {
    std::lock_guard l(mu_);
    return TakeFault(faults_,
                     [&](const FaultRule& r) { return !r.per_connection && Matches(r, t, &c); });
}

std::optional<FaultRule> Engine::TakeVendorFault() {
    std::lock_guard l(mu_);
    return TakeFault(faults_, [](const FaultRule& r) {
        // Only rules that name UsbVendor explicitly and no command qualify, because Matches
        // refuses UsbVendor to rules without a transport.
        return !r.per_connection && !r.command && Matches(r, Transport::UsbVendor, nullptr);
    });
}

std::optional<FaultRule> Engine::TakeConnectionFault(Transport t) {
    std::lock_guard l(mu_);
    return TakeFault(
        faults_, [&](const FaultRule& r) { return r.per_connection && Matches(r, t, nullptr); });
}

int Engine::NextConnectionId() {
    std::lock_guard l(mu_);
    // Ids start at 1.
    return ++next_connection_;
}

void Engine::Record(Transport t, int connection, std::span<const uint8_t> bytes) {
    std::lock_guard l(mu_);
    packets_.push_back(
        {std::chrono::steady_clock::now(), t, connection, {bytes.begin(), bytes.end()}});
    // The packet is logged before trimming, so the log file keeps every packet while the record
    // stays bounded. With a limit of 1000 and 1001 packets, the oldest one is erased.
    LogLocked(packets_.back());
    if (config_.record_limit && packets_.size() > config_.record_limit)
        packets_.erase(
            packets_.begin(),
            packets_.begin() + static_cast<std::ptrdiff_t>(packets_.size() - config_.record_limit));
    // Wakes WaitForPackets callers so they can recheck the count.
    packets_cv_.notify_all();
}

void Engine::LogLocked(const Packet& p) {
    if (!log_) return;
    // Times are seconds since the engine was constructed (start_).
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
    // The count is checked under the lock against the current record; the call returns false on
    // timeout. After ClearPackets, counting starts from zero.
    return packets_cv_.wait_for(l, timeout, [&] { return packets_.size() >= count; });
}

void Engine::FirmwareNormal(std::vector<uint8_t> image, std::size_t announced, bool complete) {
    std::lock_guard l(mu_);
    firmware_.mode = FirmwareMode::Normal;
    firmware_.image = std::move(image);
    firmware_.announced = announced;
    firmware_.complete = complete;
    // images counts only complete images, across both Normal and Root uploads.
    if (complete) ++firmware_.images;
}

void Engine::RootBegin() {
    std::lock_guard l(mu_);
    firmware_.mode = FirmwareMode::Root;
    // Starting a Root upload discards the previous image but keeps the images count.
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
    // Only codes already present can be replaced. Changes made here are not written to the state
    // file; only Execute saves.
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
    // The words are stored big-endian, which ReadyForFirmware and DeviceStatus read back.
    PutBe32(&s[kStatusMain], main);
    PutBe32(&s[kStatusError], error);
    PutBe32(&s[kStatusWarning], warning);
}

void Engine::SetTemperatures(int16_t head, int16_t heater) {
    std::lock_guard l(mu_);
    BlockImage& s = data_.status_blocks.at(kStatusBlock);
    // Negative values are stored in two's complement, little-endian: -5 becomes FB FF.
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
    // Mode 2 is also the mode a new engine starts in.
    mode_ = 2;
}

std::string Engine::LastStateError() const {
    std::lock_guard l(mu_);
    return state_error_;
}

void Engine::SaveLocked() {
    if (config_.state_file.empty()) return;
    std::string error;
    // state_error_ holds the message of the last failed save.
    if (!SaveState(config_.state_file, data_, &error)) state_error_ = error;
}

}  // namespace prn::sim
