#pragma once
// Shared parts of the Linux USB devices: the held lock and descriptor, and
// the step wait that CancelIo can interrupt. Internal to platform/.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/fd_wait.h"
#include "platform/unique_fd.h"
#include "platform/usb_devices.h"

namespace prn::usb_detail {

class DeviceBase : public UsbDevice {
  public:
    void CancelIo() override;

  protected:
    // A step: remembers the cancel count at its start, so a CancelIo made
    // while no step was waiting does not fail a later one.
    class Step {
      public:
        explicit Step(DeviceBase& device);
        // Waits for events on fd; a cancel since the step began gives Woken.
        WaitResult Wait(int fd, short events, const Deadline& deadline, short* revents = nullptr);

      private:
        DeviceBase& device_;
        uint64_t generation_;
    };

    Wakeup cancel_;
    std::atomic<uint64_t> cancelGeneration_{0};
};

// Takes the advisory lock of share on fd without waiting; false when another
// opener's lock conflicts.
bool LockForShare(int fd, UsbShare share);

std::unique_ptr<UsbDevice> OpenSimDevice(const std::string& dataPath, UsbShare share);
std::unique_ptr<UsbDevice> OpenLpDevice(const std::string& nodePath, UsbShare share);

}  // namespace prn::usb_detail
