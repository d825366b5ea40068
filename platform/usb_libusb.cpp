/*
 * Finds and drives real USB printer interfaces through libusb. Listing and opening both enumerate
 * with FindAll, which keeps for each interface the first class 7 alternate setting with bulk OUT
 * and IN endpoints, sorted by bus, port chain and interface; ParsePath turns a "usb:" path back
 * into that Place for Open to match. Open takes an flock on a lock file for the place before
 * claiming the interface, then hands context, handle and lock to a LibusbDevice. Each device runs
 * its transfers asynchronously on its own context, so CancelIo from another thread can cancel the
 * one in flight.
 */
#include "platform/usb_libusb.h"

#include <fcntl.h>
#include <libusb.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/fd_wait.h"
#include "platform/settings.h"
#include "platform/unique_fd.h"
#include "platform/usb_linux.h"
#include "platform/usb_vendor_request.h"

namespace prn {
namespace {

constexpr uint8_t kPrinterClass = 7;
// Five 4-bit port fields fit between bits 20-23 and bits 4-7 of the Port Number.
constexpr size_t kMaxPorts = 5;
// Longest sleep between lock attempts in TakeLock.
constexpr int kLockRetryMs = 10;
// Run hands control to libusb in slices of this length, rechecking done between them.
constexpr int kEventSliceMs = 200;

// A libusb context of one call or one open device.
struct Context {
    libusb_context* ctx = nullptr;
    // Null when libusb_init fails; callers check for it, and the destructor then skips
    // libusb_exit.
    Context() {
        if (libusb_init(&ctx) != 0) ctx = nullptr;
    }
    ~Context() {
        if (ctx != nullptr) libusb_exit(ctx);
    }
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
};

struct DeviceList {
    libusb_device** list = nullptr;
    ssize_t count = 0;
    // A negative count is a libusb error; it becomes an empty list, so FindAll runs over nothing.
    explicit DeviceList(libusb_context* ctx) {
        count = libusb_get_device_list(ctx, &list);
        if (count < 0) {
            count = 0;
            list = nullptr;
        }
    }
    ~DeviceList() {
        // The 1 also unreferences every device, so PrinterInterface::device pointers taken from
        // this list are valid only while it lives.
        if (list != nullptr) libusb_free_device_list(list, 1);
    }
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;
};

struct ConfigCloser {
    void operator()(libusb_config_descriptor* c) const { libusb_free_config_descriptor(c); }
};

// Where an interface is: bus, ports from the root hub, interface number.
struct Place {
    uint8_t bus = 0;
    std::vector<uint8_t> ports;
    uint8_t iface = 0;
    bool operator==(const Place&) const = default;
};

struct PrinterInterface {
    Place place;
    libusb_device* device = nullptr;  // owned by the DeviceList
    uint8_t config = 0;               // the active configuration's value
    uint8_t altSetting = 0;
    uint8_t epOut = 0;
    uint8_t epIn = 0;
    // Descriptor index of the serial string; 0 means the device has none, and SerialOf then
    // returns empty.
    uint8_t serialIndex = 0;
};

// "BUS-P1.P2" as the kernel names the device.
std::string KernelName(const Place& p) {
    // Bus 1 with ports {1,4} gives "1-1.4".
    std::string s = std::to_string(p.bus) + "-";
    for (size_t i = 0; i < p.ports.size(); ++i) {
        if (i > 0) s += '.';
        s += std::to_string(p.ports[i]);
    }
    return s;
}

std::string PathOf(const Place& p) {
    // Bus 1, ports {1,4}, interface 0 gives "usb:1-1.4:0".
    return kLibusbPathPrefix + KernelName(p) + ":" + std::to_string(p.iface);
}

// Parses a decimal number of 1 to 3 digits, at most 255.
bool TakeByte(std::string_view& s, uint8_t& out) {
    // At most three digits are taken, so "1234" stops after "123" and leaves "4"; "256" is
    // refused; leading zeros pass ("007" gives 7).
    size_t n = 0;
    unsigned v = 0;
    while (n < s.size() && n < 3 && s[n] >= '0' && s[n] <= '9') v = v * 10 + unsigned(s[n++] - '0');
    if (n == 0 || v > 255) return false;
    out = static_cast<uint8_t>(v);
    s.remove_prefix(n);
    return true;
}

std::optional<Place> ParsePath(const std::string& path) {
    // Traces "usb:1-1.4:0": prefix dropped, bus 1, '-', port 1 then '.', port 4 then ':',
    // interface 0, nothing left. A missing ':', trailing text or an eighth port gives nullopt.
    if (!LibusbPrinterDevices::IsPath(path)) return std::nullopt;
    std::string_view s(path);
    s.remove_prefix(std::strlen(kLibusbPathPrefix));
    Place p;
    if (!TakeByte(s, p.bus) || s.empty() || s[0] != '-') return std::nullopt;
    s.remove_prefix(1);
    for (;;) {
        uint8_t port = 0;
        if (!TakeByte(s, port) || p.ports.size() >= 7) return std::nullopt;
        p.ports.push_back(port);
        // Every port must be followed by '.' or ':'; running out here means the interface number
        // is missing.
        if (s.empty()) return std::nullopt;
        const char c = s[0];
        s.remove_prefix(1);
        if (c == ':') break;
        if (c != '.') return std::nullopt;
    }
    if (!TakeByte(s, p.iface) || !s.empty()) return std::nullopt;
    return p;
}

// The printer interfaces of dev: class 7 with a bulk OUT and a bulk IN
// endpoint, the first such alternate setting of each interface.
void FindInterfaces(libusb_device* dev, std::vector<PrinterInterface>& out) {
    libusb_device_descriptor d{};
    if (libusb_get_device_descriptor(dev, &d) != 0) return;
    libusb_config_descriptor* raw = nullptr;
    // Only the active configuration is searched; the unique_ptr below frees its descriptor on
    // every return.
    if (libusb_get_active_config_descriptor(dev, &raw) != 0 || raw == nullptr) return;
    std::unique_ptr<libusb_config_descriptor, ConfigCloser> config(raw);
    uint8_t ports[8];
    const int depth = libusb_get_port_numbers(dev, ports, sizeof ports);
    // A Place needs at least one port for its path, so a device reporting 0 ports or an error is
    // skipped.
    if (depth <= 0) return;
    for (int i = 0; i < config->bNumInterfaces; ++i) {
        const libusb_interface& itf = config->interface[i];
        for (int a = 0; a < itf.num_altsetting; ++a) {
            const libusb_interface_descriptor& alt = itf.altsetting[a];
            if (alt.bInterfaceClass != kPrinterClass) continue;
            uint8_t epOut = 0, epIn = 0;
            for (int e = 0; e < alt.bNumEndpoints; ++e) {
                const libusb_endpoint_descriptor& ep = alt.endpoint[e];
                // The low two bits of bmAttributes are the transfer type; interrupt and
                // isochronous endpoints are ignored.
                if ((ep.bmAttributes & 3) != LIBUSB_TRANSFER_TYPE_BULK) continue;
                if (ep.bEndpointAddress & LIBUSB_ENDPOINT_IN) {
                    // Only the first bulk endpoint of each direction is kept.
                    if (epIn == 0) epIn = ep.bEndpointAddress;
                } else if (epOut == 0) {
                    epOut = ep.bEndpointAddress;
                }
            }
            if (epOut == 0 || epIn == 0) continue;
            PrinterInterface p;
            p.place.bus = libusb_get_bus_number(dev);
            p.place.ports.assign(ports, ports + depth);
            p.place.iface = alt.bInterfaceNumber;
            p.device = dev;
            p.config = config->bConfigurationValue;
            p.altSetting = alt.bAlternateSetting;
            p.epOut = epOut;
            p.epIn = epIn;
            p.serialIndex = d.iSerialNumber;
            out.push_back(std::move(p));
            // Stops at the first matching alternate setting, so each interface number appears at
            // most once per device.
            break;
        }
    }
}

std::vector<PrinterInterface> FindAll(const DeviceList& devices) {
    std::vector<PrinterInterface> out;
    for (ssize_t i = 0; i < devices.count; ++i) FindInterfaces(devices.list[i], out);
    // The sort gives List its bus and port order and puts the interfaces of one device next to
    // each other, which List relies on to open each device once.
    std::sort(out.begin(), out.end(), [](const PrinterInterface& a, const PrinterInterface& b) {
        return std::tie(a.place.bus, a.place.ports, a.place.iface) <
               std::tie(b.place.bus, b.place.ports, b.place.iface);
    });
    return out;
}

struct HandleCloser {
    void operator()(libusb_device_handle* h) const { libusb_close(h); }
};
using Handle = std::unique_ptr<libusb_device_handle, HandleCloser>;

std::string SerialOf(libusb_device_handle* h, uint8_t index) {
    // Index 0 means no serial string; a failed descriptor read also gives an empty serial.
    if (index == 0) return {};
    unsigned char text[256];
    const int n = libusb_get_string_descriptor_ascii(h, index, text, sizeof text);
    if (n <= 0) return {};
    return std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(n));
}

// The lock file of place, opened (created when missing) for flock. Opened
// without O_CREAT first: a sticky shared folder refuses O_CREAT on another
// user's file.
UniqueFd OpenLockFile(const std::string& dir, const Place& place) {
    std::string name = KernelName(place);
    std::replace(name.begin(), name.end(), '.', '_');
    // Bus 1, ports {1,4}, interface 0 gives "<dir>/prnsetup-usb-1-1_4-0.lock".
    const std::string path =
        dir + "/prnsetup-usb-" + name + "-" + std::to_string(place.iface) + ".lock";
    // Each round opens the existing file, else creates it with O_EXCL; EEXIST means another opener
    // created it in between, so the round repeats, and after three such rounds an invalid fd is
    // returned.
    for (int attempt = 0; attempt < 3; ++attempt) {
        UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        // Any error other than a missing file ends here with the invalid fd.
        if (fd || errno != ENOENT) return fd;
        fd.Reset(::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644));
        if (fd) {
            ::fchmod(fd.Get(), 0644);  // other users' programs open it too
            return fd;
        }
        if (errno != EEXIST) return fd;
    }
    return {};
}

