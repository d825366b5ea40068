// A second process for the USB share tests: opens a printer interface the
// way the tools do and holds it for a while.
//
//   usb_open_tool DEVICE_PATH shared|exclusive WAIT_MS HOLD_MS
//
// Prints "opened" (then holds the device HOLD_MS) or "refused" on stdout;
// exit status 0 when opened, 1 when refused, 2 on bad arguments.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/usb_linux.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: usb_open_tool DEVICE_PATH shared|exclusive WAIT_MS HOLD_MS\n");
        return 2;
    }
    const bool exclusive = std::strcmp(argv[2], "exclusive") == 0;
    if (!exclusive && std::strcmp(argv[2], "shared") != 0) return 2;
    prn::LinuxUsbPrinterDevices devices;
    auto device = devices.OpenWaiting(
        argv[1], exclusive ? prn::UsbShare::Exclusive : prn::UsbShare::Shared, std::atoi(argv[3]));
    std::printf("%s\n", device ? "opened" : "refused");
    std::fflush(stdout);
    if (!device) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[4])));
    return 0;
}
