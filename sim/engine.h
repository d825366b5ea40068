#pragma once
// The printer's core, shared by all transports: its memory, its mode, the
// reply to each command, the fault rules, the packet record and the
// firmware it received. Every member is safe to call from any thread.

#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "sim/commands.h"
#include "sim/config.h"
#include "sim/printer_data.h"
#include "sim/response.h"
#include "sim/types.h"

namespace prn::sim {

class Engine {
  public:
    explicit Engine(const SimConfig& config);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Loads the state file (if configured and present) and opens the log.
    bool Init(std::string* error);

    const SimConfig& Config() const { return config_; }
    const Identity& Id() const { return id_; }
    std::array<uint8_t, 6> ModuleIdentity() const { return id_.mac; }

    // Acts on one command and builds its reply.
    Response Execute(const Command& command);
    // Whether Normal-mode firmware is accepted now (the "ready print" state).
    bool ReadyForFirmware() const;

    // The 40 status bytes of the module's status reply and the USB vendor request.
    std::vector<uint8_t> DeviceStatus() const;

    // Faults.
    void AddFault(const FaultRule& rule);
    void ClearFaults();
    std::optional<FaultRule> TakeCommandFault(Transport t, const Command& c);
    std::optional<FaultRule> TakeConnectionFault(Transport t);
    // A rule for the next vendor status requests (transport UsbVendor, no command).
    std::optional<FaultRule> TakeVendorFault();
    void SetModuleSilent(bool silent) {
        std::lock_guard l(mu_);
        module_silent_ = silent;
    }
    bool ModuleSilent() const {
        std::lock_guard l(mu_);
        return module_silent_;
    }

    // Packet record.
    int NextConnectionId();
    void Record(Transport t, int connection, std::span<const uint8_t> bytes);
    std::vector<Packet> Packets() const;
    void ClearPackets();
    bool WaitForPackets(std::size_t count, std::chrono::milliseconds timeout) const;

    // Firmware.
    void FirmwareNormal(std::vector<uint8_t> image, std::size_t announced, bool complete);
    void RootBegin();
    void RootAppend(std::span<const uint8_t> bytes);
    void RootEnd();
    FirmwareReceived Firmware() const;
    bool UpdateMode() const {
        std::lock_guard l(mu_);
        return update_mode_;
    }
    void SetUpdateMode(bool on) {
        std::lock_guard l(mu_);
        update_mode_ = on;
    }

    // Memory, for tests and the program.
    std::optional<BlockImage> Block(BlockSpace space, uint16_t code) const;
    bool SetBlock(BlockSpace space, uint16_t code, const BlockImage& image);
    std::optional<std::vector<uint8_t>> Item(uint16_t code) const;
    bool SetItem(uint16_t code, std::vector<uint8_t> bytes);
    void SetStatus(uint32_t main, uint32_t error, uint32_t warning);
    void SetTemperatures(int16_t head, int16_t heater);
    std::string ModelId() const;
    void SetModelId(std::string text);
    std::string VersionRecord() const;
    void SetVersionRecord(std::string text);
    int Mode() const;
    uint8_t Eds() const;
    // After a restart: back to the normal mode.
    void ResetAfterRestart();
    std::string LastStateError() const;

  private:
    void SaveLocked();
    void LogLocked(const Packet& p);

    const SimConfig config_;
    Identity id_;
    mutable std::mutex mu_;
    mutable std::condition_variable packets_cv_;
    PrinterData data_;
    int mode_ = 2;
    bool module_silent_ = false;
    bool update_mode_ = false;
    std::vector<FaultRule> faults_;
    std::vector<Packet> packets_;
    int next_connection_ = 0;
    FirmwareReceived firmware_;
    std::string state_error_;
    std::FILE* log_ = nullptr;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace prn::sim
