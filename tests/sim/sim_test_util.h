/*
 * Test helpers for the simulator: H, Cat and Ascii build byte vectors, TempDir owns a fresh folder
 * for one test and deletes it with its contents, and the remaining functions are small blocking
 * clients for TCP, SEQPACKET Unix sockets and UDP on loopback. Every wait is bounded: ReadUntil,
 * ReadMessage and Datagrams poll against a deadline and return whatever arrived, so a silent
 * printer shows up as a short or empty result rather than a hang. The connect helpers return an
 * invalid UniqueFd on failure, which tests check with Valid().
 */
#pragma once
// Helpers of the simulator's tests: byte lists written as hex text, a
// temporary folder, and small loopback clients.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace prn::sim::test {

using Bytes = std::vector<uint8_t>;

// "1C 72 50 00" -> bytes.
inline Bytes H(const std::string& text) {
    Bytes out;
    std::istringstream in(text);
    std::string tok;
    while (in >> tok) out.push_back(static_cast<uint8_t>(std::stoul(tok, nullptr, 16)));
    return out;
}

// a is taken by value and extended, so the caller's vector is left unchanged.
inline Bytes Cat(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes Ascii(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

class TempDir {
  public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "simtest-XXXXXX").string();
        // mkdtemp fills in XXXXXX in tmpl's own buffer and creates the folder with owner-only
        // access.
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir() {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Reads what arrives until `want` bytes are in, the peer closes, or
// `timeout` passes without the total reaching `want`.
inline Bytes ReadUntil(int fd, std::size_t want, std::chrono::milliseconds timeout,
                       bool* closed = nullptr) {
    Bytes out;
    const auto until = std::chrono::steady_clock::now() + timeout;
    if (closed) *closed = false;
    // The deadline is fixed once and each pass polls only for the time left, so many small
    // arrivals cannot stretch the wait.
    while (out.size() < want) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        // One recv can take up to 64 KiB, so out may end up longer than want when more has
        // arrived.
        uint8_t buf[65536];
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // An orderly close (0) and a receive error (-1) both count as closed.
        if (n <= 0) {
            if (closed) *closed = true;
            break;
        }
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

inline UniqueFd ConnectTcp(const std::string& address, uint16_t port) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return UniqueFd();
    return fd;
}

inline UniqueFd ConnectUnix(const std::string& path) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // At most sizeof sun_path - 1 bytes are copied and the zeroed struct supplies the terminating
    // zero, so a longer path is cut short.
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return UniqueFd();
    return fd;
}

inline bool SendBytes(int fd, const Bytes& b) {
    // MSG_NOSIGNAL turns a send to a closed peer into a failed return instead of SIGPIPE; true
    // only when one call sent everything.
    return ::send(fd, b.data(), b.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(b.size());
}

// One message from a SOCK_SEQPACKET socket; empty on timeout or close.
inline Bytes ReadMessage(int fd, std::chrono::milliseconds timeout) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return {};
    uint8_t buf[65536];
    // On a SEQPACKET socket one recv returns exactly one message, so the printer's message
    // boundaries are kept.
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    return n > 0 ? Bytes(buf, buf + n) : Bytes{};
}

// A UDP socket on 127.0.0.1, any port.
inline UniqueFd UdpClient() {
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::inet_pton(AF_INET, "127.0.0.1", &a.sin_addr);
    ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

inline void SendTo(int fd, const Bytes& b, const std::string& address, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, address.c_str(), &a.sin_addr);
    ::sendto(fd, b.data(), b.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

// Every datagram that arrives within `window`.
inline std::vector<Bytes> Datagrams(int fd, std::chrono::milliseconds window) {
    std::vector<Bytes> out;
    const auto until = std::chrono::steady_clock::now() + window;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        uint8_t buf[2048];
        // Failed receives are skipped, and a datagram over 2048 bytes is cut to that size.
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n > 0) out.emplace_back(buf, buf + n);
    }
    return out;
}

// A UDP port nobody holds at the moment.
inline uint16_t FreeUdpPort() {
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

}  // namespace prn::sim::test
