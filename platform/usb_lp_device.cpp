// A printer behind the kernel's usblp driver: its node (lpN) read and
// written with poll() limits. The driver offers no vendor status request.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/usb_device_base.h"

namespace prn::usb_detail {
namespace {

// Any vendor status request on this device always fails.
class LpDevice : public DeviceBase {
  public:
    explicit LpDevice(UniqueFd fd) : fd_(std::move(fd)) {}

    // Writes until all len bytes are out. A short write resumes where it stopped and EINTR
    // retries. EAGAIN waits for POLLOUT, all waits sharing the one deadline set at entry. Any
    // other error or a missed deadline returns -1, even after a partial write.
    int Write(const uint8_t* data, size_t len, int timeoutMs) override {
        Step step(*this);
        const Deadline deadline(timeoutMs);
        size_t done = 0;
        while (done < len) {
            const ssize_t n = ::write(fd_.Get(), data + done, len - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN) return -1;
            if (step.Wait(fd_.Get(), POLLOUT, deadline) != WaitResult::Ready) return -1;
        }
        return static_cast<int>(done);
    }

    // Returns what a single read gives, 0 included. Only EAGAIN waits for POLLIN, under the
    // deadline, and then reads again.
    int Read(uint8_t* buf, size_t cap, int timeoutMs) override {
        Step step(*this);
        const Deadline deadline(timeoutMs);
        for (;;) {
            const ssize_t n = ::read(fd_.Get(), buf, cap);
            if (n >= 0) return static_cast<int>(n);
            if (errno == EINTR) continue;
            if (errno != EAGAIN) return -1;
            if (step.Wait(fd_.Get(), POLLIN, deadline) != WaitResult::Ready) return -1;
        }
    }

    int VendorGetCommand(uint8_t*, size_t) override { return -1; }

  private:
    UniqueFd fd_;
};

}  // namespace

std::unique_ptr<UsbDevice> OpenLpDevice(const std::string& nodePath, UsbShare share) {
    // O_NONBLOCK makes reads and writes return EAGAIN instead of blocking, so the time limits rest
    // on the poll waits in Write and Read.
    UniqueFd fd(::open(nodePath.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // The share mode's flock is taken on the node itself. A refused lock gives null, so a shared
    // open fails while an exclusive holder has the node.
    if (!fd || !LockForShare(fd.Get(), share)) return nullptr;
    return std::make_unique<LpDevice>(std::move(fd));
}

}  // namespace prn::usb_detail
