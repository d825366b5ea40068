#pragma once
// A spooler of one queue standing for the printer a device URI names, so the
// backend reaches the printer through the same link code as the tools
// (OpenLink, the transfers, QueryDeviceStatus).

#include <optional>
#include <string>

#include "backend/device_uri.h"
#include "platform/spooler.h"
#include "platform/usb_devices.h"

namespace prn::backend {

// The name of the one queue.
inline constexpr const char* kQueueName = "kelvrix";

class UriSpooler : public Spooler {
  public:
    // A network printer at an IPv4 address (dotted text).
    static UriSpooler Network(const std::string& address);
    // A USB printer on port name "USBnnn".
    static UriSpooler Usb(const std::string& portName);

    std::optional<QueueInfo> GetQueueInfo(const std::string& queue) override;
    bool EnumQueues(std::vector<QueueSummary>& out) override;
    bool EnumPorts(std::vector<PortRecord>& out) override;
    bool XcvGetConfig(const std::string& portName, bool serverAccess, uint8_t* out,
                      uint32_t& error) override;
    bool EnumJobStatuses(const std::string& queue, std::vector<uint32_t>& out) override;

  private:
    std::string port_;
    std::string address_;  // empty for USB
};

// The port name ("USBnnn") of the USB printer with this serial number among
// the interfaces the link examines; empty when there is none.
std::string UsbPortOfSerial(UsbPrinterDevices& usb, const std::string& serial);

}  // namespace prn::backend
