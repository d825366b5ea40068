#pragma once
// The printer operations' world: the loopback world on this binary's own
// module port, simulated printers, and the window's state with a recording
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

#include "operations/settings_workers.h"
#include "operations/state.h"
#include "tests/operations/fake_window.h"
#include "tests/support/bytes.h"
#include "tests/support/loopback_world.h"
#include "tests/support/ordered_usb.h"

namespace prn::test {

// This binary's module port and loopback addresses, so that other test
// binaries' printers never answer.
inline constexpr uint16_t kOperationsModulePort = 19021;
inline constexpr const char* kNetAddress = "127.0.0.40";
inline constexpr const char* kQueue = "Card Printer";

inline WorldOptions OperationsWorldOptions() {
    WorldOptions o;
    o.modulePort = kOperationsModulePort;
    return o;
}

class OperationsWorld : public ::testing::Test {
  protected:
    OperationsWorld() : loopback_(OperationsWorldOptions()), waits_(loopback_.Timing().ops) {}

    void SetUp() override {
        ASSERT_TRUE(loopback_.Ok());
        usbDir_ = loopback_.UsbDir();
        spoolerFile_ = loopback_.SpoolerFile();
        services_ = loopback_.Services();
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
    }

    // A simulated USB printer on Port Number `port`, listed as queue.
    sim::SimPrinter& AddUsbPrinter(int port = 1, const std::string& queue = kQueue) {
        return AddPrinter(queue, std::nullopt, port);
    }

    sim::SimPrinter& AddPrinter(const std::string& queue, std::optional<std::string> address,
                                std::optional<int> usbPort) {
        sim::SimConfig c = loopback_.PrinterConfig(address, usbPort);
        c.restart_ms = 300;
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
        std::string error;
        ASSERT_TRUE(loopback_.DescribeQueues({{queue, usbPort, address, std::move(jobs)}}, &error))
            << error;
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
        state_ = std::make_unique<PrnSetupState>(queue, services_, waits_);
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

    LoopbackWorld loopback_;
    // The state's waits; a test may change them before MakeState.
    OperationTiming waits_;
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
