/*
 * Maps a CUPS destination's device URI to the port record the tools resolve. SplitUri breaks the
 * URI into scheme, host, port, path and query, and QueryValue takes a decoded value from the
 * query. PortOfDestination then picks the record by scheme. USB serial numbers are matched against
 * the present USB interfaces, and parallel and serial device paths become numbered LPT and COM
 * names. Socket and kelvrix network URIs on port 9100 or no port become ports of the maker's
 * monitor, and anything else becomes a generic port for its scheme.
 */
#include "platform/cups_ports.h"

#include <cctype>

namespace prn::cups {
namespace {

constexpr int kRawPrinterPort = 9100;

std::string Lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(std::string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A '%' needs two hex digits after it, so "a%20b" gives "a b" while "100%" and "%zz" are
        // copied unchanged.
        if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// "LPT1:" for /dev/lp0, /dev/parport0 ...: the number the device path ends
// with, plus one; 1 when it ends with none.
std::string NumberedPort(const char* prefix, std::string_view path) {
    // Walks back over trailing digits; for "/dev/ttyS1" the digits are "1", which gives "COM2:".
    size_t start = path.size();
    while (start > 0 && std::isdigit(static_cast<unsigned char>(path[start - 1]))) --start;
    unsigned long n = 1;
    const std::string_view digits = path.substr(start);
    // At most five digits are parsed, which keeps stoul in range; six or more digits, like none,
    // give 1.
    if (!digits.empty() && digits.size() < 6) n = std::stoul(std::string(digits)) + 1;
    return std::string(prefix) + std::to_string(n) + ":";
}

}  // namespace

bool SplitUri(std::string_view uri, UriParts& out) {
    // out is cleared first; a failed split may still leave fields set before the check that
    // failed.
    out = {};
    const auto colon = uri.find(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    for (char c : uri.substr(0, colon))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    out.scheme = Lower(uri.substr(0, colon));
    std::string_view rest = uri.substr(colon + 1);
    // The fragment is cut before the query, so a '?' inside a fragment is not taken as the start
    // of a query.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos)
        rest = rest.substr(0, hash);
    if (const auto q = rest.find('?'); q != std::string_view::npos) {
        out.query = rest.substr(q + 1);
        rest = rest.substr(0, q);
    }
    // Only a "//" starts an authority; "parallel:/dev/lp0" has none and keeps the whole rest as
    // its path.
    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        const auto slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        out.path = slash == std::string_view::npos ? "" : rest.substr(slash);
        if (const auto at = authority.rfind('@'); at != std::string_view::npos)
            authority.remove_prefix(at + 1);  // user information is never kept
        std::string_view portText;
        // A bracketed IPv6 literal keeps its brackets and is not percent-decoded; anything after
        // ']' must be ':' and a port.
        if (!authority.empty() && authority.front() == '[') {
            const auto close = authority.find(']');
            if (close == std::string_view::npos) return false;
            out.host = authority.substr(0, close + 1);
            const std::string_view after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after.front() != ':') return false;
                portText = after.substr(1);
            }
        } else {
            // The last ':' starts the port, so "host:9100" gives port 9100; with no ':', substr(0,
            // npos) takes the whole authority.
            const auto pc = authority.rfind(':');
            out.host = PercentDecode(authority.substr(0, pc));
            if (pc != std::string_view::npos) portText = authority.substr(pc + 1);
        }
        if (!portText.empty()) {
            // Five digits keep the sum within int; "65536" passes this test and is rejected below.
            if (portText.size() > 5) return false;
            int port = 0;
            for (char c : portText) {
                if (!std::isdigit(static_cast<unsigned char>(c))) return false;
                port = port * 10 + (c - '0');
            }
            if (port > 65535) return false;
            out.port = port;
        }
    } else {
        out.path = rest;
    }
    return true;
}

std::string QueryValue(std::string_view query, std::string_view key) {
    size_t start = 0;
    // The <= lets the loop see an empty last item after a trailing '&'. The first matching key
    // wins, so "serial=a&serial=b" gives "a".
    while (start <= query.size()) {
        size_t amp = query.find('&', start);
        if (amp == std::string_view::npos) amp = query.size();
        const std::string_view item = query.substr(start, amp - start);
        const auto eq = item.find('=');
        if (eq != std::string_view::npos && item.substr(0, eq) == key)
            return PercentDecode(item.substr(eq + 1));
        start = amp + 1;
    }
    return {};
}

DestinationPort PortOfDestination(const std::string& queue, std::string_view uri,
                                  const std::vector<UsbInterface>& usb) {
    DestinationPort p;
    UriParts u;
    if (!SplitUri(uri, u)) {
        p.record = {"cups:" + queue, "CUPS", "CUPS port without a device"};
        return p;
    }
    // A kelvrix URI counts as USB only when serial= begins its query or follows a '&'; otherwise
    // it goes on to the network cases.
    const bool kelvrixUsb =
        u.scheme == "kelvrix" &&
        (u.query.rfind("serial=", 0) == 0 || u.query.find("&serial=") != std::string::npos);
    if (u.scheme == "usb" || kelvrixUsb) {
        const std::string serial = QueryValue(u.query, "serial");
        std::string name = "USB?serial=" + serial;
        // An empty serial matches no interface and keeps the name "USB?serial="; interfaces
        // without a port number are skipped.
        if (!serial.empty()) {
            for (const auto& itf : usb) {
                if (itf.serialNumber == serial && itf.portNumber) {
                    name = UsbPortName(*itf.portNumber);
                    break;
                }
            }
        }
        p.record = {name, "CUPS " + u.scheme + " backend", "USB printer port"};
        return p;
    }
    if (u.scheme == "parallel") {
        p.record = {NumberedPort("LPT", u.path), "CUPS parallel backend", "Parallel port"};
        return p;
    }
    if (u.scheme == "serial") {
        p.record = {NumberedPort("COM", u.path), "CUPS serial backend", "Serial port"};
        return p;
    }
    // A socket or kelvrix URI without a host, or on a port other than 9100, gets the generic
    // record below.
    if ((u.scheme == "socket" || u.scheme == "kelvrix") && !u.host.empty() &&
        (u.port == -1 || u.port == kRawPrinterPort)) {
        p.record = {"kelvrix:" + queue, kKelvrixMonitorName, kKelvrixPortDescription};
        p.kelvrix = true;
        p.host = u.host;
        return p;
    }
    p.record = {u.scheme + ":" + queue, "CUPS " + u.scheme + " backend",
                "CUPS " + u.scheme + " port"};
    return p;
}

}  // namespace prn::cups
