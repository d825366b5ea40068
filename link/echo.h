#pragma once
// ICMP echo as a reachability probe of a network printer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "link/timing.h"

namespace prn {

inline constexpr size_t kEchoMessageSize = 44;
inline constexpr size_t kEchoReceiveSize = 256;

// Builds the 44-byte echo request: type 8, code 0, checksum, identifier,
// sequence and the millisecond clock, each little-endian.
void BuildEchoRequest(uint8_t (&message)[kEchoMessageSize], uint16_t identifier, uint16_t sequence,
                      uint32_t clockMs);

// The internet checksum of a buffer (ones' complement of the ones'
// complement sum of its 16-bit words).
uint16_t InternetChecksum(const uint8_t* data, size_t length);

// The next value of the process-wide echo sequence counter (the first is 1).
uint16_t NextEchoSequence();

// The probe's millisecond clock.
uint32_t EchoClockMs();

struct EchoAnswer {
    uint16_t sequence = 0;
    uint32_t delayMs = 0;
    int dataSize = 0;
    int ttl = 0;
};

// Parses a received packet. withIpHeader: the packet starts with the IP
// header (raw socket). Accepts an echo reply (type 0) with our identifier and
// sequence; anything else, including our own request seen on a raw socket
// and packets too short for the fields read, gives nullopt.
std::optional<EchoAnswer> ParseEchoReply(const uint8_t* packet, size_t length, bool withIpHeader,
                                         uint16_t identifier, uint16_t sequence);

// One probe: sets up a socket (raw where permitted, else the kernel's ping
// socket), sends up to the timing's echoAttempts echoes of echoTimeoutMs
// each and stops at the first answer. When no socket can be had, the failure line is printed and
// every echo fails.
bool RunEchoProbe(const std::string& address, const LinkTiming& timing);

}  // namespace prn
