#pragma once
// How a CUPS destination's device URI becomes the port the tools resolve.
// The path and the options of a URI are ignored; each destination gets a
// port of its own whose name never starts with USB, LPT or COM unless it is
// such a port:
//
//   socket://HOST, socket://HOST:9100,   "kelvrix:QUEUE", a port of the maker's
//   kelvrix://HOST, kelvrix://HOST:9100  TCP/IP monitor; its address is HOST
//   socket://HOST:PORT (another port),   "SCHEME:QUEUE", a port of another
//   ipp, ipps, lpd, http, dnssd, ...     monitor ("CUPS SCHEME backend")
//   usb://MAKE/MODEL?serial=S,           "USB%03u" of the present USB interface
//   kelvrix://usb?serial=S (any kelvrix  with serial number S; "USB?serial=S"
//   URI whose query holds serial=)       (no device) when none has it
//   parallel:/dev/lpN, serial:/dev/ttySN "LPT<N+1>:", "COM<N+1>:"

#include <string>
#include <string_view>
#include <vector>

#include "platform/spooler.h"
#include "platform/usb_devices.h"

namespace prn::cups {

// The parts of a URI the mapping reads. Host keeps the brackets of an IPv6
// literal; port is -1 when none is given; query is the text after '?'.
struct UriParts {
    std::string scheme;  // lower case
    std::string host;
    int port = -1;
    std::string path;
    std::string query;
};

// Splits uri; false when it has no scheme or a port that is not a number.
bool SplitUri(std::string_view uri, UriParts& out);

// The value of key in a query "a=1&b=2", percent-decoded; empty when absent.
std::string QueryValue(std::string_view query, std::string_view key);

struct DestinationPort {
    PortRecord record;     // name, monitor, description
    bool kelvrix = false;  // a port of the maker's TCP/IP monitor
    std::string host;      // its printer's host as the URI gives it
};

// The port of destination queue whose device URI is uri; usb: the present
// USB interfaces, for the serial numbers.
DestinationPort PortOfDestination(const std::string& queue, std::string_view uri,
                                  const std::vector<UsbInterface>& usb);

}  // namespace prn::cups
