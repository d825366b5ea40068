/*
 * Waits on a file descriptor with a deadline and an optional wake-up descriptor. Deadline turns a
 * timeout into a fixed end time, so repeated polls share one budget. Wakeup wraps a non-blocking
 * eventfd that one thread signals and the waiter drains. WaitFd polls both until the descriptor is
 * ready, a wake-up arrives, an error occurs or time runs out.
 */
#include "platform/fd_wait.h"

#include <sys/eventfd.h>

#include <cerrno>
#include <cstdint>

namespace prn {

// A negative timeout means no limit, and end_ is then unused.
Deadline::Deadline(int timeoutMs)
    : forever_(timeoutMs < 0),
      end_(std::chrono::steady_clock::now() +
           std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs)) {}

int Deadline::RemainingMs() const {
    if (forever_) return -1;
    const auto left = end_ - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return 0;
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    // Rounding up turns 0.2 ms left into 1 rather than a zero-timeout poll; the clamp fits poll's
    // int argument.
    return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

Wakeup::Wakeup() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

void Wakeup::Signal() {
    const uint64_t one = 1;
    if (fd_.Valid()) {
        const ssize_t n = ::write(fd_.Get(), &one, sizeof one);
        (void)n;  // a full counter is still a signal
    }
}

void Wakeup::Drain() {
    uint64_t value;
    if (fd_.Valid()) {
        const ssize_t n = ::read(fd_.Get(), &value, sizeof value);
        (void)n;  // nothing to read means already clear
    }
}

WaitResult WaitFd(int fd, short events, const Deadline& deadline, int wakeFd, short* revents) {
    for (;;) {
        pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
        const int n = ::poll(fds, wakeFd >= 0 ? 2 : 1, deadline.RemainingMs());
        if (n < 0) {
            // A retry after EINTR polls with the time left on the deadline, not the full timeout.
            if (errno == EINTR) continue;
            return WaitResult::Error;
        }
        if (revents) *revents = fds[0].revents;
        // A wake-up takes precedence over readiness of fd, though revents is filled first.
        if (wakeFd >= 0 && (fds[1].revents & POLLIN)) return WaitResult::Woken;
        if (fds[0].revents & POLLNVAL) return WaitResult::Error;
        if (fds[0].revents != 0) return WaitResult::Ready;
        // With time left, the loop polls again, for example when only a non-POLLIN event came on
        // the wake descriptor.
        if (n == 0 || deadline.Passed()) return WaitResult::Timeout;
    }
}

}  // namespace prn
