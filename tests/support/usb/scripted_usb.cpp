/*
 * Simulates USB printers for umockdev: each Printer answers the usbfs ioctls of one device node
 * and feeds what the host writes into a simulated printer engine. UsbTestbed builds the umockdev
 * testbed with a root hub, and Add registers each printer's device record and routes that node's
 * ioctls to Printer::OnIoctl. Submitted transfers flow through Submit: control and bulk OUT
 * transfers finish at once, bulk OUT data goes to the current session and schedules timed replies,
 * and bulk IN transfers wait until Advance fills them. Finished transfers queue in reapable_ and
 * leave in order on each reap. All printer state sits behind one mutex so the test thread can
 * steer faults while the client's ioctls run.
 */
#include "tests/support/usb/scripted_usb.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <umockdev.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <optional>

#include "platform/usb_vendor_request.h"
#include "sim/session.h"

namespace prn::test {
namespace {

using Clock = std::chrono::steady_clock;

// The bulk OUT endpoint is 1; the IN endpoint is 2 with the direction bit set.
constexpr uint8_t kEpOut = 0x01;
constexpr uint8_t kEpIn = 0x82;
constexpr uint8_t kInterface = 0;
// The string descriptor index answered with the configured serial.
constexpr uint8_t kSerialIndex = 3;

// Device, configuration, interface (class 7/1/2) and both bulk endpoints.
constexpr const char* kDescriptors =
    "12010002000000403412785600010102030109022000010100C0320904000002070102000705010200020007"
    "058202000200";

// One transfer the client submitted, kept until it is reaped; both data objects carry a reference
// that Free releases.
struct Urb {
    UMockdevIoctlData* urb = nullptr;  // the usbdevfs_urb
    UMockdevIoctlData* buf = nullptr;  // its buffer; nullptr when empty
    int filled = 0;                    // bytes put in while the transfer is held open
    // The status and actual_length written through this are what the client sees when the transfer
    // is reaped.
    usbdevfs_urb* K() const { return reinterpret_cast<usbdevfs_urb*>(urb->data); }
    uint8_t* B() const { return buf ? buf->data : nullptr; }
};

// Leaves the Urb empty so it cannot be released twice.
void Free(Urb& u) {
    if (u.buf) g_object_unref(u.buf);
    if (u.urb) g_object_unref(u.urb);
    u = {};
}

// Bytes the printer sends on the IN endpoint, not before due.
struct Reply {
    Clock::time_point due;
    std::vector<uint8_t> bytes;
};

class Printer : public ScriptedUsbPrinter {
  public:
    // bound_ starts from the configuration, so a printer can appear with the kernel's usblp driver
    // already holding it.
    Printer(const ScriptedUsbConfig& c) : config_(c), engine_(c.sim), bound_(c.usblpBound) {}
    // Transfers never reaped are released here; the session ends with the printer.
    ~Printer() override {
        std::lock_guard l(mu_);
        for (auto& u : pending_) Free(u);
        for (auto& u : reapable_) Free(u);
        session_.reset();
    }

    // Must succeed before the device is published; Add checks it.
    bool Init(std::string* error) { return engine_.Init(error); }

    sim::Engine& Engine() override { return engine_; }
    bool UsblpBound() const override {
        std::lock_guard l(mu_);
        return bound_;
    }
    bool Claimed() const override {
        std::lock_guard l(mu_);
        return claimer_ != nullptr;
    }
    int Detaches() const override {
        std::lock_guard l(mu_);
        return detaches_;
    }
    int Attaches() const override {
        std::lock_guard l(mu_);
        return attaches_;
    }
    void SetSilent(bool silent) override {
        std::lock_guard l(mu_);
        silent_ = silent;
    }
    void SetHoldIn(bool hold) override {
        std::lock_guard l(mu_);
        holdIn_ = hold;
    }
    // A stalled OUT waits for the next bulk OUT, but Advance runs at once so a waiting IN transfer
    // fails right away.
    void StallNext(bool out) override {
        std::lock_guard l(mu_);
        (out ? stallOut_ : stallIn_) = true;
        Advance();
    }
    int HaltsCleared() const override {
        std::lock_guard l(mu_);
        return haltsCleared_;
    }
    // Every waiting transfer finishes with -ESHUTDOWN and no data, so the client can still reap
    // them; the wake-up lets waiters recheck.
    void Unplug() override {
        std::lock_guard l(mu_);
        gone_ = true;
        for (auto& u : pending_) {
            u.K()->status = -ESHUTDOWN;
            u.K()->actual_length = 0;
            reapable_.push_back(u);
        }
        pending_.clear();
        cv_.notify_all();
    }
    // True once a bulk IN transfer is waiting for data, so a test can act while the host is
    // blocked on a read.
    bool WaitForPendingRead(std::chrono::milliseconds timeout) const override {
        std::unique_lock l(mu_);
        return cv_.wait_for(l, timeout, [this] {
            return std::any_of(pending_.begin(), pending_.end(), [](const Urb& u) {
                return u.K()->type == USBDEVFS_URB_TYPE_BULK && u.K()->endpoint == kEpIn;
            });
        });
    }
    // Port 2 gives "1-2".
    std::string KernelName() const override { return "1-" + std::to_string(config_.port); }

