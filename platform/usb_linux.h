#pragma once
// The Linux USB printer interfaces, from three sources:
//
// - simulated printers registered in a device folder (the device-folder
//   protocol of docs/architecture.md): usbN.data and usbN.vendor, Unix
//   SOCK_SEQPACKET sockets, and usbN.lock, a file for advisory flock; Port
//   Number N, device path the usbN.data socket; the serial number is the
//   text of usbN.serial when the printer wrote one;
// - real printers through libusb (usb_libusb.h): Port Numbers with bit 30
//   set, device paths "usb:...";
// - the kernel's usblp nodes lpN under the device root, Port Number N+1,
//   device path the node, the serial number the USB device's from sysfs
//   (SYSROOT/class/usbmisc/lpN/device/../serial) when it is there, for the
//   printers libusb cannot open (no permission); the vendor request is
//   unsupported there.
//
// List gives the simulated interfaces first, then libusb's, then the usblp
// nodes, each in increasing Port Number. Simulated and usblp numbers at or
// above bit 30 are left out, so no two sources share a number. Simulated
// devices and usblp nodes take the advisory flock of their share mode
// (LOCK_SH or LOCK_EX, never waiting), so a shared opener is refused while
// an exclusive one holds the device and the other way round.

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/usb_devices.h"
#include "platform/usb_libusb.h"

namespace prn {

// The vendor request code sent on usbN.vendor, as 4 bytes little-endian.
inline constexpr uint32_t kUsbVendorRequestCode = 0x0022003C;
// Writes are cut into socket messages of at most this many bytes; each is
// one USB transfer for the simulated printer.
inline constexpr size_t kUsbMaxMessage = 4096;
// How long the vendor request waits for the printer's answer.
inline constexpr int kUsbVendorTimeoutMs = 5000;
// How long a shared open of a libusb printer waits for another of our
// programs to close it, unless the caller gives its own limit.
inline constexpr int kUsbSharedOpenWaitMs = 5000;
// How long connecting to a simulated printer's socket may wait while the
// printer's accept queue is full.
inline constexpr int kUsbConnectWaitMs = 1000;

class LinuxUsbPrinterDevices : public UsbPrinterDevices {
  public:
    // Empty folders: the settings' folders at each call. sysRoot: where sysfs
    // is mounted.
    explicit LinuxUsbPrinterDevices(std::string simDir = {}, std::string devRoot = {},
                                    std::string lockDir = {}, std::string sysRoot = "/sys");

    bool List(std::vector<UsbInterface>& out) override;
    std::unique_ptr<UsbDevice> Open(const std::string& devicePath, UsbShare share) override;
    std::unique_ptr<UsbDevice> OpenWaiting(const std::string& devicePath, UsbShare share,
                                           int waitMs) override;

  private:
    std::string simDir_;
    std::string devRoot_;
    std::string sysRoot_;
    LibusbPrinterDevices libusb_;
};

}  // namespace prn
