/*
 * Formats one recorded packet as a log line: its time since start, transport, connection and size,
 * then each byte in hex. SecretBytes marks which bytes are printed as "**", so logins and
 * passwords never reach the log.
 */
#include "sim/packet_log.h"

#include <cstdio>
#include <vector>

namespace prn::sim {
namespace {

constexpr uint8_t kPasswordWrite[] = {0x1D, 0x57, 0x0D};
constexpr std::size_t kPasswordMasked = 8;  // 6 bytes and the 2-byte sum
constexpr std::size_t kQueryLoginAt = 9;    // login and password, then the checksum
constexpr std::size_t kQueryMaskedEnd = 22;

std::vector<bool> SecretBytes(const Packet& p) {
    std::vector<bool> mask(p.bytes.size(), false);
    const auto& b = p.bytes;
    if (p.transport == Transport::Udp) {
        // A UDP packet is masked only when it starts like a status query: bytes 9-21 (login,
        // password, checksum), clipped to its length.
        if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0x13 && b[2] == 0x06)
            for (std::size_t i = kQueryLoginAt; i < b.size() && i < kQueryMaskedEnd; ++i)
                mask[i] = true;
        return mask;
    }
    // Every occurrence of the three marker bytes is found, including overlapping ones; the marker
    // stays visible and the next eight bytes are masked, clipped at the packet's end.
    for (std::size_t i = 0; i + sizeof kPasswordWrite <= b.size(); ++i) {
        if (b[i] != kPasswordWrite[0] || b[i + 1] != kPasswordWrite[1] ||
            b[i + 2] != kPasswordWrite[2])
            continue;
        for (std::size_t k = i + 3; k < b.size() && k < i + 3 + kPasswordMasked; ++k)
            mask[k] = true;
    }
    return mask;
}

}  // namespace

std::string_view TransportName(Transport t) {
    switch (t) {
        case Transport::Tcp:
            return "tcp";
        case Transport::Usb:
            return "usb";
        case Transport::UsbVendor:
            return "usb-vendor";
        case Transport::Udp:
            return "udp";
    }
    // Out-of-range enum values print as "?".
    return "?";
}

std::string_view FaultName(FaultKind k) {
    switch (k) {
        case FaultKind::Refuse:
            return "refuse";
        case FaultKind::ForeignHeader:
            return "foreign";
        case FaultKind::Silence:
            return "silence";
        case FaultKind::Drop:
            return "drop";
        case FaultKind::Delay:
            return "delay";
        case FaultKind::ShortReply:
            return "short";
        case FaultKind::OversizedLength:
            return "oversize";
    }
    return "?";
}

std::string FormatPacketLine(const Packet& p, std::chrono::steady_clock::time_point start) {
    const double secs = std::chrono::duration<double>(p.time - start).count();
    char head[96];
    // Example: "+1.250000 tcp #3 4 bytes:" followed by the bytes. snprintf cuts the head at 95
    // characters.
    std::snprintf(head, sizeof head, "+%.6f %s #%d %zu bytes:", secs,
                  std::string(TransportName(p.transport)).c_str(), p.connection, p.bytes.size());
    std::string line = head;
    const std::vector<bool> secret = SecretBytes(p);
    char hex[4];
    for (std::size_t i = 0; i < p.bytes.size(); ++i) {
        if (secret[i]) {
            line += " **";
        } else {
            // " %02X" plus the terminator fits the four-byte buffer.
            std::snprintf(hex, sizeof hex, " %02X", p.bytes[i]);
            line += hex;
        }
    }
    return line;
}

}  // namespace prn::sim
