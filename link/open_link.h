#pragma once
// Resolves a printer queue to the connection behind its port and opens it.

#include <optional>
#include <string>
#include <vector>

#include "link/context.h"
#include "link/port.h"

namespace prn {

// The maker's TCP/IP port monitor, recognised by name or description.
inline constexpr const char* kMonitorName = "Kelvrix TCP/IP Port Monitor";
inline constexpr const char* kMonitorDescription = "Kelvrix TCP/IP Port";
inline constexpr uint16_t kPrinterTcpPort = 9100;
inline constexpr int kMaxUsbInterfaces = 10;

// Opens the link of `queue`. Returns 1 on success, 0 on failure.
//  Usb: handle = the opened device, kind = Usb.
//  Lpt, Com: handle = -1, result 0.
//  A port no record lists: kind None, nothing opened, result 1.
//  Network, Connect: handle = the connected socket; if the connection
//    fails, handle = -1 and the result is whether the printer answered the
//    echo probe (kind Network when it did).
//  Network, ModuleLookup: handle = -1, kind Network and 1 when the module
//    was found (its record is in the context); else the echo result.
//  Network, AddressOnly: the context's module record cleared, kind Network, 1.
// Close what it opened with CloseLink (link/transfers.h).
int OpenLink(LinkContext& context, const std::string& queue, LinkHandle* handleOut,
             PortKind* kindOut, OpenMode mode);

// Classifies a port name (case-sensitive prefixes "USB", "LPT", "COM").
// Other names need the port records: kind None.
PortKind ClassifyPortPrefix(const std::string& portName);

// The kind of a port that ClassifyPortPrefix left as None, from the port
// records: None when no record lists it, Network for a port of the maker's
// monitor (by monitor name, else description), nullopt for another monitor's.
std::optional<PortKind> ClassifyListedPort(const std::vector<PortRecord>& records,
                                           const std::string& portName);

// The USB device lookup: among the first kMaxUsbInterfaces interfaces, the
// one whose Port Number formats ("USB%03u") to portName; nullopt when none
// does or no list can be made.
std::optional<UsbInterface> FindUsbInterface(UsbPrinterDevices& usb, const std::string& portName);

// Reads the printer's address from the port monitor's configuration:
// UTF-16 text at byte 520, converted to the code page and cut at 31
// characters. False (address empty) on failure.
bool ReadPortAddress(Spooler& spooler, const std::string& portName, bool serverAccess,
                     std::string& address);

}  // namespace prn
