#pragma once
// One simulated printer for FwLoader's tests, reachable two ways: over TCP on
// a loopback address of its own (derived from the process id, so test
// processes running side by side never share one) and as USB port 1 of a
// private device folder. A private spooler file describes it under kLanQueue
// and kUsbQueue; the stand-ins' settings point at both for the object's life,
// and the link's waits are shortened. Header-only, without GoogleTest, so the
// Qt tests use it too.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "link/timing.h"
#include "sim/sim_printer.h"
#include "sim/spooler_writer.h"
#include "tests/platform/temp_dir.h"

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

inline Timing ShortTiming() {
    Timing t;
    t.usbExchangeStepMs = 2000;
    t.usbStepMs = 2000;
    t.tcpReplyWindowMs = 2000;
    t.tcpPollMs = 10;
    t.tcpConnectMs = 2000;
    t.tcpSendWindowMs = 2000;
    t.echoAttempts = 2;
    t.echoTimeoutMs = 200;
    t.echoSliceMs = 20;
    t.readyCheckAttempts = 5;
    t.readyCheckDelayMs = 5;
    t.readyCheckRetryMs = 20;
    return t;
}

class FwPrinterSetup {
  public:
    // restartAfterFirmware: the printer restarts as soon as it holds a whole
    // Normal-mode image, closing the link without its answer. usbSerial: the
    // USB printer's serial number (none when empty).
    explicit FwPrinterSetup(bool restartAfterFirmware = false, const std::string& usbSerial = {})
        : address_(ProcessLoopbackAddress()),
          spoolerEnv_("PRNSETUP_SPOOLER", dir_.File("spooler.conf")),
          usbEnv_("PRNSETUP_USB_DIR", dir_.File("usb")),
          destEnv_("PRNSETUP_MODULE_DEST", std::string("127.0.0.1")),
          localEnv_("PRNSETUP_MODULE_LOCAL", std::string("127.0.0.1")) {
        SetTiming(ShortTiming());
        std::error_code ec;
        std::filesystem::create_directories(dir_.File("usb"), ec);
        sim::SimConfig config;
        config.tcp_address = address_;
        config.usb_port = 1;
        config.usb_dir = dir_.File("usb");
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
        ok_ = sim::WriteSpoolerFile(dir_.File("spooler.conf"), {lan, usb}, &error_);
    }
    ~FwPrinterSetup() {
        printer_.reset();
        ResetTiming();
    }
    FwPrinterSetup(const FwPrinterSetup&) = delete;
    FwPrinterSetup& operator=(const FwPrinterSetup&) = delete;

    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    const std::string& Address() const { return address_; }
    sim::SimPrinter& Printer() { return *printer_; }
    const TempDir& Dir() const { return dir_; }

    // A firmware file of `size` bytes with a pattern that shows misplaced
    // or repeated chunks; returns its path and contents.
    std::string WriteFirmware(const std::string& name, size_t size,
                              std::vector<uint8_t>* contents = nullptr) const {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
        if (contents) contents->assign(bytes.begin(), bytes.end());
        return dir_.Write(name, bytes);
    }

  private:
    TempDir dir_;
    std::string address_;
    ScopedEnv spoolerEnv_;
    ScopedEnv usbEnv_;
    ScopedEnv destEnv_;
    ScopedEnv localEnv_;
    std::unique_ptr<sim::SimPrinter> printer_;
    std::string error_;
    bool ok_ = false;
};

}  // namespace prn::test
