/*
 * Speaks the module protocol over UDP. StartDiscovery claims the busy flag, opens a
 * broadcast-capable socket, starts ReceiveLoop on a thread and sends the discovery request. The
 * thread assembles records into the queue that NextRecord drains, and clears busy after a quiet
 * window. QueryStatus is one synchronous round trip on a fresh socket. Both claim the same busy
 * flag, so a query cannot start while a discovery runs, and each reopens the socket, so
 * CloseSocket must join the receiver first.
 */
#include "link/module.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include "link/module_reply.h"
#include "platform/settings.h"

namespace prn {
namespace {

constexpr uint8_t kDiscovery[] = {0xFF, 0x01, 0x01, 0x02};
constexpr size_t kIdentityOffset = 9;
constexpr size_t kIdentitySize = 6;
constexpr size_t kLoginField = 6;

void PutField(uint8_t* field, const std::string& text) {
    std::memset(field, 0, kLoginField);
    // At most 5 characters are copied into the 6-byte field, so it always ends in a zero, e.g.
    // "administrator" becomes "admin".
    std::memcpy(field, text.data(), std::min(text.size(), kLoginField - 1));
}

}  // namespace

std::string ModuleRecordAddress(const ModuleRecord& r) {
    char text[20];
    // Record bytes 5 to 8 hold the address in reverse order. The longest result, 15 characters,
    // fits the buffer.
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", r[8], r[7], r[6], r[5]);
    return text;
}

uint8_t ModuleChecksum(const uint8_t* bytes, size_t count) {
    uint8_t sum = 0;
    for (size_t i = 1; i < count; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
    return sum;
}

std::array<uint8_t, kStatusQuerySize> BuildStatusQuery(const ModuleRecord& record,
                                                       const std::string& login,
                                                       const std::string& password) {
    // Layout: bytes 0-2 are the fixed header, 3-8 the module identity, 9-14 the login, 15-20 the
    // password, and 21 the checksum of bytes 1-20.
    std::array<uint8_t, kStatusQuerySize> q{};
    q[0] = 0xFF;
    q[1] = 0x13;
    q[2] = 0x06;
    std::memcpy(q.data() + 3, record.data() + kIdentityOffset, kIdentitySize);
    PutField(q.data() + 9, login);
    PutField(q.data() + 15, password);
    q[21] = ModuleChecksum(q.data(), kStatusQuerySize - 1);
    return q;
}

ModuleClient::ModuleClient(uint16_t port, const LinkTiming& timing)
    : port_(port), replyMs_(timing.moduleReplyMs), threadStartMs_(timing.moduleThreadStartMs) {}

bool ModuleClient::Destination(sockaddr_in& to) const {
    to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    // The destination is read from the settings on every call; the result is false when it is not
    // dotted IPv4 text.
    return ::inet_pton(AF_INET, settings::ModuleDest().c_str(), &to.sin_addr) == 1;
}

ModuleClient::~ModuleClient() {
    Shutdown();
}

void ModuleClient::SetLocalAddress(const std::string& address) {
    localAddress_ = address.substr(0, 64);
}

bool ModuleClient::Busy() const {
    return busy_.load();
}

bool ModuleClient::TrySetBusy() {
    bool expected = false;
    // Only one caller can flip false to true, so a discovery and a query never run at once.
    return busy_.compare_exchange_strong(expected, true);
}

void ModuleClient::SetBusy(bool busy) {
    busy_.store(busy);
}

void ModuleClient::JoinReceiver() {
    if (!receiver_.joinable()) return;
    // stop_ makes the receive loop leave within one 50 ms poll slice. It is cleared after the join
    // so that the next receiver is not stopped at once.
    stop_.store(true);
    receiver_.join();
    stop_.store(false);
}

bool ModuleClient::OpenSocket() {
    socket_.Reset(::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket_) return false;
    if (!localAddress_.empty()) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        if (::inet_pton(AF_INET, localAddress_.c_str(), &local.sin_addr) != 1 ||
            ::bind(socket_.Get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
            socket_.Reset();
            return false;
        }
    }
    const int on = 1;
    if (::setsockopt(socket_.Get(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0) {
        socket_.Reset();
        return false;
    }
    return true;
}

void ModuleClient::CloseSocket() {
    // Joined before the descriptor is closed so that the receive thread never polls a closed
    // socket.
    JoinReceiver();
    socket_.Reset();
    lastReceivedLength_ = 0;
}

void ModuleClient::Shutdown() {
    CloseSocket();
    std::lock_guard lock(queueLock_);
    queue_.clear();
}

DiscoveryResult ModuleClient::StartDiscovery() {
    if (!TrySetBusy()) return DiscoveryResult::Busy;
    {
        std::lock_guard lock(queueLock_);
        // Records from an earlier discovery are dropped.
        queue_.clear();
    }
    CloseSocket();
    if (!OpenSocket()) {
        SetBusy(false);
        return DiscoveryResult::Failed;
    }
    Event started;
    try {
        // The thread captures the local event by reference, so a failed wait joins the thread
        // before returning.
        receiver_ = std::thread([this, &started] {
            started.Set();
            ReceiveLoop();
        });
    } catch (const std::system_error&) {
        SetBusy(false);
        return DiscoveryResult::Failed;
    }
    if (!started.Wait(threadStartMs_)) {
        SetBusy(false);
        JoinReceiver();
        return DiscoveryResult::Failed;
    }
    sockaddr_in to;
    // Without a valid destination nothing is sent, and the receiver clears busy after its first
    // quiet window.
    if (Destination(to)) {
        std::lock_guard lock(sendLock_);
        ::sendto(socket_.Get(), kDiscovery, sizeof kDiscovery, MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    return DiscoveryResult::Started;
}

void ModuleClient::ReceiveLoop() {
    const int waitMs = replyMs_;
    ModuleRecordAssembler records;
    while (busy_.load() && !stop_.load()) {
        pollfd p{socket_.Get(), POLLIN, 0};
        // Wake up now and then so a shutdown never waits the whole limit.
        const auto start = std::chrono::steady_clock::now();
        int r = 0;
        for (;;) {
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count();
            if (elapsed >= waitMs || stop_.load()) break;
            // Polls in slices of at most 50 ms, e.g. a 500 ms window takes up to ten slices, each
            // rechecking stop_.
            r = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(50, waitMs - elapsed)));
            if (r != 0) break;
        }
        if (stop_.load()) break;
        // A window with no datagram, or a poll error, ends the discovery; clearing busy ends the
        // outer loop.
        if (r <= 0) {
            SetBusy(false);  // the discovery ends
            continue;
        }
        // MSG_TRUNC: n is the datagram's whole length, even where it did not fit.
        uint8_t datagram[kModuleRecordSize];
        const ssize_t n =
            ::recv(socket_.Get(), datagram, records.Missing(), MSG_DONTWAIT | MSG_TRUNC);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        const auto step = n < 0 ? ModuleRecordAssembler::Step::Invalid
                                : records.Add(datagram, static_cast<size_t>(n));
        if (step == ModuleRecordAssembler::Step::Invalid) {
            SetBusy(false);  // a receive error, or a datagram larger than what is missing
            continue;
        }
        // A record may arrive over several datagrams; Partial waits for the rest.
        if (step == ModuleRecordAssembler::Step::Partial) continue;
        std::memcpy(lastReceived_.data(), records.Record().data(), kModuleRecordSize);
        lastReceivedLength_ = kModuleRecordSize;
        std::lock_guard lock(queueLock_);
        queue_.push_back(records.Record());
    }
}

bool ModuleClient::NextRecord(ModuleRecord& out) {
    std::lock_guard lock(queueLock_);
    if (queue_.empty()) return false;
    out = queue_.front();
    queue_.pop_front();
    return true;
}

QueryResult ModuleClient::QueryStatus(const ModuleRecord& record, uint8_t* out, size_t outCapacity,
                                      int& length) {
    // Fails as Busy while a discovery's receive thread still holds the flag.
    if (!TrySetBusy()) return QueryResult::Busy;
    const auto query =
        BuildStatusQuery(record, settings::ModuleLogin(), settings::ModulePassword());
    CloseSocket();
    sockaddr_in to;
    if (!OpenSocket() || !Destination(to)) {
        socket_.Reset();
        SetBusy(false);
        return QueryResult::Failed;
    }
    ssize_t sent;
    {
        std::lock_guard lock(sendLock_);
        sent = ::sendto(socket_.Get(), query.data(), query.size(), MSG_NOSIGNAL,
                        reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    if (sent != static_cast<ssize_t>(query.size())) {
        CloseSocket();
        SetBusy(false);
        return QueryResult::Failed;
    }
    pollfd p{socket_.Get(), POLLIN, 0};
    int r;
    // One wait of replyMs, restarted if a signal interrupts it. A timeout leaves n at -1 and gives
    // NoAnswer.
    do r = ::poll(&p, 1, replyMs_);
    while (r < 0 && errno == EINTR);
    uint8_t datagram[kModuleReplyMax];
    const ssize_t n = r > 0 ? ::recv(socket_.Get(), datagram, sizeof datagram, MSG_DONTWAIT) : -1;
    if (n < 0) {
        CloseSocket();
        SetBusy(false);
        return QueryResult::NoAnswer;
    }
    const size_t got = static_cast<size_t>(n);
    length = ReadModuleStatus(datagram, got, out, outCapacity);
    std::memcpy(lastReceived_.data(), datagram, got);
    lastReceivedLength_ = got;
    CloseSocket();
    SetBusy(false);
    return QueryResult::Answered;
}

}  // namespace prn