    // Device numbers start at port + 1 because 001 is the root hub; port 2 gives
    // /dev/bus/usb/001/003.
    std::string DevicePath() const {
        char name[32];
        std::snprintf(name, sizeof name, "/dev/bus/usb/001/%03u", config_.port + 1u);
        return name;
    }

    // The device's udev and sysfs record in umockdev's text format; the node name drops the
    // leading "/dev/" and the minor number is the device number less one, so port 2 gives devnum 3
    // and dev 189:2.
    std::string UmockdevText() const {
        const unsigned devnum = config_.port + 1u;
        std::string t;
        t += "P: /devices/pci0000:00/0000:00:14.0/usb1/1-" + std::to_string(config_.port) + "\n";
        t += "N: " + DevicePath().substr(5) + "\n";
        t += "E: BUSNUM=001\nE: DEVNAME=" + DevicePath() + "\n";
        t += "E: DEVNUM=" + std::to_string(devnum) + "\n";
        t += "E: DEVTYPE=usb_device\nE: DRIVER=usb\nE: MAJOR=189\n";
        t += "E: MINOR=" + std::to_string(devnum - 1) + "\n";
        t += "E: PRODUCT=1234/5678/100\nE: SUBSYSTEM=usb\nE: TYPE=0/0/0\n";
        t += "A: bConfigurationValue=1\\n\nA: bDeviceClass=00\nA: bNumConfigurations=1\n";
        t += "A: bNumInterfaces= 1\nA: busnum=1\\n\n";
        t += "A: dev=189:" + std::to_string(devnum - 1) + "\n";
        t += "A: devnum=" + std::to_string(devnum) + "\\n\n";
        t += "A: idProduct=5678\nA: idVendor=1234\nA: speed=480\\n\n";
        t += std::string("H: descriptors=") + kDescriptors + "\n";
        return t;
    }

    // The argument struct is resolved with the size the request encodes, except for DISCARDURB,
    // whose argument is only the transfer's address; an unreadable argument fails with EFAULT. The
    // work runs under the lock but the client is answered after it is released, and TRUE tells
    // umockdev the request was handled.
    gboolean OnIoctl(UMockdevIoctlClient* client) {
        const gulong req = umockdev_ioctl_client_get_request(client);
        UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
        const gsize size = _IOC_SIZE(req);
        GError* err = nullptr;
        UMockdevIoctlData* d = nullptr;
        if (size > 0 && req != static_cast<gulong>(USBDEVFS_DISCARDURB)) {
            d = umockdev_ioctl_data_resolve(arg, 0, size, &err);
            if (!d) {
                g_clear_error(&err);
                umockdev_ioctl_client_complete(client, -1, EFAULT);
                return TRUE;
            }
        }
        long res = 0;
        int e = 0;
        {
            std::lock_guard l(mu_);
            Handle(req, client, arg, d, res, e);
        }
        umockdev_ioctl_client_complete(client, res, e);
        if (d) g_object_unref(d);
        return TRUE;
    }

