#pragma once
// A umockdev testbed with scripted USB printers, private device folders, lock
// folder and spooler file, and the settings pointed at them for a test's life.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "platform/usb_libusb.h"
#include "platform/usb_linux.h"
#include "tests/support/temp_dir.h"
#include "tests/support/usb/scripted_usb.h"

namespace prn::test {

class LibusbWorld {
  public:
    LibusbWorld()
        : lockEnv_("PRNSETUP_USB_LOCK_DIR", dir_.File("locks")),
          simEnv_("PRNSETUP_USB_DIR", dir_.File("usb")),
          rootEnv_("PRNSETUP_USB_DEV_ROOT", dir_.File("dev")),
          spoolerEnv_("PRNSETUP_SPOOLER", dir_.File("spooler.conf")) {
        ::mkdir(dir_.File("locks").c_str(), 0700);
        ::mkdir(dir_.File("usb").c_str(), 0700);
    }

    bool Ok() const { return bed_.Ok(); }
    std::string Error() const { return bed_.Error(); }

    ScriptedUsbPrinter& Add(uint8_t port, const std::string& serial = "SN0001") {
        ScriptedUsbConfig c;
        c.port = port;
        c.serial = serial;
        c.sim.piece_gap_ms = 5;
        ScriptedUsbPrinter* p = bed_.Add(c);
        if (p == nullptr) ADD_FAILURE() << bed_.Error();
        return *p;
    }

    // The device path and Port Number of the printer on root-hub port `port`.
    static std::string PathOf(uint8_t port) { return "usb:1-" + std::to_string(port) + ":0"; }
    static uint32_t NumberOf(uint8_t port) {
        const uint8_t ports[] = {port};
        return *LibusbPortNumber(1, ports, 0);
    }

    // Describes queue on the USB port of the printer on root-hub port `port`.
    void WriteQueue(const std::string& queue, uint8_t port) const {
        char text[160];
        std::snprintf(text, sizeof text, "[queue \"%s\"]\nport = USB%03u\n", queue.c_str(),
                      NumberOf(port));
        dir_.Write("spooler.conf", text);
    }

    const TempDir& Dir() const { return dir_; }
    LinuxUsbPrinterDevices& Devices() { return devices_; }

  private:
    TempDir dir_;
    ScopedEnv lockEnv_;
    ScopedEnv simEnv_;
    ScopedEnv rootEnv_;
    ScopedEnv spoolerEnv_;
    UsbTestbed bed_;
    LinuxUsbPrinterDevices devices_;
};

}  // namespace prn::test
