/*
 * Builds, sends and matches ICMP echo messages to tell whether an IPv4 address answers.
 * RunEchoProbe opens one socket and runs EchoOnce once per attempt. Each attempt draws a fresh
 * sequence number, stamps the request with EchoClockMs and polls until ParseEchoReply accepts a
 * reply or the attempt times out. ICMP fields are written and read little-endian.
 */
#include "link/echo.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/unique_fd.h"

namespace prn {
namespace {

constexpr uint8_t kEchoRequest = 8;
constexpr uint8_t kEchoReply = 0;
// The clock follows the 8-byte echo header (type, code, checksum, identifier, sequence). 12 is
// that header plus the 4-byte clock, which is the shortest reply ParseEchoReply reads.
constexpr size_t kClockOffset = 8;
constexpr size_t kEchoHeaderAndClock = 12;

// Atomic so that probes on different threads never draw the same sequence.
std::atomic<uint16_t> g_sequence{0};

uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t Le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
void PutLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

uint16_t InternetChecksum(const uint8_t* data, size_t length) {
    uint32_t sum = 0;
    size_t i = 0;
    // Pairs of bytes are summed as little-endian words, and an odd trailing byte is added as a low
    // byte. The fold below adds carries back in, e.g. 0x1FFFE folds to 0xFFFF before inversion.
    for (; i + 1 < length; i += 2) sum += Le16(data + i);
    if (i < length) sum += data[i];
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

void BuildEchoRequest(uint8_t (&m)[kEchoMessageSize], uint16_t identifier, uint16_t sequence,
                      uint32_t clockMs) {
    // The checksum field must be zero while the checksum is computed; the memset also zeroes the
    // unused bytes after the clock.
    std::memset(m, 0, sizeof m);
    m[0] = kEchoRequest;
    m[1] = 0;
    PutLe16(m + 4, identifier);
    PutLe16(m + 6, sequence);
    PutLe16(m + kClockOffset, static_cast<uint16_t>(clockMs));
    PutLe16(m + kClockOffset + 2, static_cast<uint16_t>(clockMs >> 16));
    PutLe16(m + 2, InternetChecksum(m, sizeof m));
}

uint16_t NextEchoSequence() {
    return static_cast<uint16_t>(g_sequence.fetch_add(1) + 1);
}

uint32_t EchoClockMs() {
    // Wall-clock milliseconds, shifted once so the first reading equals the
    // tick count of that moment.
    using namespace std::chrono;
    static std::once_flag once;
    static int64_t shift = 0;
    std::call_once(once, [] {
        const int64_t wall =
            duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
        const int64_t tick =
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
        shift = tick - wall;
    });
    const int64_t wall =
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    // Later readings follow the wall clock and are cut to 32 bits; ParseEchoReply's unsigned
    // subtraction still gives the right delay across a wrap.
    return static_cast<uint32_t>(wall + shift);
}

std::optional<EchoAnswer> ParseEchoReply(const uint8_t* packet, size_t length, bool withIpHeader,
                                         uint16_t identifier, uint16_t sequence) {
    if (packet == nullptr) return std::nullopt;
    size_t ipHeader = 0;
    int ttl = 0;
    if (withIpHeader) {
        if (length < 1) return std::nullopt;
        // The header length is the low nibble counted in 32-bit words, e.g. 0x45 gives 20 bytes.
        // The TTL is byte 8 of the IP header.
        ipHeader = static_cast<size_t>(packet[0] & 0x0F) * 4;
        if (ipHeader < 20 || length < ipHeader) return std::nullopt;
        ttl = packet[8];
    }
    if (length < ipHeader + kEchoHeaderAndClock) return std::nullopt;
    const uint8_t* icmp = packet + ipHeader;
    if (icmp[0] != kEchoReply) return std::nullopt;
    if (Le16(icmp + 4) != identifier || Le16(icmp + 6) != sequence) return std::nullopt;
    EchoAnswer a;
    a.sequence = sequence;
    a.delayMs = EchoClockMs() - Le32(icmp + kClockOffset);
    // For the 44-byte request echoed back, dataSize is 32 on both socket kinds, because the IP
    // header is subtracted first.
    a.dataSize = static_cast<int>(length - ipHeader - kEchoHeaderAndClock);
    a.ttl = ttl;
    return a;
}

namespace {

struct ProbeSocket {
    UniqueFd fd;
    bool raw = false;
};

ProbeSocket OpenProbeSocket() {
    ProbeSocket s;
    s.fd.Reset(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (s.fd) {
        s.raw = true;
        return s;
    }
    // Without the right to a raw socket the kernel's ping socket may do.
    s.fd.Reset(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP));
    if (!s.fd) std::printf("WSASocket() failed:%d\n", errno);
    return s;
}

bool EchoOnce(const ProbeSocket& s, const sockaddr_in& to, uint16_t pidId, int timeoutMs,
              int sliceMs) {
    const uint16_t sequence = NextEchoSequence();
    uint8_t message[kEchoMessageSize];
    BuildEchoRequest(message, pidId, sequence, EchoClockMs());
    const auto sent = std::chrono::steady_clock::now();
    if (::sendto(s.fd.Get(), message, sizeof message, MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
        return false;

    // The ping socket's kernel puts its own port in the identifier field.
    uint16_t identifier = pidId;
    if (!s.raw) {
        sockaddr_in local{};
        socklen_t len = sizeof local;
        if (::getsockname(s.fd.Get(), reinterpret_cast<sockaddr*>(&local), &len) == 0)
            std::memcpy(&identifier, &local.sin_port, sizeof identifier);
        // The port's bytes are read with Le16, just as the reply's field will be, so both sides of
        // the identifier comparison agree.
        identifier = Le16(reinterpret_cast<const uint8_t*>(&identifier));
    }
    for (;;) {
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now() - sent)
                                 .count();
        if (elapsed >= timeoutMs) return false;
        pollfd p{s.fd.Get(), POLLIN, 0};
        const int wait = static_cast<int>(std::min<int64_t>(sliceMs, timeoutMs - elapsed));
        if (::poll(&p, 1, wait) <= 0) continue;
        uint8_t packet[kEchoReceiveSize];
        const ssize_t n = ::recv(s.fd.Get(), packet, sizeof packet, MSG_DONTWAIT);
        if (n <= 0) continue;
        // Packets that are not this attempt's reply are skipped and the wait goes on; this
        // includes answers to earlier attempts, which carry older sequence numbers.
        if (ParseEchoReply(packet, static_cast<size_t>(n), s.raw, identifier, sequence))
            return true;
    }
}

}  // namespace

bool RunEchoProbe(const std::string& address, const LinkTiming& t) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Only dotted IPv4 text is accepted; anything else fails before any socket is opened.
    if (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return false;
    ProbeSocket s = OpenProbeSocket();
    if (!s.fd) return false;
    // The low 16 bits of the process id identify this process's echoes on a raw socket.
    const auto pidId = static_cast<uint16_t>(::getpid() & 0xFFFF);
    for (int i = 0; i < t.echoAttempts; ++i)
        if (EchoOnce(s, to, pidId, t.echoTimeoutMs, t.echoSliceMs)) return true;
    return false;
}

}  // namespace prn
