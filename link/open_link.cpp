/*
 * Turns a spooler queue into an open link: OpenLink reads the queue's port name and classifies it
 * by prefix or, failing that, by the spooler's port records kept in the context. It then opens a
 * USB device, or for a network port reads the printer address, stores it in the context and probes
 * it by echo. It then acts by mode: a TCP connection, a module lookup, or the address alone. The
 * helpers are public so DescribeQueue can classify a queue the same way without opening anything.
 */
#include "link/open_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "link/handles.h"
#include "link/module_lookup.h"
#include "platform/codepage.h"
#include "platform/settings.h"

namespace prn {
namespace {

bool StartsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::strlen(prefix), prefix) == 0;
}

// Each step that fails yields kNoLink; the opened device is handed to handles::AddUsb, whose
// result is the handle.
LinkHandle OpenUsb(const LinkServices& services, const std::string& portName) {
    if (services.usb == nullptr) return kNoLink;
    const auto itf = FindUsbInterface(*services.usb, portName);
    if (!itf) return kNoLink;
    auto device =
        services.usb->OpenWaiting(itf->devicePath, services.usbShare, services.timing.usbStepMs);
    if (!device) return kNoLink;
    return handles::AddUsb(std::move(device), services.timing);
}

// The raw TCP connection to port 9100, waiting for the connect up to the
// connect limit. An invalid socket on failure.
UniqueFd ConnectTcp(const std::string& address, int connectMs) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(kPrinterTcpPort);
    if (::inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return {};
    // Non-blocking so the connect can be bounded by poll; the returned socket stays non-blocking.
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) return {};
    if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) return fd;
    if (errno != EINPROGRESS) return {};
    // Completion shows as readiness; poll is retried on EINTR, and a timeout (0) or error fails.
    pollfd p{fd.Get(), POLLIN | POLLOUT, 0};
    int r;
    do r = ::poll(&p, 1, connectMs);
    while (r < 0 && errno == EINTR);
    if (r <= 0) return {};
    int error = 0;
    socklen_t len = sizeof error;
    // Readiness alone does not mean success: SO_ERROR holds the connect's outcome.
    if (::getsockopt(fd.Get(), SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) return {};
    return fd;
}

void StoreAddress(LinkContext& context, const std::string& address) {
    // Zeroing first and copying at most kNetworkAddressSize - 1 bytes keeps the stored address
    // NUL-terminated.
    context.networkAddress.fill(0);
    const size_t n = std::min(address.size(), kNetworkAddressSize - 1);
    std::memcpy(context.networkAddress.data(), address.data(), n);
}

}  // namespace

PortKind ClassifyPortPrefix(const std::string& portName) {
    if (StartsWith(portName, "USB")) return PortKind::Usb;
    if (StartsWith(portName, "LPT")) return PortKind::Lpt;
    if (StartsWith(portName, "COM")) return PortKind::Com;
    return PortKind::None;
}

std::optional<PortKind> ClassifyListedPort(const std::vector<PortRecord>& records,
                                           const std::string& portName) {
    // Only the first record with exactly this name is considered.
    const auto it = std::find_if(records.begin(), records.end(),
                                 [&](const PortRecord& r) { return r.name == portName; });
    if (it == records.end()) return PortKind::None;
    if (it->monitor == kMonitorName || it->description == kMonitorDescription)
        return PortKind::Network;
    return std::nullopt;
}

// The first ten interfaces, matched by "USB%03u" of their Port Number.
std::optional<UsbInterface> FindUsbInterface(UsbPrinterDevices& usb, const std::string& portName) {
    std::vector<UsbInterface> list;
    if (!usb.List(list)) return std::nullopt;
    // Interfaces without a Port Number still count toward the first kMaxUsbInterfaces, so a match
    // at index 10 or later is never found.
    for (int i = 0; i < kMaxUsbInterfaces; ++i) {
        if (static_cast<size_t>(i) >= list.size()) return std::nullopt;
        const auto& itf = list[static_cast<size_t>(i)];
        if (!itf.portNumber) continue;
        if (portName == UsbPortName(*itf.portNumber)) return itf;
    }
    return std::nullopt;
}

