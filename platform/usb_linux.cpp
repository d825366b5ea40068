#include "platform/usb_linux.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>

#include "platform/settings.h"
#include "platform/usb_device_base.h"

namespace prn {
namespace {

// A USB string descriptor holds at most 126 characters.
constexpr size_t kMaxSerialLength = 126;

struct DirCloser {
    void operator()(DIR* d) const { ::closedir(d); }
};

// N of a name "<prefix>N<suffix>" with N plain decimal (no sign, no leading
// zero), fitting 32 bits.
std::optional<uint32_t> NumberIn(std::string_view name, std::string_view prefix,
                                 std::string_view suffix) {
    if (name.size() <= prefix.size() + suffix.size() || name.substr(0, prefix.size()) != prefix ||
        name.substr(name.size() - suffix.size()) != suffix)
        return std::nullopt;
    const std::string_view digits =
        name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.size() > 10 || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
    uint64_t v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<uint64_t>(c - '0');
    }
    if (v > 0xFFFFFFFFu) return std::nullopt;
    return static_cast<uint32_t>(v);
}

struct Found {
    uint32_t number;
    std::string path;
};

// Entries of dir named <prefix>N<suffix> whose file (symbolic links
// followed) has the given type, in increasing N. False when dir exists but
// cannot be read.
bool Scan(const std::string& dir, std::string_view prefix, std::string_view suffix, mode_t type,
          std::vector<Found>& out) {
    std::unique_ptr<DIR, DirCloser> d(::opendir(dir.c_str()));
    if (!d) return errno == ENOENT || errno == ENOTDIR;
    while (const dirent* e = ::readdir(d.get())) {
        const auto n = NumberIn(e->d_name, prefix, suffix);
        if (!n) continue;
        std::string path = dir + "/" + e->d_name;
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0 || (st.st_mode & S_IFMT) != type) continue;
        out.push_back({*n, std::move(path)});
    }
    std::sort(out.begin(), out.end(),
              [](const Found& a, const Found& b) { return a.number < b.number; });
    return true;
}

// The first line of a small text file (a serial number); empty when it
// cannot be read.
std::string ReadSerial(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::string text(kMaxSerialLength + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    text = text.substr(0, text.find_first_of("\r\n"));
    if (text.size() > kMaxSerialLength) return {};
    return text;
}

// The USB interface behind the usblp node lpN as the kernel names it
// ("1-1.4:1.0"); empty when sysfs does not tell.
std::string InterfaceOfNode(const std::string& sysRoot, uint32_t n) {
    const std::string link = sysRoot + "/class/usbmisc/lp" + std::to_string(n);
    char resolved[PATH_MAX];
    if (::realpath(link.c_str(), resolved) == nullptr) return {};
    // .../1-1.4/1-1.4:1.0/usbmisc/lpN
    std::string path(resolved);
    const size_t misc = path.rfind("/usbmisc/");
    if (misc == std::string::npos) return {};
    path.resize(misc);
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string{} : path.substr(slash + 1);
}

}  // namespace

LinuxUsbPrinterDevices::LinuxUsbPrinterDevices(std::string simDir, std::string devRoot,
                                               std::string lockDir, std::string sysRoot)
    : simDir_(std::move(simDir)),
      devRoot_(std::move(devRoot)),
      sysRoot_(std::move(sysRoot)),
      libusb_(std::move(lockDir)) {}

bool LinuxUsbPrinterDevices::List(std::vector<UsbInterface>& out) {
    out.clear();
    std::vector<Found> sims;
    std::vector<Found> nodes;
    const bool simsRead =
        Scan(simDir_.empty() ? settings::UsbDir() : simDir_, "usb", ".data", S_IFSOCK, sims);
    const bool nodesRead =
        Scan(devRoot_.empty() ? settings::UsbDevRoot() : devRoot_, "lp", "", S_IFCHR, nodes);
    std::vector<UsbInterface> real;
    std::set<std::string> served;
    const bool realRead = libusb_.List(real, &served);
    if (!simsRead && !nodesRead && !realRead) return false;
    for (auto& f : sims) {
        if (f.number >= kLibusbPortFlag) continue;  // libusb's numbers
        // usbN.data -> usbN.serial, written by the printer when it has one.
        std::string serial = ReadSerial(f.path.substr(0, f.path.size() - 5) + ".serial");
        out.push_back({std::move(f.path), f.number, std::move(serial)});
    }
    for (auto& itf : real) out.push_back(std::move(itf));
    for (auto& f : nodes) {
        if (f.number + 1ull >= kLibusbPortFlag) continue;  // libusb's numbers
        const std::string itf =
            served.empty() ? std::string{} : InterfaceOfNode(sysRoot_, f.number);
        if (!itf.empty() && served.count(itf) != 0) continue;  // reached through libusb
        // The node's interface sits below its USB device, which holds the
        // serial number string (when the device has one).
        std::string serial = ReadSerial(sysRoot_ + "/class/usbmisc/lp" + std::to_string(f.number) +
                                        "/device/../serial");
        out.push_back({std::move(f.path), f.number + 1, std::move(serial)});
    }
    return true;
}

std::unique_ptr<UsbDevice> LinuxUsbPrinterDevices::Open(const std::string& devicePath,
                                                        UsbShare share) {
    return OpenWaiting(devicePath, share, kUsbSharedOpenWaitMs);
}

std::unique_ptr<UsbDevice> LinuxUsbPrinterDevices::OpenWaiting(const std::string& devicePath,
                                                               UsbShare share, int waitMs) {
    if (LibusbPrinterDevices::IsPath(devicePath)) return libusb_.Open(devicePath, share, waitMs);
    struct stat st {};
    if (::stat(devicePath.c_str(), &st) != 0) return nullptr;
    if (S_ISSOCK(st.st_mode)) return usb_detail::OpenSimDevice(devicePath, share);
    if (S_ISCHR(st.st_mode)) return usb_detail::OpenLpDevice(devicePath, share);
    return nullptr;
}

std::string UsbPortName(uint32_t portNumber) {
    char name[16];
    std::snprintf(name, sizeof name, "USB%03u", portNumber);
    return name;
}

std::unique_ptr<UsbPrinterDevices> MakeDefaultUsbPrinterDevices() {
    return std::make_unique<LinuxUsbPrinterDevices>();
}

}  // namespace prn
