#pragma once
// What stands behind a printer queue, and the handle the transfers take.

#include <cstdint>

namespace prn {

enum class PortKind : int { None = 0, Usb = 1, Lpt = 2, Com = 3, Network = 4 };

enum class OpenMode { Connect, ModuleLookup, AddressOnly };

// A link handle: 0 no link opened yet, -1 a link without connection,
// anything else an open USB device or TCP socket (see link/handles.h).
using LinkHandle = int64_t;
inline constexpr LinkHandle kNoLink = 0;
inline constexpr LinkHandle kNoConnection = -1;

struct PrinterPort {
    PortKind kind = PortKind::None;
    LinkHandle handle = kNoLink;
};

}  // namespace prn
