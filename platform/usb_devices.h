#pragma once
// USB printer-class interfaces as the tools see them: a list of present
// interfaces with their "Port Number", and devices opened for reads and
// writes with a time limit per step and the vendor status request.
// Injected by reference so tests can put a fake beside the real one.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace prn {

struct UsbInterface {
    std::string devicePath;              // what Open takes
    std::optional<uint32_t> portNumber;  // "Port Number" (1 for USB001); none when unknown
    std::string serialNumber;            // the device's serial number; empty when unknown
};

// The spooler's name of the USB port with this Port Number: "USB%03u"
// (1 gives USB001).
std::string UsbPortName(uint32_t portNumber);

// Shared: PrnSetup, beside other shared openers. Exclusive: FwLoader during
// an update; refused while anyone else has the device open, and while it
// holds the device every other opener is refused.
enum class UsbShare { Shared, Exclusive };

// The largest vendor status answer, in data bytes.
inline constexpr size_t kUsbVendorStatusMax = 40;

class UsbDevice {
  public:
    virtual ~UsbDevice() = default;

    // One write step: sends len bytes within timeoutMs (-1: no limit). The
    // byte count written (len; 0 for len 0), or -1 on failure, on the limit
    // passing and when CancelIo interrupts it.
    virtual int Write(const uint8_t* data, size_t len, int timeoutMs) = 0;

    // One read step: waits up to timeoutMs (-1: no limit) for one transfer
    // from the printer and copies at most cap bytes of it to buf. The byte
    // count copied (0 for an empty transfer), or -1 on failure, on the limit
    // passing, when the device went away and when CancelIo interrupts it. What
    // a transfer holds beyond cap is kept and returned by the next read.
    virtual int Read(uint8_t* buf, size_t cap, int timeoutMs) = 0;

    // Cancels the step another thread is waiting in, if any (it then fails
    // with -1); safe to call at any time. Received bytes kept for the next read
    // stay.
    virtual void CancelIo() = 0;

    // The vendor status request (IOCTL_USBPRINT_VENDOR_GET_COMMAND, no input):
    // copies at most min(cap, 40) answer bytes to out and returns their count;
    // -1 when the printer refuses, does not answer, or the device does not
    // support the request.
    virtual int VendorGetCommand(uint8_t* out, size_t cap) = 0;
};

class UsbPrinterDevices {
  public:
    virtual ~UsbPrinterDevices() = default;

    // Replaces out with the present interfaces in the system's order. True
    // when a list could be made (it may be empty); false, with out empty, when
    // the system cannot list interfaces at all.
    virtual bool List(std::vector<UsbInterface>& out) = 0;

    // Opens the interface at devicePath for reads and writes. nullptr when the
    // path is not a present interface, the device cannot be opened, or the
    // share mode conflicts with another opener.
    virtual std::unique_ptr<UsbDevice> Open(const std::string& devicePath, UsbShare share) = 0;

    // Open, where a shared open that finds the device held by another of our
    // programs may wait up to waitMs for it (a real USB interface, which
    // only one opener can claim at a time). The default does not wait.
    virtual std::unique_ptr<UsbDevice> OpenWaiting(const std::string& devicePath, UsbShare share,
                                                   int waitMs) {
        (void)waitMs;
        return Open(devicePath, share);
    }
};

// The interfaces the programs use: the simulated printers of
// settings::UsbDir(), real printers through libusb, and the usblp nodes of
// settings::UsbDevRoot() that libusb cannot open, looked up on every call.
std::unique_ptr<UsbPrinterDevices> MakeDefaultUsbPrinterDevices();

}  // namespace prn