// Takes the exclusive lock on fd, trying until waitMs passed (0: once).
bool TakeLock(int fd, int waitMs) {
    const Deadline deadline(waitMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK || deadline.Passed()) return false;
        // A negative remaining time sleeps the full 10 ms; otherwise the sleep is cut to what is
        // left, so 4 ms left sleeps 4.
        const int left = deadline.RemainingMs();
        std::this_thread::sleep_for(
            std::chrono::milliseconds(left < 0 ? kLockRetryMs : std::min(left, kLockRetryMs)));
    }
}

void LIBUSB_CALL OnTransferDone(libusb_transfer* t);

// What a transfer's callback reports to the thread that waits for it.
struct Completion {
    int libusbFlag = 0;  // read by libusb under its own lock
    // Run polls this between event slices; the callback sets it after libusbFlag.
    std::atomic<bool> done{false};
};

void LIBUSB_CALL OnTransferDone(libusb_transfer* t) {
    // user_data is the Completion on Run's stack; Run does not return before this callback has
    // run, so the pointer is still live.
    auto* c = static_cast<Completion*>(t->user_data);
    c->libusbFlag = 1;
    c->done.store(true);
}

struct TransferFree {
    void operator()(libusb_transfer* t) const { libusb_free_transfer(t); }
};

// An open, claimed printer interface holding its own context, handle and lock file. Each step
// loads the cancel generation first, so a CancelIo after that point, even before the transfer is
// submitted, fails the step. Reads keep the rest of a transfer larger than the caller's buffer in
// pending_.
class LibusbDevice : public UsbDevice {
  public:
    LibusbDevice(std::unique_ptr<Context> context, Handle handle, const PrinterInterface& itf,
                 UniqueFd lock)
        : context_(std::move(context)),
          handle_(std::move(handle)),
          iface_(itf.place.iface),
          epOut_(itf.epOut),
          epIn_(itf.epIn),
          lock_(std::move(lock)) {}

