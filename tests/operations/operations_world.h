#pragma once
// A loopback world for the printer operations: a temporary spooler file and
// USB device folder, the module protocol on this binary's own port, a short
// timing table, simulated printers, and the window's state with a recording
// fake window.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/context.h"
#include "link/module.h"
#include "link/timing.h"
#include "operations/settings_workers.h"
#include "operations/state.h"
#include "sim/sim_printer.h"
#include "sim/spooler_writer.h"
#include "tests/operations/fake_window.h"
#include "tests/operations/ordered_usb.h"
#include "tests/platform/temp_dir.h"
#include "tests/support/bytes.h"

namespace prn::test {

// This binary's module port and loopback addresses, so that other test
// binaries' printers never answer.
inline constexpr uint16_t kOperationsModulePort = 19021;
inline constexpr const char* kNetAddress = "127.0.0.40";
inline constexpr const char* kQueue = "Card Printer";

inline Timing OperationsTiming() {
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
    t.blockStepMs = 20;
    t.writeReplyDelayMs = 20;
    t.headSerialWaitMs = 10;
    t.waitForPrinterFirstMs = 100;
    t.waitForPrinterRetryMs = 50;
    t.waitForPrinterTries = 11;
    t.statusPollMs = 100;
    t.statusRefusalPauseMs = 20;
    t.displayRefreshMs = 100;
    t.displayAfterPollMs = 200;
    return t;
}

class OperationsWorld : public ::testing::Test {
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
        SetModulePort(kOperationsModulePort);
        SetTiming(OperationsTiming());
        services_ = DefaultLinkServices(UsbShare::Shared);
        usb_ = std::make_unique<OrderedUsbDevices>(MakeDefaultUsbPrinterDevices(), [this] {
            std::lock_guard lock(printersMutex_);
            size_t n = 0;
            for (const auto& printer : printers_)
                for (const auto& p : printer->Packets()) n += p.transport == sim::Transport::Usb;
            return n;
        });
        services_.usb = usb_.get();
        services_.echo = [this](const std::string&) { return echoAnswers_; };
    }
    void TearDown() override {
        // The state's workers end before the printers go.
        if (state_) {
            state_->BeginClosing();
            state_->Workers.JoinAll();
        }
        window_.reset();
        state_.reset();
        RemovePrinters();
        ResetTiming();
        SetModulePort(kModulePort);
    }

    // A simulated USB printer on Port Number `port`, listed as queue.
    sim::SimPrinter& AddUsbPrinter(int port = 1, const std::string& queue = kQueue) {
        return AddPrinter(queue, std::nullopt, port);
    }

    sim::SimPrinter& AddPrinter(const std::string& queue, std::optional<std::string> address,
                                std::optional<int> usbPort) {
        sim::SimConfig c;
        c.tcp_address = address;
        c.usb_port = usbPort;
        c.usb_dir = usbDir_;
        c.module = address.has_value();
        c.module_port = kOperationsModulePort;
        c.restart_ms = 300;
        c.piece_gap_ms = 5;
        auto p = std::make_unique<sim::SimPrinter>(c);
        std::string error;
        EXPECT_TRUE(p->Start(&error)) << error;
        AddQueue(queue, address, usbPort);
        std::lock_guard lock(printersMutex_);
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

    // The window's state for queue, in a mode, with its fake window.
    // A first read over a USB printer with `category` on screen, then a
    // clean packet and window record, ready for the operation under test.
    sim::SimPrinter& ReadFirst(bool serverMode, size_t category) {
        auto& printer = AddUsbPrinter();
        auto& state = MakeState(serverMode);
        state.CurrentCategory = category;
        ReadThread(state, Window());
        EXPECT_TRUE(state.ValuesValid());
        printer.ClearPackets();
        Window().ClearRecord();
        return printer;
    }

    PrnSetupState& MakeState(bool serverMode = false, const std::string& queue = kQueue) {
        state_ = std::make_unique<PrnSetupState>(queue, services_);
        {
            std::lock_guard lock(state_->settingsMutex);
            state_->Settings.ServerMode = serverMode;
        }
        state_->BuildItemTables(serverMode, PortKind::Usb);
        state_->UiReady.store(true);
        window_ = std::make_unique<FakeWindow>(*state_);
        return *state_;
    }

    PrnSetupState& State() { return *state_; }
    FakeWindow& Window() { return *window_; }

    // The command packets the printer received (TCP and USB data), in order.
    static std::vector<Bytes> Commands(const sim::SimPrinter& printer) {
        std::vector<Bytes> out;
        for (const auto& p : printer.Packets())
            if (p.transport == sim::Transport::Tcp || p.transport == sim::Transport::Usb)
                out.push_back(p.bytes);
        return out;
    }

    // The command packets once at least n have arrived (a packet sent
    // without reading a reply may still be on its way), or after a second.
    static std::vector<Bytes> Commands(const sim::SimPrinter& printer, size_t n) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        auto out = Commands(printer);
        while (out.size() < n && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            out = Commands(printer);
        }
        return out;
    }

    // Switches the printers off (the queues stay listed).
    void RemovePrinters() {
        std::lock_guard lock(printersMutex_);
        printers_.clear();
    }

    TempDir dir_;
    std::string usbDir_;
    std::string spoolerFile_;
    LinkServices services_;
    bool echoAnswers_ = true;
    std::mutex printersMutex_;
    std::vector<std::unique_ptr<sim::SimPrinter>> printers_;
    std::unique_ptr<OrderedUsbDevices> usb_;
    std::unique_ptr<PrnSetupState> state_;
    std::unique_ptr<FakeWindow> window_;
};

// Packets of the protocol, written out byte by byte.
namespace pkt {
inline Bytes ReadBlock(uint16_t code) {
    return {0x1C, 0x72, uint8_t(code >> 8), uint8_t(code), 0, 0, 0, 0};
}
inline Bytes ReadStatus(uint16_t code) {
    return {0x1C, 0x41, uint8_t(code >> 8), uint8_t(code), 0, 0, 0, 0};
}
inline Bytes WriteBlockHeader(uint16_t code) {
    return {0x1C, 0x77, uint8_t(code >> 8), uint8_t(code), 0x20, 0, 0, 0};
}
inline Bytes Mode(uint8_t m) {
    return {0x1D, 0x1A, 0x1B, 0x1C, 0x1D, 0x4D, 0x4F, 0x44, 0x45, m};
}
inline const Bytes kRestart = {0x1D, 0x01, 0x30};
inline const Bytes kRestore = {0x1D, 0x02, 0x40};
inline const Bytes kEscI = {0x1B, 0x49, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
inline const Bytes kReadVersion = {0x1D, 0x03, 0x07, 0x01};
inline const Bytes kReadPassword = {0x1D, 0x52, 0x82};
inline const Bytes kReadChars = {0x1D, 0x52, 0x74};
}  // namespace pkt

// The bytes of a and then b (resize and copy: GCC 12 misjudges the bounds
// of an insert into a short vector).
inline Bytes Concat(Bytes a, const Bytes& b) {
    const size_t at = a.size();
    a.resize(at + b.size());
    std::copy(b.begin(), b.end(), a.begin() + static_cast<std::ptrdiff_t>(at));
    return a;
}

// The first bytes of each packet, for comparing packets by their command.
inline std::vector<Bytes> Heads(const std::vector<Bytes>& packets, size_t n = 8) {
    std::vector<Bytes> out;
    for (const auto& p : packets) out.emplace_back(p.begin(), p.begin() + std::min(n, p.size()));
    return out;
}

}  // namespace prn::test