  private:
    // res and e stay 0 on success; fail sets -1 and the errno, and "return fail(...)" ends the
    // branch.
    void Handle(gulong req, UMockdevIoctlClient* client, UMockdevIoctlData* arg,
                UMockdevIoctlData* d, long& res, int& e) {
        auto fail = [&](int error) {
            res = -1;
            e = error;
        };
        const bool reap = req == static_cast<gulong>(USBDEVFS_REAPURB) ||
                          req == static_cast<gulong>(USBDEVFS_REAPURBNDELAY);
        // After Unplug only reaping still works, so the failed transfers can be collected.
        if (gone_ && !reap) return fail(ENODEV);
        if (req == static_cast<gulong>(USBDEVFS_GET_CAPABILITIES)) {
            *reinterpret_cast<guint32*>(d->data) =
                USBDEVFS_CAP_BULK_CONTINUATION | USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
        } else if (req == static_cast<gulong>(USBDEVFS_GETDRIVER)) {
            auto* g = reinterpret_cast<usbdevfs_getdriver*>(d->data);
            // Only interface 0 ever reports a driver; ENODATA answers "no driver".
            if (bound_ && g->interface == kInterface)
                std::strcpy(g->driver, "usblp");
            else
                fail(ENODATA);
        } else if (req == static_cast<gulong>(USBDEVFS_DISCONNECT_CLAIM)) {
            // Detaching and claiming in one step; a detach is counted only when the driver was
            // bound.
            if (claimer_ != nullptr) return fail(EBUSY);
            if (bound_) ++detaches_;
            bound_ = false;
            Claim(client);
        } else if (req == static_cast<gulong>(USBDEVFS_IOCTL)) {
            auto* io = reinterpret_cast<usbdevfs_ioctl*>(d->data);
            // A reconnect request rebinds the driver, refused while a client holds the interface;
            // an attach is counted only when it was unbound.
            if (io->ioctl_code == static_cast<int>(USBDEVFS_CONNECT)) {
                if (claimer_ != nullptr) return fail(EBUSY);
                if (!bound_) ++attaches_;
                bound_ = true;
            } else if (io->ioctl_code == static_cast<int>(USBDEVFS_DISCONNECT)) {
                if (bound_) ++detaches_;
                bound_ = false;
            } else {
                fail(ENOTTY);
            }
        } else if (req == static_cast<gulong>(USBDEVFS_CLAIMINTERFACE)) {
            // Plain claiming needs the driver detached first and no other holder.
            if (bound_ || claimer_ != nullptr) return fail(EBUSY);
            Claim(client);
        } else if (req == static_cast<gulong>(USBDEVFS_RELEASEINTERFACE)) {
            // Only the holder may release; its session ends and unsent replies are dropped, so the
            // next claim starts a fresh connection.
            if (claimer_ != client) return fail(EINVAL);
            claimer_ = nullptr;
            session_.reset();  // the simulator's connection ends
            replies_.clear();
        } else if (req == static_cast<gulong>(USBDEVFS_CLEAR_HALT)) {
            // Only counted; stalls are one-shot and already cleared when they fire.
            ++haltsCleared_;
        } else if (req == static_cast<gulong>(USBDEVFS_RESET) ||
                   req == static_cast<gulong>(USBDEVFS_RESETEP) ||
                   req == static_cast<gulong>(USBDEVFS_SETINTERFACE)) {
        } else if (req == static_cast<gulong>(USBDEVFS_SUBMITURB)) {
            Submit(d);
        } else if (req == static_cast<gulong>(USBDEVFS_DISCARDURB)) {
            // The argument holds the address the client submitted, matched against each waiting
            // transfer; a discarded transfer finishes with -ENOENT and whatever was already put
            // into it.
            const gulong addr = *reinterpret_cast<gulong*>(arg->data);
            const auto it = std::find_if(pending_.begin(), pending_.end(),
                                         [&](const Urb& u) { return u.urb->client_addr == addr; });
            if (it == pending_.end()) return fail(EINVAL);
            it->K()->status = -ENOENT;
            it->K()->actual_length = it->filled;
            reapable_.push_back(*it);
            pending_.erase(it);
        } else if (reap) {
            // Advance first so replies that came due since the last request are delivered; both
            // reap requests behave alike and never block, answering EAGAIN when nothing is done.
            Advance();
            if (reapable_.empty()) return fail(gone_ ? ENODEV : EAGAIN);
            Urb u = reapable_.front();
            reapable_.pop_front();
            // The oldest finished transfer is handed back by writing its client-side pointer into
            // the argument, then the local references go.
            umockdev_ioctl_data_set_ptr(d, 0, u.urb);
            Free(u);
        } else {
            fail(ENOTTY);
        }
    }