    ~LibusbDevice() override {
        // Releasing gives the interface back to usblp (auto-detach re-attaches).
        libusb_release_interface(handle_.get(), iface_);
        // Handle and context are closed here, before the members are destroyed, so both are gone
        // before lock_ releases the flock for the next opener.
        handle_.reset();
        context_.reset();
    }

    int Write(const uint8_t* data, size_t len, int timeoutMs) override {
        const uint64_t generation = cancelGeneration_.load();
        if (len == 0) return 0;
        // libusb takes the length as an int, so longer writes are refused.
        if (len > static_cast<size_t>(INT32_MAX)) return -1;
        std::vector<uint8_t> copy(data, data + len);  // libusb wants a writable buffer
        int actual = 0;
        if (Bulk(epOut_, copy.data(), static_cast<int>(len), timeoutMs, generation, actual) !=
            LIBUSB_TRANSFER_COMPLETED)
            return -1;
        // A short write counts as failure; only the full len is ever returned.
        return actual == static_cast<int>(len) ? actual : -1;
    }

    int Read(uint8_t* buf, size_t cap, int timeoutMs) override {
        const uint64_t generation = cancelGeneration_.load();
        if (pending_.empty()) {
            // Always asks for a full transfer whatever cap is; with cap 64 and a 100-byte reply
            // this Read returns 64 and the next returns 36 without a new transfer.
            std::vector<uint8_t> area(kLibusbReadTransfer);
            int actual = 0;
            const int status = Bulk(epIn_, area.data(), static_cast<int>(area.size()), timeoutMs,
                                    generation, actual);
            area.resize(static_cast<size_t>(actual));
            pending_ = std::move(area);
            pendingPos_ = 0;
            // Bytes that arrived before the limit passed are the read's (a
            // reply that fills whole packets may end without a short one);
            // bytes of a cancelled read wait for the next one.
            const bool got = status == LIBUSB_TRANSFER_COMPLETED ||
                             (status == LIBUSB_TRANSFER_TIMED_OUT && actual > 0);
            if (!got) return -1;
        }
        // An empty completed transfer returns 0; cap 0 returns 0 and keeps every byte for later.
        const size_t take = std::min(cap, pending_.size() - pendingPos_);
        if (take > 0) std::memcpy(buf, pending_.data() + pendingPos_, take);
        pendingPos_ += take;
        if (pendingPos_ >= pending_.size()) {
            pending_.clear();
            pendingPos_ = 0;
        }
        return static_cast<int>(take);
    }

