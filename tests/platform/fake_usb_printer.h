#pragma once
// A minimal printer on the device-folder protocol, for the USB stand-in's
// tests: listening usbN.data and usbN.vendor sockets and the usbN.lock file.

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace prn::test {

inline UniqueFd ListenSeqPacket(const std::string& path) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (!fd || ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(fd.Get(), 8) != 0)
        return {};
    return fd;
}

// Accepts one connection on listener within timeoutMs; invalid if none came.
inline UniqueFd AcceptWithin(int listener, int timeoutMs) {
    pollfd p{listener, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) != 1) return {};
    return UniqueFd(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
}

// Receives one message within timeoutMs; nullopt-like empty vector and
// false when none came.
inline bool ReceiveWithin(int fd, std::vector<uint8_t>& out, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) != 1) return false;
    out.resize(65536);
    const ssize_t n = ::recv(fd, out.data(), out.size(), 0);
    if (n < 0) return false;
    out.resize(static_cast<size_t>(n));
    return true;
}

class FakeUsbPrinter {
  public:
    FakeUsbPrinter(const std::string& dir, unsigned port, bool withLock = true)
        : base_(dir + "/usb" + std::to_string(port)) {
        if (withLock)
            UniqueFd(::open((base_ + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644));
        data_ = ListenSeqPacket(base_ + ".data");
        vendor_ = ListenSeqPacket(base_ + ".vendor");
    }
    ~FakeUsbPrinter() {
        ::unlink((base_ + ".data").c_str());
        ::unlink((base_ + ".vendor").c_str());
        ::unlink((base_ + ".lock").c_str());
    }

    bool Ok() const { return data_.Valid() && vendor_.Valid(); }
    std::string DataPath() const { return base_ + ".data"; }
    int DataListener() const { return data_.Get(); }
    int VendorListener() const { return vendor_.Get(); }

  private:
    std::string base_;
    UniqueFd data_;
    UniqueFd vendor_;
};

}  // namespace prn::test
