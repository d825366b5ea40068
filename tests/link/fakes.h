/*
 * Replaces the spooler and USB device interfaces with plain in-memory maps and lists, so that
 * address resolution can be tested without a printer. A test fills the public fields and each
 * override reads them back. FakeUsb hands out devices that accept writes and never answer.
 */
#pragma once
// In-memory spooler and USB interfaces, for resolution tests that need no
// printer behind them.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/spooler.h"
#include "platform/usb_devices.h"

namespace prn::test {

class FakeSpooler : public Spooler {
  public:
    // Maps a queue name to its port name; the keys also make up the queue list.
    std::map<std::string, std::string> queuePorts;
    std::vector<PortRecord> ports;
    std::map<std::string, std::u16string> addresses;  // port -> monitor's address text

    std::optional<QueueInfo> GetQueueInfo(const std::string& queue) override {
        auto it = queuePorts.find(queue);
        if (it == queuePorts.end()) return std::nullopt;
        // Returns the port name from queuePorts, with 0 in QueueInfo's second field.
        return QueueInfo{it->second, 0};
    }
    bool EnumQueues(std::vector<QueueSummary>& out) override {
        out.clear();
        // Each queue is listed with its name in both fields.
        for (const auto& [name, port] : queuePorts) out.push_back({name, name});
        return true;
    }
    bool EnumPorts(std::vector<PortRecord>& out) override {
        out = ports;
        return true;
    }
    // Zero-fills the config block, then writes the port's address as UTF-16, low byte first, from
    // kXcvAddressOffset onward, dropping any character whose two bytes would not fit; an unlisted
    // port fails with kErrorCanNotComplete.
    bool XcvGetConfig(const std::string& port, bool, uint8_t* out, uint32_t& error) override {
        std::fill(out, out + kXcvConfigSize, 0);
        auto it = addresses.find(port);
        if (it == addresses.end()) {
            error = kErrorCanNotComplete;
            return false;
        }
        for (size_t i = 0; i < it->second.size() && kXcvAddressOffset + 2 * i + 1 < kXcvConfigSize;
             ++i) {
            out[kXcvAddressOffset + 2 * i] = static_cast<uint8_t>(it->second[i]);
            out[kXcvAddressOffset + 2 * i + 1] = static_cast<uint8_t>(it->second[i] >> 8);
        }
        error = 0;
        return true;
    }
    // Reports no jobs for any queue.
    bool EnumJobStatuses(const std::string&, std::vector<uint32_t>& out) override {
        out.clear();
        return true;
    }
};

class NullUsbDevice : public UsbDevice {
  public:
    // Every write claims that all bytes went out, while reads and vendor commands fail with -1.
    int Write(const uint8_t*, size_t len, int) override { return static_cast<int>(len); }
    int Read(uint8_t*, size_t, int) override { return -1; }
    void CancelIo() override {}
    int VendorGetCommand(uint8_t*, size_t) override { return -1; }
};

class FakeUsb : public UsbPrinterDevices {
  public:
    std::vector<UsbInterface> interfaces;
    std::vector<std::string> opened;

    bool List(std::vector<UsbInterface>& out) override {
        out = interfaces;
        return true;
    }
    // Records each path asked for and succeeds whatever the path or the share mode.
    std::unique_ptr<UsbDevice> Open(const std::string& path, UsbShare) override {
        opened.push_back(path);
        return std::make_unique<NullUsbDevice>();
    }
};

}  // namespace prn::test
