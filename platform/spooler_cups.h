#pragma once
// The spooler of a Linux desktop: the CUPS scheduler libcups finds
// (CUPS_SERVER, then the system's client.conf and socket), asked afresh on
// every call with requests that need no privileges. A queue is a destination
// name, compared exactly; the ports are made from the destinations' device
// URIs (platform/cups_ports.h); the jobs are the active jobs. A scheduler
// that does not answer is the spooler unavailable.

#include <memory>
#include <mutex>
#include <string>

#include "platform/cups_ports.h"
#include "platform/spooler.h"
#include "platform/usb_devices.h"

namespace prn {

class CupsSpooler : public Spooler {
  public:
    // usb: the USB interfaces whose serial numbers usb:// URIs name; nullptr:
    // the programs' default interfaces.
    explicit CupsSpooler(UsbPrinterDevices* usb = nullptr);
    ~CupsSpooler() override;

    std::optional<QueueInfo> GetQueueInfo(const std::string& queue) override;
    bool EnumQueues(std::vector<QueueSummary>& out) override;
    bool EnumPorts(std::vector<PortRecord>& out) override;
    bool XcvGetConfig(const std::string& portName, bool serverAccess, uint8_t* out,
                      uint32_t& error) override;
    bool EnumJobStatuses(const std::string& queue, std::vector<uint32_t>& out) override;

    // Why the last call found no queue or no scheduler; empty after success.
    // A new text is also written once to stderr.
    std::string LastError() const;

    struct Destination {
        std::string name;
        std::string info;
        std::string deviceUri;
    };

  private:
    class Connection;
    bool List(Connection& c, std::vector<Destination>& out);
    // The destination named exactly queue; a name differing only in case is
    // refused with a message naming the real queue.
    const Destination* Find(const std::vector<Destination>& all, const std::string& queue);
    std::vector<UsbInterface> UsbList();
    void SetError(const std::string& text);

    std::unique_ptr<UsbPrinterDevices> ownUsb_;
    UsbPrinterDevices* usb_;
    mutable std::mutex mutex_;
    std::string lastError_;
};

}  // namespace prn
