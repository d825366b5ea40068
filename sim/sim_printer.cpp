/*
 * Runs a simulated printer's life cycle. Start checks the config and initialises the engine, then
 * BringUp opens every listener into one Services bundle, and a supervisor thread waits on cv_ for
 * a stop or a restart. A restart tears Services down, resets the engine, waits restart_ms and for
 * as long as stay_away_ is set, then retries BringUp every 200 ms until it works or a stop
 * arrives. mu_ guards the flags, ports and counters that callers poll, and cv_ wakes both the
 * supervisor and WaitOnline. The remaining public methods forward to the engine.
 */
#include "sim/sim_printer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "sim/engine.h"
#include "sim/servers.h"

namespace prn::sim {
namespace {

// Makes each prefix ending before a '/' and then the whole path, with mode 0700; ones that exist
// are fine. The search starts at index 1, so a leading '/' yields no empty prefix: "a/b/c" makes
// "a", "a/b", "a/b/c".
bool MakeDirs(const std::string& path, std::string* error) {
    std::string partial;
    std::size_t at = 0;
    while (at != std::string::npos) {
        at = path.find('/', at + 1);
        partial = path.substr(0, at);
        if (partial.empty()) continue;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
            if (error) *error = partial + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

// Writes the serial number file whole (a temporary name renamed into place).
bool WriteSerialFile(const std::string& path, const std::string& serial, std::string* error) {
    // Readers see either the old file or the whole new one; on any failure the temporary is
    // removed and errno names the failing step.
    const std::string tmp = path + ".new";
    UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    bool ok = fd.Valid() && ::write(fd.Get(), serial.data(), serial.size()) ==
                                static_cast<ssize_t>(serial.size());
    // Closed before the rename so every byte is written out under the temporary name.
    fd = UniqueFd();
    ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        if (error) *error = path + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
    }
    return ok;
}

}  // namespace

// Everything that exists while the printer is on line. The wake is declared
// first so it outlives the threads that watch it.
struct SimPrinter::Services {
    UniqueFd wake;
    std::unique_ptr<Acceptor> tcp;
    std::unique_ptr<Acceptor> usb_vendor;
    std::unique_ptr<Acceptor> usb_data;
    std::unique_ptr<ModuleServer> module;
    std::vector<std::string> sockets;  // removed when going off line