    void CancelIo() override {
        // mu_ orders this against Run's submission: either Run sees the new generation and never
        // submits, or current_ is already set and gets cancelled.
        std::lock_guard lock(mu_);
        cancelGeneration_.fetch_add(1);
        if (current_ != nullptr) libusb_cancel_transfer(current_);
    }

    int VendorGetCommand(uint8_t* out, size_t cap) override {
        const uint64_t generation = cancelGeneration_.load();
        std::unique_ptr<libusb_transfer, TransferFree> t(libusb_alloc_transfer(0));
        if (!t) return -1;
        // One buffer holds the setup packet followed by room for up to 40 answer bytes, as libusb
        // control transfers expect.
        uint8_t buffer[LIBUSB_CONTROL_SETUP_SIZE + kUsbVendorStatusMax] = {};
        const auto setup = UsbVendorSetup(iface_);
        std::memcpy(buffer, setup.data(), setup.size());
        libusb_fill_control_transfer(t.get(), handle_.get(), buffer, nullptr, nullptr,
                                     kUsbVendorTimeoutMs);
        if (Run(t.get(), generation) != LIBUSB_TRANSFER_COMPLETED) return -1;
        // actual_length counts only the data after the setup packet; it is clamped to 40 and then
        // to cap.
        const size_t got =
            std::min<size_t>(static_cast<size_t>(t->actual_length), kUsbVendorStatusMax);
        const size_t take = std::min(cap, got);
        if (take > 0) std::memcpy(out, buffer + LIBUSB_CONTROL_SETUP_SIZE, take);
        return static_cast<int>(take);
    }

