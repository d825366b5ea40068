/*
 * Parses the backend's device URIs into either a network host or a USB serial number, and builds
 * the USB form back from a serial. ParseDeviceUri checks the scheme and splits off the query. Any
 * serial= item in the query wins over the host part; otherwise the text before the last colon is
 * the host, and only port 9100 is allowed. UsbUri percent-encodes every byte outside the
 * unreserved set. PercentDecode reverses that and also turns '+' into a space.
 */
#include "backend/device_uri.h"

#include <cctype>

namespace prn::backend {
namespace {

// -1 marks a character that is not a hex digit, and it makes PercentDecode fail.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool PercentDecode(const std::string& in, std::string& out) {
    out.clear();
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.push_back(in[i] == '+' ? ' ' : in[i]);
            continue;
        }
        // A '%' needs two characters after it: "%41" decodes to 'A', while "%4" at the end fails.
        if (i + 2 >= in.size()) return false;
        const int hi = HexValue(in[i + 1]);
        const int lo = HexValue(in[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return true;
}

}  // namespace

std::optional<DeviceUri> ParseDeviceUri(const std::string& uri, std::string& error) {
    const std::string prefix = std::string(kScheme) + "://";
    if (uri.compare(0, prefix.size(), prefix) != 0) {
        error = "not a " + std::string(kScheme) + ":// device URI: " + uri;
        return std::nullopt;
    }
    std::string rest = uri.substr(prefix.size());
    std::string query;
    if (const size_t q = rest.find('?'); q != std::string::npos) {
        query = rest.substr(q + 1);
        rest.resize(q);
    }
    if (!rest.empty() && rest.back() == '/') rest.pop_back();

    // The USB form: any query holding serial=.
    for (size_t at = 0; at <= query.size();) {
        const size_t amp = query.find('&', at);
        const std::string item =
            query.substr(at, amp == std::string::npos ? std::string::npos : amp - at);
        if (item.compare(0, 7, "serial=") == 0) {
            DeviceUri d;
            d.kind = DeviceUri::Kind::Usb;
            // A serial that is undecodable or empty is an error; it does not fall back to the
            // network form.
            if (!PercentDecode(item.substr(7), d.serial) || d.serial.empty()) {
                error = "the device URI names no usable serial number: " + uri;
                return std::nullopt;
            }
            return d;
        }
        if (amp == std::string::npos) break;
        at = amp + 1;
    }

    DeviceUri d;
    std::string port;
    if (!rest.empty() && rest.front() == '[') {
        error = "IPv6 printer addresses are not supported: " + uri;
        return std::nullopt;
    }
    // The last colon splits off the port: "host:9100" gives host "host" and port "9100". Bracketed
    // IPv6 is refused before this point.
    if (const size_t colon = rest.rfind(':'); colon != std::string::npos) {
        port = rest.substr(colon + 1);
        rest.resize(colon);
    }
    if (rest.empty() || rest.find_first_of("/@ ") != std::string::npos) {
        error = "the device URI names no printer host: " + uri;
        return std::nullopt;
    }
    // An empty port, as in "host:", is accepted as the default.
    if (!port.empty() && port != "9100") {
        error = "the printer's raw port is 9100; the device URI gives " + port;
        return std::nullopt;
    }
    d.host = rest;
    return d;
}

std::string UsbUri(const std::string& serial) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = std::string(kScheme) + "://usb?serial=";
    for (const unsigned char c : serial) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            // Each escaped byte becomes two hex digits, high nibble first: a space (0x20) gives
            // "%20".
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

}  // namespace prn::backend
