#pragma once
// prnctl's world: the loopback world on this binary's own module port
// (19071), printers on 127.0.5.x, and prnctl run in this process with its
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

#include "prnctl/prnctl.h"
#include "tests/support/loopback_world.h"
#include "tests/support/ordered_usb.h"

namespace prn::test {

inline constexpr uint16_t kPrnctlModulePort = 19071;

inline WorldOptions PrnctlWorldOptions() {
    WorldOptions o;
    o.modulePort = kPrnctlModulePort;
    o.timing.ops.blockStepMs = 5;
    o.timing.ops.writeReplyDelayMs = 10;
    o.timing.ops.headSerialWaitMs = 5;
    return o;
}

// What one run of prnctl gave.
struct RunResult {
    int status = -1;
    std::string out, err;
    nlohmann::json Json() const { return nlohmann::json::parse(out); }
};

class PrnctlWorld : public ::testing::Test {
  protected:
    PrnctlWorld() : loopback_(PrnctlWorldOptions()) {}

    void SetUp() override {
        ASSERT_TRUE(loopback_.Ok());
        usbDir_ = loopback_.UsbDir();
        spoolerFile_ = loopback_.SpoolerFile();
        loopback_.Env().Set("PRNCTL_PASSWORD", std::nullopt);
        loopback_.Env().Set("PRNCTL_NEW_PASSWORD", std::nullopt);
        services_ = loopback_.Services();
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
    void TearDown() override { printers_.clear(); }

    sim::SimPrinter& AddPrinter(const std::string& queue, std::optional<std::string> address,
                                std::optional<int> usbPort, std::vector<std::string> jobs = {}) {
        sim::SimConfig c = loopback_.PrinterConfig(address, usbPort);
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
        std::string error;
        ASSERT_TRUE(loopback_.DescribeQueues({{queue, usbPort, address, std::move(jobs)}}, &error))
            << error;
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
        ctl_line::Io io{
            out, err, -1, 2, false, services_, loopback_.Timing().ops, loopback_.Timing().ready};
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

    LoopbackWorld loopback_;
    const TempDir& dir_ = loopback_.Dir();
    std::string usbDir_;
    std::string spoolerFile_;
    LinkServices services_;
    std::vector<std::unique_ptr<sim::SimPrinter>> printers_;
    std::unique_ptr<OrderedUsbDevices> usb_;
    std::mutex offMutex_;
    std::set<std::string> off_;
};

}  // namespace prn::test