  private:
    // The bulk transfer's status (-1: not submitted); actual: the bytes it
    // moved.
    int Bulk(uint8_t endpoint, uint8_t* buf, int len, int timeoutMs, uint64_t generation,
             int& actual) {
        std::unique_ptr<libusb_transfer, TransferFree> t(libusb_alloc_transfer(0));
        if (!t) return -1;
        // libusb's 0 means no limit; our 0 means none left.
        const unsigned limit = timeoutMs < 0 ? 0u : static_cast<unsigned>(std::max(timeoutMs, 1));
        libusb_fill_bulk_transfer(t.get(), handle_.get(), endpoint, buf, len, nullptr, nullptr,
                                  limit);
        const int status = Run(t.get(), generation);
        // A stalled endpoint stays halted until cleared; clear it so the
        // next transfer has a chance.
        if (status == LIBUSB_TRANSFER_STALL) libusb_clear_halt(handle_.get(), endpoint);
        // An unsubmitted transfer (-1) reports 0 bytes; a negative actual_length also counts as 0.
        actual = status < 0 ? 0 : std::max(t->actual_length, 0);
        return status;
    }

    // Submits t and handles events until it is back. libusb cancels it when
    // its time limit passes; CancelIo cancels it from another thread. The
    // transfer's status, or -1 when it could not be submitted or was
    // cancelled before it began.
    int Run(libusb_transfer* t, uint64_t generation) {
        // Lives on this frame; the loop below does not end until the callback has set done.
        Completion completion;
        t->callback = OnTransferDone;
        t->user_data = &completion;
        {
            std::lock_guard lock(mu_);
            // A CancelIo since the step began refuses the transfer here, since once submitted only
            // current_ would let it be cancelled.
            if (cancelGeneration_.load() != generation) return -1;
            if (libusb_submit_transfer(t) != 0) return -1;
            // Published under mu_ so CancelIo can cancel the transfer while this thread handles
            // events.
            current_ = t;
        }
        // Each slice returns within 200 ms even without events. A passed time limit or CancelIo
        // both end the transfer through its callback, which ends this loop.
        while (!completion.done.load()) {
            timeval slice{0, kEventSliceMs * 1000};
            libusb_handle_events_timeout_completed(context_->ctx, &slice, &completion.libusbFlag);
        }
        std::lock_guard lock(mu_);
        // Cleared before the caller frees t, so CancelIo never reaches a freed transfer.
        current_ = nullptr;
        return t->status;
    }

    std::unique_ptr<Context> context_;
    Handle handle_;
    const uint8_t iface_;
    const uint8_t epOut_;
    const uint8_t epIn_;
    // Held for the device's lifetime; closing it releases the flock for the next opener.
    UniqueFd lock_;
    std::mutex mu_;
    libusb_transfer* current_ = nullptr;  // under mu_
    std::atomic<uint64_t> cancelGeneration_{0};
    std::vector<uint8_t> pending_;  // the rest of a transfer longer than a read
    // Index of the next unread byte of pending_; both are reset once it is all taken.
    size_t pendingPos_ = 0;
};

}  // namespace

std::optional<uint32_t> LibusbPortNumber(uint8_t bus, std::span<const uint8_t> ports,
                                         uint8_t iface) {
    // Bus above 63 or interface above 15 does not fit its field.
    if (bus > 0x3F || ports.empty() || ports.size() > kMaxPorts || iface > 0xF) return std::nullopt;
    uint32_t n = kLibusbPortFlag | (uint32_t(bus) << 24) | iface;
    for (size_t i = 0; i < ports.size(); ++i) {
        // Port 0 marks an unused field, so a real port 0 is refused.
        if (ports[i] == 0 || ports[i] > 0xF) return std::nullopt;
        // Bus 1, ports {1,4}, interface 0: flag 0x40000000, bus 0x01000000, port 1 at bit 20
        // 0x00100000, port 4 at bit 16 0x00040000, giving 0x41140000.
        n |= uint32_t(ports[i]) << (20 - 4 * i);
    }
    return n;
}

