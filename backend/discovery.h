#pragma once
// The backend's discovery lines (run without arguments): network printers
// whose network module answers a discovery, and USB printers with a serial
// number.

#include <string>
#include <vector>

#include "platform/usb_devices.h"

namespace prn::backend {

// One line each: `network kelvrix://ADDRESS "MAKE MODEL" "INFO"` and
// `direct kelvrix://usb?serial=S "MAKE MODEL" "INFO"`.
std::vector<std::string> DiscoveryLines(UsbPrinterDevices& usb);

}  // namespace prn::backend
