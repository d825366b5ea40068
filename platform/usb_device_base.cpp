/*
 * Implements the cancellable step wait of the Linux USB devices: CancelIo bumps a generation
 * counter and signals a Wakeup, and each Step records the generation at its start, so a leftover
 * signal from an earlier cancel is drained instead of failing it.
 */
#include "platform/usb_device_base.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace prn::usb_detail {

void DeviceBase::CancelIo() {
    // Bumped before signalling, so a waiter woken by the signal already sees the new generation.
    cancelGeneration_.fetch_add(1);
    cancel_.Signal();
}

DeviceBase::Step::Step(DeviceBase& device) : device_(device) {
    device_.cancel_.Drain();
    generation_ = device_.cancelGeneration_.load();
}

WaitResult DeviceBase::Step::Wait(int fd, short events, const Deadline& deadline, short* revents) {
    for (;;) {
        const WaitResult r = WaitFd(fd, events, deadline, device_.cancel_.Fd(), revents);
        if (r != WaitResult::Woken) return r;
        if (device_.cancelGeneration_.load() != generation_) return WaitResult::Woken;
        device_.cancel_.Drain();  // a cancel meant for an earlier step
    }
}

bool LockForShare(int fd, UsbShare share) {
    const int op = (share == UsbShare::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
    for (;;) {
        if (::flock(fd, op) == 0) return true;
        if (errno != EINTR) return false;
    }
}

}  // namespace prn::usb_detail
