#pragma once
// The fault matrix's world: the loopback world with TCP printers on
// 127.0.0.80-89, the module protocol on UDP 19051, and short waits whose
// limits the cases derive their delays and bounds from.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "sim/commands.h"
#include "tests/support/bytes.h"
#include "tests/support/loopback_world.h"
#include "tests/support/ordered_usb.h"

namespace prn::test {

inline constexpr uint16_t kFaultsModulePort = 19051;
inline constexpr const char* kSetupAddress = "127.0.0.80";     // PrnSetup's TCP printer
inline constexpr const char* kFwLoaderAddress = "127.0.0.81";  // FwLoader's TCP printer
inline constexpr const char* kFaultQueue = "Fault Printer";
inline constexpr int kFaultUsbPort = 1;

enum class Via { Usb, Tcp };

inline TestTiming FaultsTiming() {
    TestTiming t = LoopbackTiming();
    t.link.usbExchangeStepMs = 500;
    t.link.usbStepMs = 600;
    t.link.tcpSendWindowMs = 600;
    t.ops.blockStepMs = 10;
    t.ops.writeReplyDelayMs = 10;
    t.ops.waitForPrinterTries = 5;
    return t;
}

inline WorldOptions FaultsWorldOptions() {
    WorldOptions o;
    o.modulePort = kFaultsModulePort;
    o.timing = FaultsTiming();
    return o;
}

// The reply window of one exchange on a link: a delay below it is answered,
// one above it is a lost reply. Over-delays add a margin that holds on a
// slow, busy machine.
inline int ReplyWindowMs(Via via) {
    const LinkTiming t = FaultsTiming().link;
    return via == Via::Usb ? t.usbExchangeStepMs : t.tcpReplyWindowMs;
}
inline constexpr int kLateMarginMs = 400;

// The slack every bound keeps beyond its computed worst case.
inline constexpr int kBoundSlackMs = 3000;

// Runs body on a thread of its own and fails the test when it is still
// running after boundMs; then waits for it anyway (a body that never ends
// is caught by the test's time-out), since it refers to the test's objects.
inline void WithinBound(int boundMs, const std::function<void()>& body) {
    auto done = std::async(std::launch::async, body);
    if (done.wait_for(std::chrono::milliseconds(boundMs)) != std::future_status::ready)
        ADD_FAILURE() << "still running after the bound of " << boundMs << " ms";
    done.get();
}

// One simulated printer in a fresh folder, on USB or on TCP, with the
// spooler file and device folder that make the queue resolve to it.
class FaultsPrinterWorld {
  public:
    explicit FaultsPrinterWorld(Via via, const char* address)
        : world_(FaultsWorldOptions()), via_(via) {
        sim::SimConfig c = world_.PrinterConfig(
            via == Via::Tcp ? std::optional<std::string>(address) : std::nullopt,
            via == Via::Usb ? std::optional<int>(kFaultUsbPort) : std::nullopt);
        if (via == Via::Tcp) {
            // One raw-port session at a time: a command sent and closed is
            // acted on before the next connection's (as on USB, ordered_usb.h).
            c.tcp_serial = true;
        }
        printer_ = std::make_unique<sim::SimPrinter>(c);
        std::string error;
        ok_ = printer_->Start(&error);
        if (ok_) {
            sim::SpoolerQueue q;
            q.name = kFaultQueue;
            if (via == Via::Tcp)
                q.tcp_address = address;
            else
                q.usb_port = kFaultUsbPort;
            ok_ = world_.DescribeQueues({q}, &error);
        }
        error_ = error;
    }
    ~FaultsPrinterWorld() { printer_.reset(); }
    FaultsPrinterWorld(const FaultsPrinterWorld&) = delete;
    FaultsPrinterWorld& operator=(const FaultsPrinterWorld&) = delete;

    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    Via Link() const { return via_; }
    sim::SimPrinter& Printer() { return *printer_; }
    const TempDir& Dir() const { return world_.Dir(); }
    LinkServices Services(UsbShare share) const { return world_.Services(share); }

    // The commands the printer received on TCP and USB data, one entry per
    // command, in the order it took them: TCP is a stream, so packets sent
    // back to back may arrive as one receive and are split here.
    std::vector<sim::Packet> Commands() const {
        std::vector<sim::Packet> out;
        std::map<int, std::vector<uint8_t>> pending;
        for (const auto& p : printer_->Packets()) {
            if (p.transport != sim::Transport::Tcp && p.transport != sim::Transport::Usb) continue;
            auto& bytes = pending[p.connection];
            bytes.insert(bytes.end(), p.bytes.begin(), p.bytes.end());
            size_t at = 0;
            while (at < bytes.size()) {
                const auto d = sim::DecodeCommand(std::span(bytes).subspan(at));
                if (d.status == sim::DecodeStatus::NeedMore) break;
                const size_t length =
                    d.status == sim::DecodeStatus::Complete ? d.length : bytes.size() - at;
                sim::Packet command = p;
                command.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
                out.push_back(std::move(command));
                at += length;
            }
            bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        }
        return out;
    }

    // Waits until no packet has arrived for a while (at most a second): a
    // packet sent without reading a reply may still be on its way when the
    // operation ends.
    void Settle() const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        size_t seen = printer_->Packets().size();
        while (std::chrono::steady_clock::now() < end &&
               printer_->WaitForPackets(seen + 1, std::chrono::milliseconds(100)))
            seen = printer_->Packets().size();
    }

    // The packet record as text, for the message of a failed check.
    std::string Trace() const {
        std::string out;
        for (const auto& p : printer_->Packets()) {
            out += std::string(sim::TransportName(p.transport)) + " #" +
                   std::to_string(p.connection) + ":";
            for (size_t i = 0; i < p.bytes.size() && i < 12; ++i) {
                static const char* hex = "0123456789ABCDEF";
                out += ' ';
                out += hex[p.bytes[i] >> 4];
                out += hex[p.bytes[i] & 15];
            }
            out += p.bytes.size() > 12 ? " ...\n" : "\n";
        }
        out += "restarts " + std::to_string(printer_->Restarts()) + "\n";
        return out;
    }

  private:
    LoopbackWorld world_;
    Via via_;
    std::unique_ptr<sim::SimPrinter> printer_;
    std::string error_;
    bool ok_ = false;
};

// A fault landing on the command with index `step` (0-based) of whatever
// reaches the printer's command channels.
inline sim::FaultRule FaultAt(sim::FaultKind kind, int step) {
    sim::FaultRule rule;
    rule.kind = kind;
    rule.skip = step;
    rule.times = 1;
    return rule;
}

}  // namespace prn::test