bool ReadPortAddress(Spooler& spooler, const std::string& portName, bool serverAccess,
                     std::string& address) {
    address.clear();
    uint8_t config[kXcvConfigSize];
    uint32_t error = 0;
    if (!spooler.XcvGetConfig(portName, serverAccess, config, error)) return false;
    std::u16string text;
    // Code units are little-endian byte pairs read up to the first zero unit or the end of the
    // buffer; e.g. bytes 0x31 0x00 give '1'.
    for (size_t i = kXcvAddressOffset; i + 1 < kXcvConfigSize; i += 2) {
        const auto ch = static_cast<char16_t>(config[i] | (config[i + 1] << 8));
        if (ch == 0) break;
        text.push_back(ch);
    }
    address = Utf16ToCodePage(text, settings::CodePage());
    // The cut is in bytes of the converted text.
    if (address.size() > kNetworkAddressSize - 1) address.resize(kNetworkAddressSize - 1);
    return true;
}

int OpenLink(LinkContext& context, const std::string& queue, LinkHandle* handleOut,
             PortKind* kindOut, OpenMode mode) {
    const LinkServices& services = context.Services();
    if (queue.empty() || services.spooler == nullptr || handleOut == nullptr || kindOut == nullptr)
        return 0;
    const auto info = services.spooler->GetQueueInfo(queue);
    if (!info) return 0;
    const std::string& portName = info->portName;

    PortKind kind = ClassifyPortPrefix(portName);
    // Names without a known prefix need the port records, which are kept in the context.
    if (kind == PortKind::None) {
        if (!services.spooler->EnumPorts(context.portRecords)) return 0;
        const auto listed = ClassifyListedPort(context.portRecords, portName);
        if (!listed) return 0;
        if (*listed == PortKind::None) {
            *kindOut = PortKind::None;
            // An unlisted port is not an error: nothing is opened and *handleOut is left as it
            // was.
            return 1;
        }
        kind = *listed;
    }

    switch (kind) {
        case PortKind::Usb: {
            const LinkHandle h = OpenUsb(services, portName);
            if (h == kNoLink) return 0;
            *handleOut = h;
            *kindOut = PortKind::Usb;
            return 1;
        }
        case PortKind::Lpt:
        case PortKind::Com:
            *handleOut = kNoConnection;
            return 0;
        case PortKind::Network:
            break;
        case PortKind::None:
            return 0;
    }

    std::string address;
    if (!ReadPortAddress(*services.spooler, portName, false, address)) return 0;
    StoreAddress(context, address);

    // The echo probe runs in every network mode; its result only matters when a connection or
    // lookup fails.
    int echoResult = 0;
    if (services.echo && services.echo(address)) {
        *kindOut = PortKind::Network;
        echoResult = 1;
    }

    switch (mode) {
        case OpenMode::Connect: {
            std::string again;
            UniqueFd socket;
            // The address is read again with server access for the connection; if that read fails,
            // no connection is tried.
            if (ReadPortAddress(*services.spooler, portName, true, again))
                socket = ConnectTcp(again, services.timing.tcpConnectMs);
            if (!socket) {
                *handleOut = kNoConnection;
                return echoResult;
            }
            *handleOut = handles::AddSocket(std::move(socket), services.timing);
            *kindOut = PortKind::Network;
            return 1;
        }
        case OpenMode::ModuleLookup:
            // LookUpModule reads the port address itself and fills context.moduleRecord on
            // success.
            if (LookUpModule(context, portName)) {
                *handleOut = kNoConnection;
                *kindOut = PortKind::Network;
                return 1;
            }
            return echoResult;
        case OpenMode::AddressOnly:
            // No probing of the module here; *handleOut is left as it was.
            context.moduleRecord.fill(0);
            *kindOut = PortKind::Network;
            return 1;
    }
    return 0;
}

}  // namespace prn
