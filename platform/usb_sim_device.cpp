// A simulated USB printer of the device folder: one SOCK_SEQPACKET
// connection to usbN.data is one open of the device, one message one USB
// transfer; vendor requests go over a fresh connection to usbN.vendor.

#include <fcntl.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/unix_socket.h"
#include "platform/usb_device_base.h"
#include "platform/usb_linux.h"

namespace prn::usb_detail {
namespace {

constexpr std::string_view kDataSuffix = ".data";

constexpr ssize_t kAgain = -2;

// Receives one whole message from fd, which poll reported with revents. Its
// size (0 for an empty message); kAgain when nothing was there after all;
// -1 on failure or when the printer has closed the connection.
ssize_t ReceiveMessage(int fd, std::vector<uint8_t>& out, short revents) {
    ssize_t size;
    do {
        size = ::recv(fd, nullptr, 0, MSG_PEEK | MSG_TRUNC | MSG_DONTWAIT);
    } while (size < 0 && errno == EINTR);
    if (size < 0) return errno == EAGAIN ? kAgain : -1;
    // The end of the connection also reads as 0; tell it from an empty message.
    if (size == 0 && (revents & (POLLHUP | POLLRDHUP))) return -1;
    out.resize(static_cast<size_t>(size));
    ssize_t got;
    do {
        got = ::recv(fd, out.data(), out.size(), MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return -1;
    out.resize(static_cast<size_t>(got));
    return got;
}

class SimDevice : public DeviceBase {
  public:
    SimDevice(UniqueFd lock, UniqueFd data, std::string vendorPath)
        : lock_(std::move(lock)), data_(std::move(data)), vendorPath_(std::move(vendorPath)) {}

    int Write(const uint8_t* data, size_t len, int timeoutMs) override {
        Step step(*this);
        const Deadline deadline(timeoutMs);
        size_t done = 0;
        while (done < len) {
            const size_t chunk = std::min(len - done, kUsbMaxMessage);
            const ssize_t n = ::send(data_.Get(), data + done, chunk, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n >= 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (errno == EINTR) continue;
            if (errno != EAGAIN) return -1;
            if (step.Wait(data_.Get(), POLLOUT, deadline) != WaitResult::Ready) return -1;
        }
        return static_cast<int>(done);
    }

    int Read(uint8_t* buf, size_t cap, int timeoutMs) override {
        if (pending_.empty()) {
            Step step(*this);
            const Deadline deadline(timeoutMs);
            for (;;) {
                short revents = 0;
                if (step.Wait(data_.Get(), POLLIN | POLLRDHUP, deadline, &revents) !=
                    WaitResult::Ready)
                    return -1;
                const ssize_t n = ReceiveMessage(data_.Get(), pending_, revents);
                if (n >= 0) break;
                if (n != kAgain) return -1;
            }
            pendingPos_ = 0;
        }
        const size_t take = std::min(cap, pending_.size() - pendingPos_);
        if (take > 0) std::memcpy(buf, pending_.data() + pendingPos_, take);
        pendingPos_ += take;
        if (pendingPos_ >= pending_.size()) {
            pending_.clear();
            pendingPos_ = 0;
        }
        return static_cast<int>(take);
    }

    int VendorGetCommand(uint8_t* out, size_t cap) override {
        Step step(*this);
        const Deadline deadline(kUsbVendorTimeoutMs);
        UniqueFd fd = ConnectSeqPacket(vendorPath_, kUsbConnectWaitMs);
        if (!fd) return -1;
        const uint8_t request[4] = {static_cast<uint8_t>(kUsbVendorRequestCode & 0xFF),
                                    static_cast<uint8_t>((kUsbVendorRequestCode >> 8) & 0xFF),
                                    static_cast<uint8_t>((kUsbVendorRequestCode >> 16) & 0xFF),
                                    static_cast<uint8_t>(kUsbVendorRequestCode >> 24)};
        for (;;) {
            const ssize_t n =
                ::send(fd.Get(), request, sizeof request, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n == static_cast<ssize_t>(sizeof request)) break;
            if (n < 0 && errno == EINTR) continue;
            if (n >= 0 || errno != EAGAIN) return -1;
            if (step.Wait(fd.Get(), POLLOUT, deadline) != WaitResult::Ready) return -1;
        }
        std::vector<uint8_t> answer;
        ssize_t n = kAgain;
        while (n == kAgain) {
            short revents = 0;
            if (step.Wait(fd.Get(), POLLIN | POLLRDHUP, deadline, &revents) != WaitResult::Ready)
                return -1;
            n = ReceiveMessage(fd.Get(), answer, revents);
        }
        // Byte 0 is the printer's verdict: 0 accepted, anything else refused.
        if (n < 1 || answer[0] != 0) return -1;
        const size_t take = std::min({cap, answer.size() - 1, kUsbVendorStatusMax});
        if (take > 0) std::memcpy(out, answer.data() + 1, take);
        return static_cast<int>(take);
    }

  private:
    UniqueFd lock_;
    UniqueFd data_;
    std::string vendorPath_;
    std::vector<uint8_t> pending_;  // the rest of a transfer longer than a read
    size_t pendingPos_ = 0;
};

}  // namespace

std::unique_ptr<UsbDevice> OpenSimDevice(const std::string& dataPath, UsbShare share) {
    if (dataPath.size() <= kDataSuffix.size() ||
        dataPath.compare(dataPath.size() - kDataSuffix.size(), kDataSuffix.size(), kDataSuffix) !=
            0)
        return nullptr;
    const std::string base = dataPath.substr(0, dataPath.size() - kDataSuffix.size());
    // The printer creates the lock file when it registers; its absence means
    // the registration is incomplete.
    UniqueFd lock(::open((base + ".lock").c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!lock || !LockForShare(lock.Get(), share)) return nullptr;
    UniqueFd data = ConnectSeqPacket(dataPath, kUsbConnectWaitMs);
    if (!data) return nullptr;
    auto device = std::make_unique<SimDevice>(std::move(lock), std::move(data), base + ".vendor");
    return device;
}

}  // namespace prn::usb_detail