    // Each claim is a new connection: a new id for the engine's records and a new session that
    // takes any USB connection fault queued on the engine.
    void Claim(UMockdevIoctlClient* client) {
        claimer_ = client;
        replies_.clear();
        connection_ = engine_.NextConnectionId();
        session_.reset();
        // The old session ends before the new one starts.
        session_ = std::make_unique<sim::Session>(engine_, sim::Transport::Usb,
                                                  engine_.TakeConnectionFault(sim::Transport::Usb));
    }

    void Submit(UMockdevIoctlData* d) {
        Urb u;
        // The extra reference keeps the transfer alive after this ioctl returns.
        u.urb = static_cast<UMockdevIoctlData*>(g_object_ref(d));
        GError* err = nullptr;
        // A zero-length transfer has no buffer, which is why B() may be null.
        if (u.K()->buffer_length > 0)
            u.buf = umockdev_ioctl_data_resolve(d, G_STRUCT_OFFSET(usbdevfs_urb, buffer),
                                                static_cast<gsize>(u.K()->buffer_length), &err);
        g_clear_error(&err);
        u.K()->status = 0;
        u.K()->actual_length = 0;
        // Control and bulk OUT transfers finish at once; anything else, in practice a bulk IN,
        // waits, and the waiter in WaitForPendingRead is woken.
        if (u.K()->type == USBDEVFS_URB_TYPE_CONTROL) {
            Control(u);
        } else if (u.K()->type == USBDEVFS_URB_TYPE_BULK && u.K()->endpoint == kEpOut) {
            BulkOut(u);
        } else {
            pending_.push_back(u);
            cv_.notify_all();
            Advance();
        }
    }

    void Complete(Urb& u, int status, int actual) {
        u.K()->status = status;
        u.K()->actual_length = actual;
        reapable_.push_back(u);
    }

    // The buffer holds the 8-byte setup packet followed by the data area, so a 72-byte buffer
    // leaves 64 bytes of room; anything shorter than the setup stalls.
    void Control(Urb& u) {
        uint8_t* b = u.B();
        const int room = u.K()->buffer_length - 8;
        if (b == nullptr || room < 0) return Complete(u, -EPIPE, 0);
        // Standard GET_DESCRIPTOR(string).
        if (b[0] == 0x80 && b[1] == 0x06 && b[3] == 0x03) {
            std::vector<uint8_t> desc;
            if (b[2] == 0) {
                // Index 0 answers with the language list.
                desc = {4, 3, 0x09, 0x04};
            } else {
                const std::string text = b[2] == 1              ? "Example Maker"
                                         : b[2] == 2            ? "Example Card Printer"
                                         : b[2] == kSerialIndex ? config_.serial
                                                                : std::string();
                if (text.empty()) return Complete(u, -EPIPE, 0);
                // Other strings go out as UTF-16 little-endian behind a length byte and type 3:
                // "AB" gives 6, 3, 'A', 0, 'B', 0; an unknown index stalls.
                desc = {static_cast<uint8_t>(2 + 2 * text.size()), 3};
                for (char c : text) desc.insert(desc.end(), {static_cast<uint8_t>(c), 0});
            }
            const int n = std::min(static_cast<int>(desc.size()), room);
            std::memcpy(b + 8, desc.data(), static_cast<size_t>(n));
            return Complete(u, 0, n);
        }
        const auto vendor = UsbVendorSetup(kInterface);
        // Every non-string setup packet is recorded, even one that then stalls for not matching
        // the expected vendor request exactly.
        engine_.Record(sim::Transport::UsbVendor, connection_, {b, 8});
        if (!std::equal(vendor.begin(), vendor.end(), b)) return Complete(u, -EPIPE, 0);
        const auto fault = engine_.TakeVendorFault();
        // Refuse and Drop both stall the request.
        if (fault && (fault->kind == sim::FaultKind::Refuse || fault->kind == sim::FaultKind::Drop))
            return Complete(u, -EPIPE, 0);
        if (fault && fault->kind == sim::FaultKind::Silence) {
            // Only a discard removes it.
            pending_.push_back(u);  // never answered: the host's time limit ends it
            return;
        }
        std::vector<uint8_t> status = engine_.DeviceStatus();
        // A short reply keeps keep_bytes, or half the status when that is 0: a 10-byte status
        // becomes 5 bytes.
        if (fault && fault->kind == sim::FaultKind::ShortReply)
            status.resize(fault->keep_bytes ? std::min(fault->keep_bytes, status.size())
                                            : status.size() / 2);
        const int n = std::min(static_cast<int>(status.size()), room);
        std::memcpy(b + 8, status.data(), static_cast<size_t>(n));
        Complete(u, 0, n);
    }

