#pragma once
// Real USB printers through libusb: the printer-class interfaces (class 7)
// of present devices that have a bulk OUT and a bulk IN endpoint.
//
// Device path: "usb:BUS-PORTS:IFACE", e.g. "usb:1-1.4:0" (the kernel's name
// of the device, then the interface number). Port Number: bit 30 set, the
// bus in bits 24-29, up to five port numbers of the path from the root hub
// in 4-bit fields (bits 20-23 the first, bits 4-7 the fifth, unused fields
// 0), the interface number in bits 0-3. It depends only on where the device
// is plugged, so it stays while the device stays in the same port; an
// interface whose place does not fit the fields is listed without one.
// Simulated devices and usblp nodes only take numbers below bit 30. The
// number fits a signed 32-bit integer, as port names "USB%03d" are written.
//
// The interface is claimed only while a device is open; a bound usblp is
// detached for that time and re-attached on close. usbfs lets one opener
// claim an interface at a time, so every open also takes an exclusive
// advisory lock on "<lock dir>/prnsetup-usb-BUS-PORTS-IFACE.lock": a shared
// open waits for it up to its time limit, an exclusive open does not wait.

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/usb_devices.h"

namespace prn {

inline constexpr const char* kLibusbPathPrefix = "usb:";
inline constexpr uint32_t kLibusbPortFlag = 0x40000000u;
// Bytes asked of the printer in one bulk IN transfer.
inline constexpr size_t kLibusbReadTransfer = 16384;

// The Port Number of interface iface of the device on bus at ports (root hub
// first); none when it does not fit the fields.
std::optional<uint32_t> LibusbPortNumber(uint8_t bus, std::span<const uint8_t> ports,
                                         uint8_t iface);

class LibusbPrinterDevices {
  public:
    // Empty lockDir: settings::UsbLockDir() at each open. Every call works
    // on a libusb context of its own, so devices present now are listed and
    // each open device handles its own events.
    explicit LibusbPrinterDevices(std::string lockDir = {});

    // Appends the interfaces libusb can open, in bus and port order, with
    // their serial numbers, and adds their names as the kernel gives them
    // ("1-1.4:1.0") to served: the usblp nodes of the others (no
    // permission) stay the way to them. False when libusb cannot work at all.
    bool List(std::vector<UsbInterface>& out, std::set<std::string>* served = nullptr);

    // nullptr when path names no present printer interface, the device cannot
    // be opened or claimed, or the lock is held past sharedWaitMs (shared) or
    // at all (exclusive).
    std::unique_ptr<UsbDevice> Open(const std::string& path, UsbShare share, int sharedWaitMs);

    static bool IsPath(const std::string& path);

  private:
    std::string lockDir_;
};

}  // namespace prn
