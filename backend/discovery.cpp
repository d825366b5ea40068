/*
 * Builds the discovery lines: network printers whose module answers a discovery on any local
 * address, then USB printers that report a serial number. The addresses are collected into a set,
 * so a printer heard on several local addresses is listed once, and the lines come out in address
 * order.
 */
#include "backend/discovery.h"

#include <chrono>
#include <set>
#include <thread>

#include "backend/device_uri.h"
#include "link/module.h"
#include "link/module_lookup.h"

namespace prn::backend {
namespace {

constexpr const char* kMakeModel = "\"Kelvrix Card Printer\"";

std::set<std::string> NetworkAddresses() {
    std::set<std::string> found;
    for (const std::string& local : ModuleLocalAddresses()) {
        ModuleClient client;
        client.SetLocalAddress(local);
        // A local address where discovery cannot start is skipped, and the other addresses are
        // still tried.
        if (client.StartDiscovery() != DiscoveryResult::Started) continue;
        ModuleRecord record{};
        for (;;) {
            if (client.NextRecord(record)) {
                found.insert(ModuleRecordAddress(record));
                continue;
            }
            // Once the client is no longer busy, the queue is drained one last time before
            // leaving; empty polls wait 20 ms.
            if (!client.Busy()) {
                // Records that came in with the last datagram.
                while (client.NextRecord(record)) found.insert(ModuleRecordAddress(record));
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        client.Shutdown();
    }
    return found;
}

}  // namespace

std::vector<std::string> DiscoveryLines(UsbPrinterDevices& usb) {
    std::vector<std::string> lines;
    for (const std::string& address : NetworkAddresses())
        lines.push_back("network " + std::string(kScheme) + "://" + address + " " + kMakeModel +
                        " \"Kelvrix Card Printer " + address + "\"");
    std::vector<UsbInterface> list;
    // If the USB listing fails, only the network lines are returned.
    if (usb.List(list)) {
        for (const UsbInterface& itf : list) {
            // Only a printer with a serial number can be named by its URI.
            if (itf.serialNumber.empty()) continue;
            std::string info;
            // Double quotes become single quotes so the quoted INFO field stays one field; the URI
            // itself uses the unchanged serial, encoded by UsbUri.
            for (const char c : itf.serialNumber) info.push_back(c == '"' ? '\'' : c);
            lines.push_back("direct " + UsbUri(itf.serialNumber) + " " + kMakeModel +
                            " \"Kelvrix Card Printer USB " + info + "\"");
        }
    }
    return lines;
}

}  // namespace prn::backend
