#pragma once
// The vendor status request on a real USB printer: one control-IN transfer
// whose setup packet is laid out here, and nowhere else. The tools send it;
// the scripted test printer answers only this packet (anything else stalls).
//
//   bmRequestType 0xC1  device-to-host, vendor, recipient interface
//   bRequest      0x00
//   wValue        0x0000
//   wIndex        the printer interface's number
//   wLength       40    (kUsbVendorStatusMax)
//
// The printer answers with up to 40 status bytes; a stall is its refusal.

#include <array>
#include <cstdint>

#include "platform/usb_devices.h"

namespace prn {

inline constexpr uint8_t kUsbVendorRequestType = 0xC1;
inline constexpr uint8_t kUsbVendorRequest = 0x00;
inline constexpr uint16_t kUsbVendorValue = 0x0000;

// The 8 setup bytes (little-endian fields) for the interface numbered iface.
inline constexpr std::array<uint8_t, 8> UsbVendorSetup(uint8_t iface) {
    return {kUsbVendorRequestType,
            kUsbVendorRequest,
            static_cast<uint8_t>(kUsbVendorValue & 0xFF),
            static_cast<uint8_t>(kUsbVendorValue >> 8),
            iface,
            0,
            static_cast<uint8_t>(kUsbVendorStatusMax & 0xFF),
            static_cast<uint8_t>(kUsbVendorStatusMax >> 8)};
}

}  // namespace prn
