#pragma once
// The loopback world every test folder builds on: a fresh folder holding the
// spooler description, the simulated USB device folder and the status pipe
// folder; the stand-ins' settings pointed there and at loopback for the
// world's life (every earlier value put back after); short waits for every
// layer; the module protocol on the binary's own port; and simulated
// printers started in that world. Header-only and without GoogleTest, so the
// Qt tests use it too.

#include <sys/stat.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fwloader/ready_check.h"
#include "link/context.h"
#include "link/module.h"
#include "link/timing.h"
#include "operations/timing.h"
#include "sim/sim_printer.h"
#include "sim/spooler_writer.h"
#include "tests/support/temp_dir.h"

namespace prn::test {

// The waits of every layer a test drives.
struct TestTiming {
    LinkTiming link;
    OperationTiming ops;
    ReadyCheckTiming ready;
};

// Waits short enough for a quick suite and long enough for a busy machine;
// a world overrides what its tests need.
inline TestTiming LoopbackTiming() {
    TestTiming t;
    t.link.usbExchangeStepMs = 400;
    t.link.usbStepMs = 500;
    t.link.tcpReplyWindowMs = 500;
    t.link.tcpPollMs = 10;
    t.link.tcpConnectMs = 300;
    t.link.echoAttempts = 2;
    t.link.echoTimeoutMs = 50;
    t.link.echoSliceMs = 10;
    t.link.moduleReplyMs = 200;
    t.link.moduleLookupPauseMs = 10;
    t.ops.blockStepMs = 20;
    t.ops.writeReplyDelayMs = 20;
    t.ops.headSerialWaitMs = 10;
    t.ops.waitForPrinterFirstMs = 100;
    t.ops.waitForPrinterRetryMs = 50;
    t.ops.waitForPrinterTries = 11;
    t.ops.statusPollMs = 100;
    t.ops.statusRefusalPauseMs = 20;
    t.ready.attempts = 3;
    t.ready.delayMs = 5;
    t.ready.retryMs = 20;
    return t;
}

// Environment variables set (or unset) for the life of the guard; every
// earlier value comes back when it goes, in reverse order.
class EnvGuard {
  public:
    EnvGuard() = default;
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    ~EnvGuard() {
        while (!vars_.empty()) vars_.pop_back();
    }

    // nullopt unsets the variable.
    void Set(const std::string& name, const std::optional<std::string>& value) {
        vars_.push_back(std::make_unique<ScopedEnv>(name, value));
    }

  private:
    std::vector<std::unique_ptr<ScopedEnv>> vars_;
};

struct WorldOptions {
    uint16_t modulePort = kModulePort;  // give each test binary its own
    TestTiming timing = LoopbackTiming();
    std::string moduleDest = "127.255.255.255";
    std::string moduleLocal = "127.0.0.1";
};

class LoopbackWorld {
  public:
    explicit LoopbackWorld(WorldOptions options = {}) : options_(std::move(options)) {
        ::mkdir(UsbDir().c_str(), 0700);
        ::mkdir(PipeDir().c_str(), 0700);
        env_.Set("PRNSETUP_SPOOLER", SpoolerFile());
        env_.Set("PRNSETUP_USB_DIR", UsbDir());
        env_.Set("PRNSETUP_PIPE_DIR", PipeDir());
        env_.Set("PRNSETUP_MODULE_DEST", options_.moduleDest);
        env_.Set("PRNSETUP_MODULE_LOCAL", options_.moduleLocal);
        env_.Set("PRNSETUP_DATA_DIR", std::string(PRN_SOURCE_DIR "/data"));
        env_.Set("PRNSETUP_CODEPAGE", std::nullopt);
    }
    LoopbackWorld(const LoopbackWorld&) = delete;
    LoopbackWorld& operator=(const LoopbackWorld&) = delete;

    // False when the folder could not be made.
    bool Ok() const { return !dir_.Path().empty(); }
    const TempDir& Dir() const { return dir_; }
    EnvGuard& Env() { return env_; }
    std::string SpoolerFile() const { return dir_.File("spooler.conf"); }
    std::string UsbDir() const { return dir_.File("usb"); }
    std::string PipeDir() const { return dir_.File("pipe"); }
    const TestTiming& Timing() const { return options_.timing; }
    uint16_t ModulePort() const { return options_.modulePort; }

    // The system's services with this world's waits and module port.
    LinkServices Services(UsbShare share = UsbShare::Shared) const {
        LinkServices s = DefaultLinkServices(share);
        s.timing = options_.timing.link;
        s.modulePort = options_.modulePort;
        return s;
    }

    // A printer of this world: USB in its device folder, the module on its
    // port (with a TCP address only).
    sim::SimConfig PrinterConfig(std::optional<std::string> address,
                                 std::optional<int> usbPort) const {
        sim::SimConfig c;
        c.tcp_address = std::move(address);
        c.usb_port = usbPort;
        c.usb_dir = UsbDir();
        c.module = c.tcp_address.has_value();
        c.module_port = options_.modulePort;
        c.restart_ms = 200;
        c.piece_gap_ms = 5;
        return c;
    }

    // Starts a printer; null with the reason in *error when it cannot run.
    static std::unique_ptr<sim::SimPrinter> StartPrinter(const sim::SimConfig& config,
                                                         std::string* error) {
        auto printer = std::make_unique<sim::SimPrinter>(config);
        if (!printer->Start(error)) return nullptr;
        return printer;
    }

    // Writes the spooler description of these queues (replacing the last).
    bool DescribeQueues(const std::vector<sim::SpoolerQueue>& queues, std::string* error) const {
        return sim::WriteSpoolerFile(SpoolerFile(), queues, error);
    }

  private:
    TempDir dir_;
    WorldOptions options_;
    EnvGuard env_;
};

}  // namespace prn::test
