#pragma once
// One simulated printer for FwLoader's tests, reachable two ways: over TCP on
// a loopback address of its own (derived from the process id, so test
// processes running side by side never share one) and as USB port 1 of a
// private device folder. A private spooler file describes it under kLanQueue
// and kUsbQueue; the stand-ins' settings point at both for the object's life,
// and its services and requests carry short waits. Header-only, without GoogleTest, so the
// Qt tests use it too.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fwloader/update_thread.h"
#include "tests/support/loopback_world.h"

namespace prn::test {

inline constexpr const char* kLanQueue = "FW Printer LAN";
inline constexpr const char* kUsbQueue = "FW Printer USB";

// 127.A.B.C with A >= 64, one per process id.
inline std::string ProcessLoopbackAddress() {
    const unsigned pid = static_cast<unsigned>(::getpid());
    const unsigned rest = pid / 250;
    return "127." + std::to_string(64 + (rest >> 8)) + "." + std::to_string(rest & 255) + "." +
           std::to_string(1 + pid % 250);
}

inline TestTiming ShortTiming() {
    TestTiming t = LoopbackTiming();
    t.link.usbExchangeStepMs = 2000;
    t.link.usbStepMs = 2000;
    t.link.tcpReplyWindowMs = 2000;
    t.link.tcpConnectMs = 2000;
    t.link.tcpSendWindowMs = 2000;
    t.link.echoTimeoutMs = 200;
    t.link.echoSliceMs = 20;
    t.ready.attempts = 5;
    return t;
}

inline WorldOptions FwWorldOptions() {
    WorldOptions o;
    o.timing = ShortTiming();
    o.moduleDest = "127.0.0.1";
    return o;
}

// FwLoader's services (USB opened exclusively) with the short waits.
inline LinkServices ShortFwLoaderServices() {
    LinkServices s = FwLoaderLinkServices();
    s.timing = ShortTiming().link;
    return s;
}

// An update request with the short ready check.
inline UpdateRequest ShortRequest(const std::string& queue, const std::string& path,
                                  UpdateMode mode) {
    return {queue, path, mode, ShortTiming().ready};
}

class FwPrinterSetup {
  public:
    // restartAfterFirmware: the printer restarts as soon as it holds a whole
    // Normal-mode image, closing the link without its answer. usbSerial: the
    // USB printer's serial number (none when empty).
    explicit FwPrinterSetup(bool restartAfterFirmware = false, const std::string& usbSerial = {})
        : world_(FwWorldOptions()), address_(ProcessLoopbackAddress()) {
        sim::SimConfig config = world_.PrinterConfig(address_, 1);
        config.piece_gap_ms = sim::SimConfig{}.piece_gap_ms;
        config.usb_serial = usbSerial;
        config.module = false;
        config.restart_ms = 200;
        config.restart_after_firmware = restartAfterFirmware;
        printer_ = std::make_unique<sim::SimPrinter>(config);
        if (!printer_->Start(&error_)) return;
        sim::SpoolerQueue lan;
        lan.name = kLanQueue;
        lan.tcp_address = address_;
        sim::SpoolerQueue usb;
        usb.name = kUsbQueue;
        usb.usb_port = 1;
        ok_ = world_.DescribeQueues({lan, usb}, &error_);
    }
    ~FwPrinterSetup() { printer_.reset(); }
    FwPrinterSetup(const FwPrinterSetup&) = delete;
    FwPrinterSetup& operator=(const FwPrinterSetup&) = delete;

    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    const std::string& Address() const { return address_; }
    sim::SimPrinter& Printer() { return *printer_; }
    const TempDir& Dir() const { return world_.Dir(); }
    // The system's services with this setup's short waits.
    LinkServices Services(UsbShare share) const { return world_.Services(share); }

    // A firmware file of `size` bytes with a pattern that shows misplaced
    // or repeated chunks; returns its path and contents.
    std::string WriteFirmware(const std::string& name, size_t size,
                              std::vector<uint8_t>* contents = nullptr) const {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
        if (contents) contents->assign(bytes.begin(), bytes.end());
        return world_.Dir().Write(name, bytes);
    }

  private:
    LoopbackWorld world_;
    std::string address_;
    std::unique_ptr<sim::SimPrinter> printer_;
    std::string error_;
    bool ok_ = false;
};

}  // namespace prn::test
