#pragma once
// A loopback world for prnctl: a temporary spooler file and USB device
// folder, the module protocol on this binary's own port (19071), printers on
// 127.0.5.x, a short timing table, and prnctl run in this process with its
// output captured. The printers are added before prnctl runs and stay until
// the test ends (the USB ordering counts their packets).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "link/context.h"
#include "link/module.h"
#include "link/timing.h"
#include "prnctl/prnctl.h"
#include "sim/sim_printer.h"
#include "sim/spooler_writer.h"
#include "tests/operations/ordered_usb.h"
#include "tests/platform/temp_dir.h"

namespace prn::test {

inline constexpr uint16_t kPrnctlModulePort = 19071;

inline Timing PrnctlTiming() {
    Timing t;
    t.usbExchangeStepMs = 400;
    t.usbStepMs = 500;
    t.tcpReplyWindowMs = 500;
    t.tcpPollMs = 10;
    t.tcpConnectMs = 300;
    t.echoAttempts = 2;
    t.echoTimeoutMs = 50;
    t.echoSliceMs = 10;
    t.moduleReplyMs = 200;
    t.moduleLookupPauseMs = 10;
    t.blockStepMs = 5;
    t.writeReplyDelayMs = 10;
    t.headSerialWaitMs = 5;
    t.waitForPrinterFirstMs = 100;
    t.waitForPrinterRetryMs = 50;
    t.waitForPrinterTries = 11;
    t.readyCheckAttempts = 3;
    t.readyCheckDelayMs = 5;
    t.readyCheckRetryMs = 20;
    return t;
}

// What one run of prnctl gave.
struct RunResult {
    int status = -1;
    std::string out, err;
    nlohmann::json Json() const { return nlohmann::json::parse(out); }
};

class PrnctlWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.Path().empty());
        usbDir_ = dir_.File("usb");
        ::mkdir(usbDir_.c_str(), 0700);
        spoolerFile_ = dir_.File("spooler.conf");
        ::setenv("PRNSETUP_SPOOLER", spoolerFile_.c_str(), 1);
        ::setenv("PRNSETUP_USB_DIR", usbDir_.c_str(), 1);
        ::setenv("PRNSETUP_MODULE_DEST", "127.255.255.255", 1);
        ::setenv("PRNSETUP_MODULE_LOCAL", "127.0.0.1", 1);
        ::setenv("PRNSETUP_DATA_DIR", PRN_SOURCE_DIR "/data", 1);
        ::unsetenv("PRNSETUP_CODEPAGE");
        ::unsetenv("PRNCTL_PASSWORD");
        ::unsetenv("PRNCTL_NEW_PASSWORD");
        SetModulePort(kPrnctlModulePort);
        SetTiming(PrnctlTiming());
        services_ = DefaultLinkServices(UsbShare::Shared);
        usb_ = std::make_unique<OrderedUsbDevices>(MakeDefaultUsbPrinterDevices(), [this] {
            size_t n = 0;
            for (const auto& printer : printers_)
                for (const auto& p : printer->Packets()) n += p.transport == sim::Transport::Usb;
            return n;
        });
        services_.usb = usb_.get();
        // The kernel answers echo on all of 127/8: a printer that is off
        // must be silent here.
        services_.echo = [this](const std::string& address) {
            std::lock_guard lock(offMutex_);
            return off_.count(address) == 0;
        };
    }
    void TearDown() override {
        printers_.clear();
        ResetTiming();
        SetModulePort(kModulePort);
    }

    sim::SimPrinter& AddPrinter(const std::string& queue, std::optional<std::string> address,
                                std::optional<int> usbPort, std::vector<std::string> jobs = {}) {
        sim::SimConfig c;
        c.tcp_address = address;
        c.usb_port = usbPort;
        c.usb_dir = usbDir_;
        c.module = address.has_value();
        c.module_port = kPrnctlModulePort;
        c.restart_ms = 200;
        c.piece_gap_ms = 2;
        // One connection at a time, in order, as a real printer takes them
        // (a mode switch sent and closed must not overtake the next command).
        c.tcp_serial = true;
        auto p = std::make_unique<sim::SimPrinter>(c);
        std::string error;
        EXPECT_TRUE(p->Start(&error)) << error;
        AddQueue(queue, address, usbPort, std::move(jobs));
        printers_.push_back(std::move(p));
        return *printers_.back();
    }

    void AddQueue(const std::string& queue, std::optional<std::string> address,
                  std::optional<int> usbPort, std::vector<std::string> jobs = {}) {
        sim::SpoolerQueue q;
        q.name = queue;
        q.tcp_address = address;
        q.usb_port = usbPort;
        q.jobs = std::move(jobs);
        std::string error;
        ASSERT_TRUE(sim::WriteSpoolerFile(spoolerFile_, {q}, &error)) << error;
    }

    // Switches a network printer off: no connection, no echo.
    void SwitchOff(sim::SimPrinter& printer, const std::string& address) {
        printer.Stop();
        std::lock_guard lock(offMutex_);
        off_.insert(address);
    }

    RunResult Prnctl(std::vector<std::string> args) {
        args.insert(args.begin(), "prnctl");
        std::ostringstream out, err;
        ctl_line::Io io{out, err, -1, 2, false, std::nullopt};
        io.terminalFd = -1;
        io.services = services_;
        RunResult r;
        r.status = ctl_line::Run(args, io);
        r.out = out.str();
        r.err = err.str();
        return r;
    }

    // The command packets a printer received (TCP and USB data), in order.
    static std::vector<std::vector<uint8_t>> Commands(const sim::SimPrinter& printer) {
        std::vector<std::vector<uint8_t>> out;
        for (const auto& p : printer.Packets())
            if (p.transport == sim::Transport::Tcp || p.transport == sim::Transport::Usb)
                out.push_back(p.bytes);
        return out;
    }

    // The block writes among them (command 0x1C 0x77), by block code.
    static std::vector<uint16_t> BlockWrites(const sim::SimPrinter& printer) {
        std::vector<uint16_t> codes;
        for (const auto& c : Commands(printer))
            if (c.size() >= 4 && c[0] == 0x1C && c[1] == 0x77)
                codes.push_back(static_cast<uint16_t>(c[2] << 8 | c[3]));
        return codes;
    }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    TempDir dir_;
    std::string usbDir_;
    std::string spoolerFile_;
    LinkServices services_;
    std::vector<std::unique_ptr<sim::SimPrinter>> printers_;
    std::unique_ptr<OrderedUsbDevices> usb_;
    std::mutex offMutex_;
    std::set<std::string> off_;
};

}  // namespace prn::test
