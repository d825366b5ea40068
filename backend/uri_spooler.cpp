/*
 * Presents one printer, reached by IPv4 address or by USB port name, as a spooler with the single
 * queue kQueueName, answering the Spooler queries the link code makes. Network builds a port name
 * from the address and keeps the address. Usb keeps only the given port name, so the address-based
 * answers (EnumPorts, XcvGetConfig) find nothing for it. UsbPortOfSerial turns a serial number
 * into such a USB port name.
 */
#include "backend/uri_spooler.h"

#include <cstdio>
#include <cstring>

#include "link/open_link.h"

namespace prn::backend {

UriSpooler UriSpooler::Network(const std::string& address) {
    UriSpooler s;
    s.port_ = "KVX_" + address;
    s.address_ = address;
    return s;
}

UriSpooler UriSpooler::Usb(const std::string& portName) {
    UriSpooler s;
    s.port_ = portName;
    return s;
}

std::optional<QueueInfo> UriSpooler::GetQueueInfo(const std::string& queue) {
    if (queue != kQueueName) return std::nullopt;
    return QueueInfo{port_, 1};
}

bool UriSpooler::EnumQueues(std::vector<QueueSummary>& out) {
    out = {{kQueueName, kQueueName}};
    return true;
}

bool UriSpooler::EnumPorts(std::vector<PortRecord>& out) {
    out.clear();
    if (!address_.empty()) out.push_back({port_, kMonitorName, kMonitorDescription});
    return true;
}

bool UriSpooler::XcvGetConfig(const std::string& portName, bool, uint8_t* out, uint32_t& error) {
    if (out == nullptr) {
        error = kErrorInvalidParameter;
        return false;
    }
    // Cleared before any check, so a failed call leaves zeros. The zero high bytes become the
    // upper halves of the UTF-16 units, and the last two bytes, which the loop bound never
    // reaches, stay as the terminator.
    std::memset(out, 0, kXcvConfigSize);
    if (address_.empty() || portName != port_) {
        error = kErrorCanNotComplete;
        return false;
    }
    // The address as UTF-16LE text; dotted IPv4 text is plain ASCII.
    for (size_t i = 0; i < address_.size() && kXcvAddressOffset + 2 * i + 1 < kXcvConfigSize - 2;
         ++i)
        out[kXcvAddressOffset + 2 * i] = static_cast<uint8_t>(address_[i]);
    error = 0;
    return true;
}

bool UriSpooler::EnumJobStatuses(const std::string& queue, std::vector<uint32_t>& out) {
    out.clear();
    if (queue != kQueueName) return false;
    out.push_back(kJobStatusPrinting);
    return true;
}

std::string UsbPortOfSerial(UsbPrinterDevices& usb, const std::string& serial) {
    std::vector<UsbInterface> list;
    if (serial.empty() || !usb.List(list)) return {};
    // The link opens only the first interfaces, by their Port Number.
    for (size_t i = 0; i < list.size() && i < static_cast<size_t>(kMaxUsbInterfaces); ++i) {
        if (list[i].serialNumber != serial || !list[i].portNumber) continue;
        char name[16];
        // Port number 7 gives "USB007"; an interface that reports no port number was skipped
        // above.
        std::snprintf(name, sizeof name, "USB%03u", *list[i].portNumber);
        return name;
    }
    return {};
}

}  // namespace prn::backend