    void BulkOut(Urb& u) {
        // The stall is one-shot and takes the packet without passing it on.
        if (stallOut_) {
            stallOut_ = false;
            return Complete(u, -EPIPE, 0);
        }
        const int len = u.K()->buffer_length;
        // Without a claimed session the data is still accepted in full but reaches no engine.
        if (session_ && len > 0) {
            const std::span<const uint8_t> packet(u.B(), static_cast<size_t>(len));
            const sim::FeedResult result = session_->Feed(packet);
            engine_.Record(sim::Transport::Usb, connection_, packet);
            auto due = Clock::now();
            // Delays add up: steps of 0, 30 and 20 ms fall due now, at +30 and at +50 ms.
            for (const sim::Step& step : result.steps) {
                due += std::chrono::milliseconds(step.delay_ms);
                replies_.push_back({due, step.bytes});
            }
            if (result.restart) engine_.ResetAfterRestart();
        }
        Complete(u, 0, len);
        // A reply due at once can fill a waiting IN transfer before the client reaps.
        Advance();
    }

    // Answers waiting bulk IN transfers with the replies that are due.
    void Advance() {
        for (auto it = pending_.begin(); it != pending_.end();) {
            if (it->K()->type != USBDEVFS_URB_TYPE_BULK || it->K()->endpoint != kEpIn) {
                ++it;
                continue;
            }
            // A stall fails one IN transfer and the loop goes on to the next.
            if (stallIn_) {
                stallIn_ = false;
                Complete(*it, -EPIPE, 0);
                it = pending_.erase(it);
                continue;
            }
            if (silent_ || replies_.empty() || replies_.front().due > Clock::now()) break;
            Reply& r = replies_.front();
            const int n =
                std::min(static_cast<int>(r.bytes.size()), it->K()->buffer_length - it->filled);
            if (n > 0) std::memcpy(it->B() + it->filled, r.bytes.data(), static_cast<size_t>(n));
            it->filled += n;
            r.bytes.erase(r.bytes.begin(), r.bytes.begin() + n);
            if (r.bytes.empty()) replies_.pop_front();
            // The transfer stays waiting with its fill count, and later calls append at that
            // offset until the hold ends.
            if (holdIn_) break;  // as if the last packet were full: the transfer goes on
            Complete(*it, 0, it->filled);
            it = pending_.erase(it);
        }
    }

    const ScriptedUsbConfig config_;
    sim::Engine engine_;
    // Guards every field below that changes after construction; mutable so the const getters can
    // lock.
    mutable std::mutex mu_;
    mutable std::condition_variable cv_;
    bool bound_;
    bool gone_ = false;
    bool silent_ = false;
    bool holdIn_ = false;
    bool stallOut_ = false;
    bool stallIn_ = false;
    int detaches_ = 0;
    int attaches_ = 0;
    int haltsCleared_ = 0;
    // The client holding the interface, compared by pointer on release.
    UMockdevIoctlClient* claimer_ = nullptr;
    int connection_ = 0;
    std::unique_ptr<sim::Session> session_;
    std::deque<Reply> replies_;
    // A list so a discard can remove any transfer.
    std::list<Urb> pending_;
    std::deque<Urb> reapable_;
};

// Signal callback that hands the request to the printer given as user data.
gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer user) {
    return static_cast<Printer*>(user)->OnIoctl(client);
}

}  // namespace

