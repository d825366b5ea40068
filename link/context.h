#pragma once
// The per-operation context of the printer link, and the services it reaches
// the operating system through.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "link/module.h"
#include "link/timing.h"
#include "platform/spooler.h"
#include "platform/usb_devices.h"

namespace prn {

// The echo probe of one OpenLink against an IPv4 address (dotted text): up
// to the link timing's attempts, true at the first answer. The default is
// the real ICMP probe (link/echo.h); tests put a fake in its place to model a
// silent printer (the kernel answers echo on all of 127/8).
using EchoFunction = std::function<bool(const std::string& address)>;

// Long-lived services a context borrows; owned by the program (or test).
struct LinkServices {
    Spooler* spooler = nullptr;
    UsbPrinterDevices* usb = nullptr;
    // Shared for PrnSetup; FwLoader opens the printer exclusively.
    UsbShare usbShare = UsbShare::Shared;
    // Empty: the real echo probe.
    EchoFunction echo;
    // The link's waits, and the UDP port of the module protocol (tests give
    // each binary a port of its own).
    LinkTiming timing;
    uint16_t modulePort = kModulePort;
};

// The real services, created once per process and living until it ends.
LinkServices DefaultLinkServices(UsbShare share);

inline constexpr size_t kNetworkAddressSize = 32;  // 31 characters and a zero

// One per operation; never shared between threads.
class LinkContext {
  public:
    explicit LinkContext(const LinkServices& services);
    ~LinkContext();
    LinkContext(const LinkContext&) = delete;
    LinkContext& operator=(const LinkContext&) = delete;

    const LinkServices& Services() const { return services_; }

    // Filled by OpenLink.
    std::vector<PortRecord> portRecords;
    std::array<char, kNetworkAddressSize> networkAddress{};
    ModuleRecord moduleRecord{};
    ModuleClient module;

  private:
    LinkServices services_;
};

}  // namespace prn
