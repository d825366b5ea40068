#pragma once
// USB printer interfaces for the tests that keep the order of connections.
// A real printer takes every transfer through one pipe in the order sent;
// the simulated one serves each connection on a thread of its own, so a
// packet sent and closed at once could be acted on after a packet of the
// next connection. Closing a device here waits until the printer has
// received what was written on it, which restores the pipe's order.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/usb_devices.h"

namespace prn::test {

class OrderedUsbDevices : public UsbPrinterDevices {
  public:
    // received: how many USB data packets the printers have received so far.
    OrderedUsbDevices(std::unique_ptr<UsbPrinterDevices> inner, std::function<size_t()> received)
        : inner_(std::move(inner)), received_(std::move(received)) {}

    bool List(std::vector<UsbInterface>& out) override { return inner_->List(out); }

    std::unique_ptr<UsbDevice> Open(const std::string& devicePath, UsbShare share) override {
        auto device = inner_->Open(devicePath, share);
        if (!device) return nullptr;
        return std::make_unique<Device>(std::move(device), received_);
    }
    std::unique_ptr<UsbDevice> OpenWaiting(const std::string& devicePath, UsbShare share,
                                           int waitMs) override {
        auto device = inner_->OpenWaiting(devicePath, share, waitMs);
        if (!device) return nullptr;
        return std::make_unique<Device>(std::move(device), received_);
    }

  private:
    class Device : public UsbDevice {
      public:
        Device(std::unique_ptr<UsbDevice> inner, const std::function<size_t()>& received)
            : inner_(std::move(inner)), received_(received), base_(received()) {}
        ~Device() override {
            inner_.reset();
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (received_() < base_ + written_ && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        int Write(const uint8_t* data, size_t len, int timeoutMs) override {
            const int n = inner_->Write(data, len, timeoutMs);
            if (n >= 0) ++written_;
            return n;
        }
        int Read(uint8_t* buf, size_t cap, int timeoutMs) override {
            return inner_->Read(buf, cap, timeoutMs);
        }
        void CancelIo() override { inner_->CancelIo(); }
        int VendorGetCommand(uint8_t* out, size_t cap) override {
            return inner_->VendorGetCommand(out, cap);
        }

      private:
        std::unique_ptr<UsbDevice> inner_;
        const std::function<size_t()>& received_;
        const size_t base_;
        size_t written_ = 0;
    };

    std::unique_ptr<UsbPrinterDevices> inner_;
    std::function<size_t()> received_;
};

}  // namespace prn::test
