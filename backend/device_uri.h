#pragma once
// The device URIs of the kelvrix backend:
//   kelvrix://HOST[:9100]       a network printer (TCP 9100, its network module)
//   kelvrix://usb?serial=SERIAL a USB printer, named by its serial number
// Any kelvrix URI whose query holds "serial=" is the USB form.

#include <optional>
#include <string>

namespace prn::backend {

inline constexpr const char* kScheme = "kelvrix";

struct DeviceUri {
    enum class Kind { Network, Usb } kind = Kind::Network;
    std::string host;    // Network: the host as written
    std::string serial;  // Usb: the serial number (percent-decoded)
};

// Parses uri; nullopt with error saying what is wrong.
std::optional<DeviceUri> ParseDeviceUri(const std::string& uri, std::string& error);

// The URI of a USB printer with this serial number (percent-encoded where needed).
std::string UsbUri(const std::string& serial);

}  // namespace prn::backend