LibusbPrinterDevices::LibusbPrinterDevices(std::string lockDir) : lockDir_(std::move(lockDir)) {}

bool LibusbPrinterDevices::IsPath(const std::string& path) {
    // rfind at position 0 only tests whether path starts with the prefix.
    return path.rfind(kLibusbPathPrefix, 0) == 0;
}

bool LibusbPrinterDevices::List(std::vector<UsbInterface>& out, std::set<std::string>* served) {
    // A fresh context per call sees the devices present now; opened is declared after it and the
    // device list, so its handle closes before they go.
    Context context;
    if (context.ctx == nullptr) return false;
    const DeviceList devices(context.ctx);
    libusb_device* openedDevice = nullptr;
    Handle opened;
    for (const PrinterInterface& p : FindAll(devices)) {
        // Interfaces of one device are adjacent after FindAll's sort, so each device is opened
        // once; one that cannot be opened is skipped for all its interfaces.
        if (p.device != openedDevice) {
            libusb_device_handle* h = nullptr;
            opened.reset(libusb_open(p.device, &h) == 0 ? h : nullptr);
            openedDevice = p.device;
        }
        if (!opened) continue;
        // Names such as "1-1.4:1.0" (kernel name, active configuration value, interface number)
        // let LinuxUsbPrinterDevices drop the usblp nodes of interfaces listed here.
        if (served != nullptr)
            served->insert(KernelName(p.place) + ":" + std::to_string(p.config) + "." +
                           std::to_string(p.place.iface));
        out.push_back({PathOf(p.place), LibusbPortNumber(p.place.bus, p.place.ports, p.place.iface),
                       SerialOf(opened.get(), p.serialIndex)});
    }
    return true;
}

std::unique_ptr<UsbDevice> LibusbPrinterDevices::Open(const std::string& path, UsbShare share,
                                                      int sharedWaitMs) {
    const auto place = ParsePath(path);
    if (!place) return nullptr;
    auto context = std::make_unique<Context>();
    if (context->ctx == nullptr) return nullptr;
    Handle handle;
    PrinterInterface found;
    {
        const DeviceList devices(context->ctx);
        const auto all = FindAll(devices);
        const auto it = std::find_if(all.begin(), all.end(),
                                     [&](const PrinterInterface& p) { return p.place == *place; });
        // Only a place still present with a printer interface is opened; the context is freed on
        // every early return.
        if (it == all.end()) return nullptr;
        found = *it;
        libusb_device_handle* h = nullptr;
        if (libusb_open(found.device, &h) != 0) return nullptr;
        handle.reset(h);  // holds its own reference to the device
    }
    UniqueFd lock = OpenLockFile(lockDir_.empty() ? settings::UsbLockDir() : lockDir_, *place);
    // A shared open waits up to sharedWaitMs for the lock, an exclusive one tries once; the lock
    // is held before the interface is claimed.
    if (!lock || !TakeLock(lock.Get(), share == UsbShare::Shared ? sharedWaitMs : 0))
        return nullptr;
    // Lets the claim detach a bound usblp driver; the release in ~LibusbDevice re-attaches it.
    libusb_set_auto_detach_kernel_driver(handle.get(), 1);
    if (libusb_claim_interface(handle.get(), found.place.iface) != 0) return nullptr;
    // Setting 0 is left alone; any other is selected, and on failure the interface is released
    // before the handle closes.
    if (found.altSetting != 0 &&
        libusb_set_interface_alt_setting(handle.get(), found.place.iface, found.altSetting) != 0) {
        libusb_release_interface(handle.get(), found.place.iface);
        return nullptr;
    }
    return std::make_unique<LibusbDevice>(std::move(context), std::move(handle), found,
                                          std::move(lock));
}

}  // namespace prn