// Printers live in entries beside their ioctl handlers; a list keeps the pointers Add returns
// valid as more are added.
struct UsbTestbed::Impl {
    UMockdevTestbed* testbed = nullptr;
    std::string error;
    struct Entry {
        std::unique_ptr<Printer> printer;
        UMockdevIoctlBase* handler = nullptr;
        std::string devicePath;
    };
    std::list<Entry> entries;
};

UsbTestbed::UsbTestbed() : impl_(std::make_unique<Impl>()) {
    const char* preload = std::getenv("LD_PRELOAD");
    // The testbed only affects processes running with umockdev's preload library, so without it
    // nothing is built and Ok stays false.
    if (preload == nullptr || std::strstr(preload, "libumockdev-preload") == nullptr) {
        impl_->error = "not running under umockdev-wrapper";
        return;
    }
    impl_->testbed = umockdev_testbed_new();
    GError* err = nullptr;
    const char* rootHub =
        "P: /devices/pci0000:00/0000:00:14.0/usb1\nN: bus/usb/001/001\nE: BUSNUM=001\n"
        "E: DEVNAME=/dev/bus/usb/001/001\nE: DEVNUM=001\nE: DEVTYPE=usb_device\nE: DRIVER=usb\n"
        "E: MAJOR=189\nE: MINOR=0\nE: PRODUCT=1d6b/2/600\nE: SUBSYSTEM=usb\nE: TYPE=9/0/1\n"
        "A: bConfigurationValue=1\\n\nA: bDeviceClass=09\nA: bNumConfigurations=1\n"
        "A: busnum=1\\n\nA: dev=189:0\nA: devnum=1\\n\nA: idProduct=0002\nA: idVendor=1d6b\n"
        "A: speed=480\\n\nH: descriptors=12010002090001406b1d020000060302010109021900010100E0"
        "000904000001090000000705810304000C\n";
    // The root hub gives the printers' device records their parent on bus 1.
    if (!umockdev_testbed_add_from_string(impl_->testbed, rootHub, &err)) {
        impl_->error = err ? err->message : "root hub";
        g_clear_error(&err);
    }
}

// Handlers are detached before the printers they point to are destroyed, and the testbed goes
// last.
UsbTestbed::~UsbTestbed() {
    for (auto& e : impl_->entries) {
        umockdev_testbed_detach_ioctl(impl_->testbed, e.devicePath.c_str(), nullptr);
        g_object_unref(e.handler);
    }
    impl_->entries.clear();
    if (impl_->testbed) g_object_unref(impl_->testbed);
}

bool UsbTestbed::Ok() const {
    return impl_->testbed != nullptr && impl_->error.empty();
}

std::string UsbTestbed::Error() const {
    return impl_->error;
}

// Any failure is kept in the shared error, which makes Ok false, so every later Add also returns
// null.
ScriptedUsbPrinter* UsbTestbed::Add(const ScriptedUsbConfig& config) {
    if (!Ok()) return nullptr;
    auto printer = std::make_unique<Printer>(config);
    std::string error;
    if (!printer->Init(&error)) {
        impl_->error = error;
        return nullptr;
    }
    GError* err = nullptr;
    if (!umockdev_testbed_add_from_string(impl_->testbed, printer->UmockdevText().c_str(), &err)) {
        impl_->error = err ? err->message : "device";
        g_clear_error(&err);
        return nullptr;
    }
    Impl::Entry entry;
    entry.devicePath = printer->DevicePath();
    entry.handler = umockdev_ioctl_base_new();
    // The printer is passed as a raw pointer; the entry owns it for at least as long as the
    // handler stays attached.
    g_signal_connect(entry.handler, "handle-ioctl", G_CALLBACK(OnIoctl), printer.get());
    if (!umockdev_testbed_attach_ioctl(impl_->testbed, entry.devicePath.c_str(), entry.handler,
                                       &err)) {
        impl_->error = err ? err->message : "ioctl handler";
        g_clear_error(&err);
        // The printer is freed here when attaching fails, never having been put in an entry.
        g_object_unref(entry.handler);
        return nullptr;
    }
    entry.printer = std::move(printer);
    impl_->entries.push_back(std::move(entry));
    return impl_->entries.back().printer.get();
}

}  // namespace prn::test
