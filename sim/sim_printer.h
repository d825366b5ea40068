#pragma once
// A simulated printer: the command protocol on TCP and on a simulated USB
// device, and the network module on UDP, over one shared printer state.
//
//   SimConfig c;
//   c.tcp_address = "127.0.0.2";
//   c.usb_port = 1;
//   c.usb_dir = dir;
//   SimPrinter p(c);
//   if (!p.Start(&error)) ...
//
// Start() brings every transport up before it returns. The destructor (or
// Stop()) ends and joins every thread and removes the USB sockets.

#include <array>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sim/config.h"
#include "sim/printer_data.h"
#include "sim/types.h"

namespace prn::sim {

class Engine;

class SimPrinter {
  public:
    explicit SimPrinter(SimConfig config);
    ~SimPrinter();
    SimPrinter(const SimPrinter&) = delete;
    SimPrinter& operator=(const SimPrinter&) = delete;

    // False with a one-line reason when a transport cannot be set up (bad
    // address, port in use, another printer on the same USB port, bad state file).
    bool Start(std::string* error = nullptr);
    void Stop();

    // On line: transports up (false while restarting or staying away).
    bool Online() const;
    bool WaitOnline(bool online, std::chrono::milliseconds timeout) const;
    int Restarts() const;  // restarts begun since Start
    // Restart as after ServiceCommand 0x130.
    void Restart();
    // While set, a restarting printer stays away; clearing it brings a
    // printer that stays away back (at once if its restart time is over).
    void SetStayAway(bool stay_away);

    uint16_t TcpPort() const;     // the bound port (useful with tcp_port 0)
    uint16_t ModulePort() const;  // likewise for the module
    std::string UsbDataPath() const;
    std::string UsbVendorPath() const;
    std::string UsbLockPath() const;
    std::string UsbSerialPath() const;
    std::array<uint8_t, 6> ModuleIdentity() const;

    // The printer's memory.
    std::optional<BlockImage> Block(BlockSpace space, uint16_t code) const;
    bool SetBlock(BlockSpace space, uint16_t code, const BlockImage& image);
    std::optional<std::vector<uint8_t>> Item(uint16_t code) const;
    bool SetItem(uint16_t code,
                 std::vector<uint8_t> bytes);  // the item's size is the caller's business
    std::string ServicePassword() const;       // up to the first zero byte
    void SetStatus(uint32_t main, uint32_t error, uint32_t warning);
    void SetTemperatures(int16_t head_centi, int16_t heater_centi);  // hundredths of a degree
    std::string ModelId() const;
    void SetModelId(std::string text);
    std::string VersionRecord() const;
    void SetVersionRecord(std::string text);
    int Mode() const;  // the last ModeSelect (2 after start and restart)
    uint8_t Eds() const;
    std::string LastStateError() const;  // why the state file could not be written, if so

    // Faults.
    void AddFault(const FaultRule& rule);
    void ClearFaults();  // also ends a silent module
    void SetModuleSilent(bool silent);

    // Every packet received, in order.
    std::vector<Packet> Packets() const;
    void ClearPackets();
    bool WaitForPackets(std::size_t count, std::chrono::milliseconds timeout) const;

    // Firmware.
    FirmwareReceived Firmware() const;
    void SetUpdateMode(bool on);  // applies to connections opened afterwards

  private:
    struct Services;
    bool BringUp(std::string* error);
    void TakeDown();
    void Supervise();
    void RequestRestart();

    const SimConfig config_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Services> services_;  // Start and the supervisor thread only
    uint16_t tcp_port_ = 0;
    uint16_t module_port_ = 0;
    bool lock_created_ = false;

    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    bool running_ = false;
    bool stopping_ = false;
    bool restart_requested_ = false;
    bool stay_away_ = false;
    bool online_ = false;
    int restarts_ = 0;
    std::thread supervisor_;
};

}  // namespace prn::sim
