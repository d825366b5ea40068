/*
 * Moves packets over an open USB or TCP link held in a caller's handle slot. Each public transfer
 * checks the port kind and the slot, then goes through DoSend, DoReceive or DoExchange. Those read
 * the link's own timing table from the handle and pick the USB device or socket behind it. Every
 * reply lands first in a 1024-byte stack area and reaches the caller through Deliver, which either
 * allocates a buffer for FreeReply or overwrites the caller's one. ExchangeOnce and the AndClose
 * variants reset the slot to kNoLink after the transfer whatever its result, and the vector
 * helpers always free the raw buffer.
 */
#include "link/transfers.h"

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "link/handles.h"

namespace prn {
namespace {

using Clock = std::chrono::steady_clock;

// How a receive waits before reading: Yield gives up the time slice, Delay sleeps the caller's
// milliseconds, None reads at once.
enum class Wait { Yield, Delay, None };

// Only these two kinds move bytes; every public transfer returns 0 for any other kind before it
// looks at the slot.
bool CarriesData(PortKind kind) {
    return kind == PortKind::Usb || kind == PortKind::Network;
}
// Both kNoLink and kNoConnection mark an empty slot, and a null slot pointer counts as empty too.
bool HoldsLink(const LinkHandle* handle) {
    return handle != nullptr && *handle != kNoLink && *handle != kNoConnection;
}

// With *reply null it allocates exactly `received` zeroed bytes and reports that size, so even a
// 0-byte reply gets an allocation that FreeReply must release. Otherwise it clears the caller's
// buffer over *replySize bytes and copies at most that many; for example, 40 bytes received into a
// 16-byte buffer keep the first 16, and *replySize stays 16. Nothing is delivered when either
// pointer is null.
void Deliver(const uint8_t* area, int received, uint8_t** reply, int32_t* replySize) {
    if (reply == nullptr || replySize == nullptr || received < 0) return;
    if (*reply == nullptr) {
        auto* fresh = new uint8_t[static_cast<size_t>(received)]();
        std::memcpy(fresh, area, static_cast<size_t>(received));
        *reply = fresh;
        *replySize = received;
        return;
    }
    // A negative caller size counts as zero capacity, so the buffer is neither cleared nor filled.
    const int32_t capacity = *replySize > 0 ? *replySize : 0;
    std::memset(*reply, 0, static_cast<size_t>(capacity));
    std::memcpy(*reply, area, static_cast<size_t>(std::min(capacity, received)));
}

// --- USB -------------------------------------------------------------------

int UsbWrite(UsbDevice& dev, const uint8_t* data, int32_t length, int limitMs) {
    // A failed write cancels the device's outstanding I/O before returning the error.
    const int n = dev.Write(data, static_cast<size_t>(length), limitMs);
    if (n < 0) dev.CancelIo();
    return n;
}

int UsbRead(UsbDevice& dev, uint8_t* area, int limitMs) {
    // Always offers the full receive area, so one call returns at most kReceiveArea bytes.
    const int n = dev.Read(area, kReceiveArea, limitMs);
    if (n < 0) dev.CancelIo();
    return n;
}

// --- TCP -------------------------------------------------------------------

// Sends the whole buffer. The socket is non-blocking: when it cannot take
// more at once, wait for it up to the send window each time, so a slow link
// does not fail an ordinary transfer. -1 on error or when nothing more is
// accepted within the window.
int TcpSend(int fd, const uint8_t* data, int32_t length, int windowMs) {
    int32_t sent = 0;
    while (sent < length) {
        // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE, so the failure comes back as -1
        // instead.
        const ssize_t n = ::send(fd, data + sent, static_cast<size_t>(length - sent),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<int32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // Each stall waits afresh for up to windowMs, so the whole send has no overall limit as
        // long as the socket keeps taking some bytes.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};
            int r;
            do r = ::poll(&p, 1, windowMs);
            while (r < 0 && errno == EINTR);
            // A poll timeout (r == 0) or an error condition on the socket fails the whole send,
            // and the count already sent is not returned.
            if (r <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return -1;
            continue;
        }
        return -1;
    }
    // A length of 0 sends nothing and returns 0.
    return sent;
}

// One reply over TCP: before each attempt yield or sleep the caller's delay;
// an empty attempt waits for data up to the poll interval, and attempts go on
// while less than the reply window has passed since the start.
int TcpReceive(int fd, uint8_t* area, Wait wait, int delayMs, const LinkTiming& t) {
    // The reply window is measured from here, so it includes the first yield or sleep.
    const auto t0 = Clock::now();
    for (;;) {
        if (wait == Wait::Yield)
            std::this_thread::yield();
        else if (wait == Wait::Delay && delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        const ssize_t n = ::recv(fd, area, kReceiveArea, MSG_DONTWAIT);
        // Whatever byte count is available returns at once; a reply split over several segments
        // comes back in pieces, and the rest is left for a later receive.
        if (n >= 0) return static_cast<int>(n);  // 0: the printer closed the connection
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
        const auto noted = Clock::now();
        pollfd p{fd, POLLIN, 0};
        // An empty attempt waits up to tcpPollMs for data; only a poll error matters here, since
        // the next recv decides whether data came.
        if (::poll(&p, 1, t.tcpPollMs) < 0 && errno != EINTR) return -1;
        // The check uses the time noted before the poll, so once the window has passed (5000 ms by
        // default) the loop still waits one more poll of up to 200 ms before failing.
        if (noted - t0 >= std::chrono::milliseconds(t.tcpReplyWindowMs)) return -1;
    }
}

// --- common ----------------------------------------------------------------

int DoSend(LinkHandle* handle, PortKind kind, const uint8_t* data, int32_t length,
           int32_t* written) {
    if (data == nullptr || length < 0) return -1;
    // The timing comes from the handle, so each open link can carry its own waits.
    const LinkTiming t = handles::Timing(*handle);
    int n = -1;
    if (kind == PortKind::Usb) {
        // If the handle holds no device or socket of the expected kind, n stays -1.
        if (auto dev = handles::Usb(*handle)) n = UsbWrite(*dev, data, length, t.usbStepMs);
    } else if (auto sock = handles::Socket(*handle)) {
        n = TcpSend(sock->Get(), data, length, t.tcpSendWindowMs);
    }
    // *written is left untouched when the send fails.
    if (written != nullptr && n >= 0) *written = n;
    return n;
}

// usbLimitMs: the USB step limit of this transfer (0: the ordinary step).
int DoReceive(LinkHandle* handle, PortKind kind, uint8_t** reply, int32_t* replySize, Wait wait,
              int delayMs, int usbLimitMs = 0) {
    const LinkTiming t = handles::Timing(*handle);
    uint8_t area[kReceiveArea];
    int n = -1;
    // On USB the wait happens once, before the single read; over TCP, TcpReceive repeats it before
    // every attempt.
    if (kind == PortKind::Usb) {
        if (auto dev = handles::Usb(*handle)) {
            if (wait == Wait::Yield) std::this_thread::yield();
            if (wait == Wait::Delay && delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            // A zero limit falls back to the ordinary USB step, so only exchanges use
            // usbExchangeStepMs.
            n = UsbRead(*dev, area, usbLimitMs > 0 ? usbLimitMs : t.usbStepMs);
        }
    } else if (auto sock = handles::Socket(*handle)) {
        n = TcpReceive(sock->Get(), area, wait, delayMs, t);
    }
    // A failed read delivers nothing, leaving *reply and *replySize as the caller set them.
    if (n >= 0) Deliver(area, n, reply, replySize);
    return n;
}

int DoExchange(LinkHandle* handle, PortKind kind, const uint8_t* command, int32_t length,
               uint8_t** reply, int32_t* replySize, Wait wait, int delayMs) {
    if (command == nullptr || length < 0) return -1;
    const LinkTiming t = handles::Timing(*handle);
    // Also passed to DoReceive for TCP, where it has no effect because only the USB branch reads
    // the limit.
    const int limit = t.usbExchangeStepMs;
    if (kind == PortKind::Usb) {
        auto dev = handles::Usb(*handle);
        if (!dev) return -1;
        // The write and the following read each get their own usbExchangeStepMs limit.
        if (UsbWrite(*dev, command, length, limit) < 0) return -1;
        dev->CancelIo();  // nothing of the write may still be pending
        return DoReceive(handle, kind, reply, replySize, wait, delayMs, limit);
    }
    auto sock = handles::Socket(*handle);
    if (!sock) return -1;
    // A send failure returns before any receive, so *reply stays untouched.
    if (TcpSend(sock->Get(), command, length, t.tcpSendWindowMs) < 0) return -1;
    return DoReceive(handle, kind, reply, replySize, wait, delayMs, limit);
}

void CloseSlot(LinkHandle* handle) {
    // The slot is reset even when it held nothing, so the caller always sees kNoLink after a
    // closing transfer.
    if (HoldsLink(handle)) handles::Close(*handle);
    if (handle != nullptr) *handle = kNoLink;
}

}  // namespace

int ExchangeOnce(LinkHandle* handle, PortKind kind, const uint8_t* command, int32_t length,
                 uint8_t** reply, int32_t* replySize) {
    // The kind is checked before the slot, so an unsupported kind returns 0 even with an empty or
    // null slot.
    if (!CarriesData(kind)) return 0;
    if (!HoldsLink(handle)) return -1;
    const int r = DoExchange(handle, kind, command, length, reply, replySize, Wait::Yield, 0);
    // The slot is closed whatever DoExchange returned, including -1.
    CloseSlot(handle);
    return r;
}

int Exchange(LinkHandle* handle, PortKind kind, const uint8_t* command, int32_t length,
             uint8_t** reply, int32_t* replySize, int delayMs) {
    if (!CarriesData(kind)) return 0;
    if (!HoldsLink(handle)) return -1;
    // Sleeps delayMs between the send and the read (skipped when delayMs is 0 or less) and leaves
    // the link open for further transfers.
    return DoExchange(handle, kind, command, length, reply, replySize, Wait::Delay, delayMs);
}

int ReceiveReply(LinkHandle* handle, PortKind kind, uint8_t** reply, int32_t* replySize) {
    if (!CarriesData(kind)) return 0;
    if (!HoldsLink(handle)) return -1;
    // Reads with no wait first; over TCP it still polls within the reply window.
    return DoReceive(handle, kind, reply, replySize, Wait::None, 0);
}

int ReceiveAndClose(LinkHandle* handle, PortKind kind, uint8_t** reply, int32_t* replySize) {
    if (!CarriesData(kind)) return 0;
    if (!HoldsLink(handle)) return -1;
    const int r = DoReceive(handle, kind, reply, replySize, Wait::None, 0);
    CloseSlot(handle);
    return r;
}

int SendData(LinkHandle* handle, PortKind kind, const uint8_t* data, int32_t length,
             int32_t* written) {
    if (!CarriesData(kind)) return 0;
    if (!HoldsLink(handle)) return -1;
    return DoSend(handle, kind, data, length, written);
}

int SendAndClose(LinkHandle* handle, PortKind kind, const uint8_t* data, int32_t length,
                 int32_t* written) {
    if (!CarriesData(kind)) return 0;
    if (!HoldsLink(handle)) return -1;
    const int r = DoSend(handle, kind, data, length, written);
    CloseSlot(handle);
    return r;
}

int CloseLink(LinkContext* context, LinkHandle* handle, PortKind kind, bool moduleFlag) {
    // This branch returns 1 even with a null context, and the slot is not touched.
    if (kind == PortKind::Network && moduleFlag) {
        if (context != nullptr) context->module.Shutdown();
        return 1;
    }
    if (!CarriesData(kind)) return 0;
    // An empty slot returns 0 and is left as it was.
    if (!HoldsLink(handle)) return 0;
    CloseSlot(handle);
    return 1;
}

void FreeReply(uint8_t* reply) {
    // Pairs with the new[] in Deliver; deleting null does nothing.
    delete[] reply;
}

int ExchangeInto(LinkHandle* handle, PortKind kind, const std::vector<uint8_t>& command,
                 std::vector<uint8_t>& out, int delayMs) {
    uint8_t* reply = nullptr;
    int32_t size = 0;
    const int r = Exchange(handle, kind, command.data(), static_cast<int32_t>(command.size()),
                           &reply, &size, delayMs);
    // When nothing was allocated (a failure before delivery), out becomes empty; otherwise it
    // takes exactly the received bytes.
    out.assign(reply, reply + (reply ? size : 0));
    FreeReply(reply);
    return r;
}

int ReceiveInto(LinkHandle* handle, PortKind kind, std::vector<uint8_t>& out) {
    uint8_t* reply = nullptr;
    int32_t size = 0;
    const int r = ReceiveReply(handle, kind, &reply, &size);
    out.assign(reply, reply + (reply ? size : 0));
    FreeReply(reply);
    return r;
}

}  // namespace prn