    ~Services() {
        // The wake is signalled before any reset, because the Acceptor and ModuleServer
        // destructors join threads that end only when they see it.
        if (wake.Valid()) SignalWake(wake.Get());
        // The data socket goes first: clients find a printer by it.
        usb_data.reset();
        // Both socket paths go once the data acceptor has been joined, before the vendor acceptor
        // is.
        for (const std::string& path : sockets) ::unlink(path.c_str());
        usb_vendor.reset();
        tcp.reset();
        module.reset();
    }
};

SimPrinter::SimPrinter(SimConfig config)
    : config_(std::move(config)), engine_(std::make_unique<Engine>(config_)) {
    // Taken from the config, so a printer can stay away from its very first restart.
    stay_away_ = config_.stay_away;
}

SimPrinter::~SimPrinter() {
    Stop();
}

bool SimPrinter::Start(std::string* error) {
    {
        std::lock_guard l(mu_);
        // A second Start while running succeeds without changing anything.
        if (running_) return true;
    }
    if (!config_.tcp_address && !config_.usb_port) {
        if (error) *error = "a printer needs a TCP address or a USB port";
        return false;
    }
    if (config_.usb_port &&
        (*config_.usb_port < 1 || *config_.usb_port > 999 || config_.usb_dir.empty())) {
        if (error) *error = "a USB printer needs a port number from 1 to 999 and a device folder";
        return false;
    }
    if (config_.service_password.size() > kPasswordSize) {
        if (error) *error = "the service password holds at most 6 bytes";
        return false;
    }
    // The engine is initialised before any transport, so a failure here leaves nothing open.
    if (!engine_->Init(error)) return false;
    {
        std::lock_guard l(mu_);
        // Clears what a previous Stop or restart left, so the new supervisor does not end or
        // restart at once.
        stopping_ = false;
        restart_requested_ = false;
    }
    // On failure the partly built Services is destroyed on return, closing any listener already
    // opened.
    if (!BringUp(error)) return false;
    std::lock_guard l(mu_);
    running_ = true;
    online_ = true;
    supervisor_ = std::thread([this] { Supervise(); });
    return true;
}

void SimPrinter::Stop() {
    {
        std::lock_guard l(mu_);
        if (!running_) return;
        stopping_ = true;
    }
    cv_.notify_all();
    // Joined without mu_ held, since the supervisor needs mu_ to see stopping_ and takes
    // everything down before it ends.
    supervisor_.join();
    // The lock and serial files are removed only when this printer made them.
    if (lock_created_) {
        ::unlink(UsbLockPath().c_str());
        if (!config_.usb_serial.empty()) ::unlink(UsbSerialPath().c_str());
    }
    lock_created_ = false;
    std::lock_guard l(mu_);
    running_ = false;
    online_ = false;
}

bool SimPrinter::BringUp(std::string* error) {
    auto s = std::make_unique<Services>();
    s->wake = MakeWake();
    if (!s->wake.Valid()) {
        if (error) *error = std::string("eventfd: ") + std::strerror(errno);
        return false;
    }
    const int wake = s->wake.Get();
    Engine& engine = *engine_;
    auto restart = [this] { RequestRestart(); };

    if (config_.tcp_address) {
        uint16_t port = 0;
        UniqueFd fd = OpenTcpListener(*config_.tcp_address,
                                      tcp_port_ ? tcp_port_ : config_.tcp_port, &port, error);
        if (!fd.Valid()) return false;
        {
            std::lock_guard l(mu_);
            tcp_port_ = port;
        }
        s->tcp = std::make_unique<Acceptor>(
            std::move(fd), wake,
            [&engine, wake, restart](UniqueFd c) {
                ServeCommands(engine, Transport::Tcp, std::move(c), wake, restart);
            },
            config_.tcp_serial);
        // The module exists only alongside TCP and only when the engine's identity carries an
        // address; it reuses the stored port on restarts in the same way.
        if (config_.module && engine.Id().address) {
            UniqueFd udp =
                OpenModuleSocket(module_port_ ? module_port_ : config_.module_port, &port, error);
            if (!udp.Valid()) return false;
            {
                std::lock_guard l(mu_);
                module_port_ = port;
            }
            s->module =
                std::make_unique<ModuleServer>(engine, std::move(udp), wake, *engine.Id().address);
        }
    }

    if (config_.usb_port) {
        if (!MakeDirs(config_.usb_dir, error)) return false;
        // The lock and serial files are made once per Start; restarts keep them.
        if (!lock_created_) {
            UniqueFd lock(::open(UsbLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
            if (!lock.Valid()) {
                if (error) *error = UsbLockPath() + ": " + std::strerror(errno);
                return false;
            }
            lock_created_ = true;
            // Written before the sockets appear, so a lister that finds the
            // device finds its serial number too.
            if (!config_.usb_serial.empty() &&
                !WriteSerialFile(UsbSerialPath(), config_.usb_serial, error))
                return false;
        }
        UniqueFd vendor = OpenUnixListener(UsbVendorPath(), error);
        if (!vendor.Valid()) return false;
        // Each path is recorded only after its listener is bound, so the Services destructor
        // unlinks just the sockets this bring-up made.
        s->sockets.push_back(UsbVendorPath());
        s->usb_vendor = std::make_unique<Acceptor>(
            std::move(vendor), wake,
            [&engine, wake](UniqueFd c) { ServeVendor(engine, std::move(c), wake); });
        UniqueFd data = OpenUnixListener(UsbDataPath(), error);
        if (!data.Valid()) return false;
        s->sockets.push_back(UsbDataPath());
        s->usb_data =
            std::make_unique<Acceptor>(std::move(data), wake, [&engine, wake, restart](UniqueFd c) {
                ServeCommands(engine, Transport::Usb, std::move(c), wake, restart);
            });
    }
    // services_ is replaced only on full success.
    services_ = std::move(s);
    return true;
}

void SimPrinter::TakeDown() {
    services_.reset();
}

void SimPrinter::RequestRestart() {
    {
        std::lock_guard l(mu_);
        restart_requested_ = true;
    }
    cv_.notify_all();
}

void SimPrinter::Supervise() {
    std::unique_lock l(mu_);
    for (;;) {
        cv_.wait(l, [&] { return stopping_ || restart_requested_; });
        if (stopping_) break;
        // Counted as the restart begins, before anything is taken down.
        ++restarts_;
        // mu_ is released while serving threads are joined, since one of them may call
        // RequestRestart, which locks mu_.
        l.unlock();
        TakeDown();
        engine_->ResetAfterRestart();
        l.lock();
        online_ = false;  // only now is everything gone
        cv_.notify_all();
        // Waits out restart_ms, ending early only on a stop.
        cv_.wait_for(l, std::chrono::milliseconds(config_.restart_ms), [&] { return stopping_; });
        cv_.wait(l, [&] { return stopping_ || !stay_away_; });
        while (!stopping_) {
            l.unlock();
            std::string error;
            const bool up = BringUp(&error);  // fails only if someone took a port meanwhile
            l.lock();
            if (up) {
                online_ = true;
                cv_.notify_all();
                break;
            }
            // A failed bring-up is retried every 200 ms until it works or a stop arrives.
            cv_.wait_for(l, std::chrono::milliseconds(200), [&] { return stopping_; });
        }
        restart_requested_ = false;  // a request made while away has nothing to restart
    }
    l.unlock();
    // The final take-down after a stop runs with mu_ released.
    TakeDown();
}

bool SimPrinter::Online() const {
    std::lock_guard l(mu_);
    return online_;
}

bool SimPrinter::WaitOnline(bool online, std::chrono::milliseconds timeout) const {
    std::unique_lock l(mu_);
    // True at once if the state already matches; false when the timeout passes first.
    return cv_.wait_for(l, timeout, [&] { return online_ == online; });
}

int SimPrinter::Restarts() const {
    std::lock_guard l(mu_);
    return restarts_;
}

void SimPrinter::Restart() {
    // Ignored while off line, so a request during a restart or stay-away is not kept for later.
    if (Online()) RequestRestart();
}

void SimPrinter::SetStayAway(bool stay_away) {
    {
        std::lock_guard l(mu_);
        stay_away_ = stay_away;
    }
    cv_.notify_all();
}

uint16_t SimPrinter::TcpPort() const {
    std::lock_guard l(mu_);
    return tcp_port_;
}

uint16_t SimPrinter::ModulePort() const {
    std::lock_guard l(mu_);
    return module_port_;
}

std::string SimPrinter::UsbDataPath() const {
    // An unset usb_port gives 0: usb_dir "/d" with port 1 gives "/d/usb1.data", and the other
    // three paths differ only in the ending.
    return config_.usb_dir + "/usb" + std::to_string(config_.usb_port.value_or(0)) + ".data";
}
std::string SimPrinter::UsbVendorPath() const {
    return config_.usb_dir + "/usb" + std::to_string(config_.usb_port.value_or(0)) + ".vendor";
}
std::string SimPrinter::UsbLockPath() const {
    return config_.usb_dir + "/usb" + std::to_string(config_.usb_port.value_or(0)) + ".lock";
}
std::string SimPrinter::UsbSerialPath() const {
    return config_.usb_dir + "/usb" + std::to_string(config_.usb_port.value_or(0)) + ".serial";
}

std::array<uint8_t, 6> SimPrinter::ModuleIdentity() const {
    return engine_->ModuleIdentity();
}

std::optional<BlockImage> SimPrinter::Block(BlockSpace space, uint16_t code) const {
    return engine_->Block(space, code);
}
bool SimPrinter::SetBlock(BlockSpace space, uint16_t code, const BlockImage& image) {
    return engine_->SetBlock(space, code, image);
}
std::optional<std::vector<uint8_t>> SimPrinter::Item(uint16_t code) const {
    return engine_->Item(code);
}
bool SimPrinter::SetItem(uint16_t code, std::vector<uint8_t> bytes) {
    return engine_->SetItem(code, std::move(bytes));
}

std::string SimPrinter::ServicePassword() const {
    // A missing item reads as an empty password; the text is cut at its first zero byte.
    const auto item = engine_->Item(kItemPassword).value_or(std::vector<uint8_t>{});
    std::string text(item.begin(), item.end());
    return text.substr(0, text.find('\0'));
}

void SimPrinter::SetStatus(uint32_t main, uint32_t error, uint32_t warning) {
    engine_->SetStatus(main, error, warning);
}
void SimPrinter::SetTemperatures(int16_t head, int16_t heater) {
    engine_->SetTemperatures(head, heater);
}
std::string SimPrinter::ModelId() const {
    return engine_->ModelId();
}
void SimPrinter::SetModelId(std::string text) {
    engine_->SetModelId(std::move(text));
}
std::string SimPrinter::VersionRecord() const {
    return engine_->VersionRecord();
}
void SimPrinter::SetVersionRecord(std::string text) {
    engine_->SetVersionRecord(std::move(text));
}
int SimPrinter::Mode() const {
    return engine_->Mode();
}
uint8_t SimPrinter::Eds() const {
    return engine_->Eds();
}
std::string SimPrinter::LastStateError() const {
    return engine_->LastStateError();
}

void SimPrinter::AddFault(const FaultRule& rule) {
    engine_->AddFault(rule);
}
void SimPrinter::ClearFaults() {
    engine_->ClearFaults();
}
void SimPrinter::SetModuleSilent(bool silent) {
    engine_->SetModuleSilent(silent);
}

std::vector<Packet> SimPrinter::Packets() const {
    return engine_->Packets();
}
void SimPrinter::ClearPackets() {
    engine_->ClearPackets();
}
bool SimPrinter::WaitForPackets(std::size_t count, std::chrono::milliseconds timeout) const {
    return engine_->WaitForPackets(count, timeout);
}

FirmwareReceived SimPrinter::Firmware() const {
    return engine_->Firmware();
}
void SimPrinter::SetUpdateMode(bool on) {
    engine_->SetUpdateMode(on);
}

}  // namespace prn::sim
