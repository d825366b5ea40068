/*
 * Opens the simulator's listening sockets and runs the threads that serve them. One eventfd from
 * MakeWake goes to every wait, and SignalWake makes it readable. Nothing here reads it, so it
 * stays readable and ends every loop, delay and blocked send that polls it. Acceptor takes
 * connections and runs the serve function inline or on one thread each, joining finished threads
 * as it goes and all of them when it stops. ServeCommands feeds packets to a Session and sends its
 * steps, ServeVendor answers one fixed request, and ModuleServer answers datagrams from loopback
 * peers.
 */
#include "sim/servers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "sim/module_protocol.h"
#include "sim/session.h"

namespace prn::sim {
namespace {

constexpr std::size_t kTcpReadSize = 64 * 1024;
constexpr std::size_t kUsbMessageSize =
    256 * 1024;  // above any SOCK_SEQPACKET message the kernel takes
// recv truncates longer vendor messages and datagrams to this size.
constexpr std::size_t kDatagramSize = 2048;
constexpr uint8_t kVendorRequest[] = {0x3C, 0x00, 0x22, 0x00};  // 0x0022003C little-endian
// First byte of each vendor reply; an accepted reply is followed by the device status.
constexpr uint8_t kVendorAccepted = 0;
constexpr uint8_t kVendorRefused = 1;

std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Waits for `fd` to become readable; false when the wake fired first.
bool WaitReadable(int fd, int wake) {
    // Waits without a timeout and retries after EINTR. The wake is checked first, so it wins when
    // both are ready. Hangup or error on fd also counts as readable, so the caller's recv sees the
    // end.
    for (;;) {
        pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        const int n = ::poll(p, 2, -1);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || p[1].revents) return false;
        if (p[0].revents) return true;
    }
}

// Sends a reply: all of it on a stream, one message otherwise. A client that
// stops reading must not hold the printer up: the wait for room ends when
// the wake fires.
bool SendAll(int fd, const std::vector<uint8_t>& bytes, bool stream, int wake) {
    // MSG_DONTWAIT turns a full send buffer into EAGAIN, which waits in poll next to the wake.
    // MSG_NOSIGNAL makes a closed peer an error return rather than SIGPIPE.
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd p[2] = {{fd, POLLOUT, 0}, {wake, POLLIN, 0}};
            if (::poll(p, 2, -1) < 0 && errno != EINTR) return false;
            if (p[1].revents) return false;
            continue;
        }
        if (n <= 0) return false;
        // A message socket sends a message whole or not at all, so any shorter count is a failure.
        if (!stream) return static_cast<std::size_t>(n) == bytes.size();
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Ends a connection the way a printer hanging up does: the peer reads the
// end of the stream, never a reset. Closing with unread bytes would reset
// the connection, so what still arrives is read and dropped until the peer
// closes too (or a few seconds pass).
void Hangup(int fd, int wake) {
    ::shutdown(fd, SHUT_WR);
    // Bounded to five seconds; polling every 100 ms lets the deadline be checked.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    uint8_t sink[4096];
    while (std::chrono::steady_clock::now() < until) {
        pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
        const int n = ::poll(p, 2, 100);
        if (n < 0 && errno != EINTR) return;
        if (p[1].revents) return;
        // recv returning 0 is the peer's end of stream; any bytes read are dropped.
        if (n > 0 && p[0].revents && ::recv(fd, sink, sizeof sink, MSG_DONTWAIT) == 0) return;
        if (n > 0 && (p[0].revents & (POLLHUP | POLLERR))) return;
    }
}

bool IsLoopback(const sockaddr_in& a) {
    return (ntohl(a.sin_addr.s_addr) >> 24) == 127;
}

}  // namespace

UniqueFd MakeWake() {
    // Non-blocking, so a write that would overflow the counter fails instead of blocking.
    return UniqueFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
}

void SignalWake(int wake) {
    const uint64_t one = 1;
    // Adds one to the counter; the result is ignored, since any nonzero value already wakes every
    // waiter.
    [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof one);
}

// Returns true when woken, which callers take as the signal to stop, and false when the time runs
// out. The remaining time is recomputed after EINTR, so interruptions do not lengthen the sleep;
// ms of 0 or less returns false at once.
bool SleepOrWake(int wake, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{wake, POLLIN, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left.count()));
        if (n > 0) return true;
        if (n < 0 && errno != EINTR) return false;
    }
}

UniqueFd OpenTcpListener(const std::string& address, uint16_t port, uint16_t* bound_port,
                         std::string* error) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1 || !IsLoopback(a)) {
        if (error) *error = "not a loopback address: " + address;
        return UniqueFd();
    }
    // Non-blocking, so an accept after a readiness that vanished fails and is skipped rather than
    // blocking the loop.
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    const int on = 1;
    if (!fd.Valid() || ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(fd.Get(), 16) != 0) {
        if (error) *error = Errno("TCP " + address + ":" + std::to_string(port));
        return UniqueFd();
    }
    socklen_t len = sizeof a;
    ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&a), &len);
    if (bound_port) *bound_port = ntohs(a.sin_port);
    return fd;
}

UniqueFd OpenUnixListener(const std::string& path, std::string* error) {
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) {
        if (error) *error = "socket path too long: " + path;
        return UniqueFd();
    }
    std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
    struct stat st {};
    // lstat does not follow symlinks. An existing socket that accepts a connection belongs to a
    // live printer; one that refuses is left from an ended run.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            if (error) *error = path + ": exists and is not a socket";
            return UniqueFd();
        }
        UniqueFd probe(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
        if (probe.Valid() &&
            ::connect(probe.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            if (error) *error = path + ": another printer is registered there";
            return UniqueFd();
        }
        ::unlink(path.c_str());  // stale: its printer is gone
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd.Valid() || ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(fd.Get(), 8) != 0) {
        if (error) *error = Errno(path);
        return UniqueFd();
    }
    return fd;
}

UniqueFd OpenModuleSocket(uint16_t port, uint16_t* bound_port, std::string* error) {
    UniqueFd fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const int on = 1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_ANY);  // broadcasts reach only a wildcard socket
    if (!fd.Valid() || ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        ::bind(fd.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (error) *error = Errno("UDP port " + std::to_string(port));
        return UniqueFd();
    }
    socklen_t len = sizeof a;
    ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&a), &len);
    if (bound_port) *bound_port = ntohs(a.sin_port);
    return fd;
}

Acceptor::Acceptor(UniqueFd listener, int wake, Serve serve, bool serial)
    : listener_(std::move(listener)), wake_(wake), serve_(std::move(serve)), serial_(serial) {
    // Started in the body, after the initializer list has set every member.
    thread_ = std::thread([this] { Run(); });
}

Acceptor::~Acceptor() {
    // Run returns only when the wake fires or poll fails, so the wake must be signalled before
    // this, or the join waits.
    if (thread_.joinable()) thread_.join();
}

// With all false, only threads whose serve call returned are joined. With all true, each join
// waits for its connection to end.
void Acceptor::Reap(bool all) {
    for (auto it = connections_.begin(); it != connections_.end();) {
        if (all || it->done->load()) {
            it->thread.join();
            it = connections_.erase(it);
        } else {
            ++it;
        }
    }
}

void Acceptor::Run() {
    while (WaitReadable(listener_.Get(), wake_)) {
        UniqueFd conn(::accept4(listener_.Get(), nullptr, nullptr, SOCK_CLOEXEC));
        // Reaping before the validity check collects finished threads even when accept fails.
        Reap(false);
        if (!conn.Valid()) continue;
        if (serial_) {
            // In serial mode the next accept waits until this connection ends.
            serve_(std::move(conn));
            continue;
        }
        // Shared with the thread, which sets it after serve_ returns; Reap then joins it without
        // waiting.
        auto done = std::make_shared<std::atomic<bool>>(false);
        std::thread t([this, done, c = std::move(conn)]() mutable {
            serve_(std::move(c));
            done->store(true);
        });
        connections_.push_back({std::move(t), done});
    }
    Reap(true);
}

void ServeCommands(Engine& engine, Transport transport, UniqueFd connection, int wake,
                   const std::function<void()>& restart) {
    const bool stream = transport == Transport::Tcp;
    const int id = engine.NextConnectionId();
    Session session(engine, transport, engine.TakeConnectionFault(transport));
    // A connection fault can end the connection before anything is read.
    if (session.CloseAtOnce()) return Hangup(connection.Get(), wake);
    if (stream) {
        const int on = 1;  // pieces of a reply leave as they are made
        ::setsockopt(connection.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    std::vector<uint8_t> buffer(stream ? kTcpReadSize : kUsbMessageSize);
    while (WaitReadable(connection.Get(), wake)) {
        const ssize_t n = ::recv(connection.Get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // Zero is the peer closing; a negative value is any other error.
        if (n <= 0) return;
        const std::span<const uint8_t> packet(buffer.data(), static_cast<std::size_t>(n));
        // Recorded once acted on, so a client that waits for its packets to
        // be recorded also knows the printer has acted on them.
        const FeedResult result = session.Feed(packet);
        // Print data is kept as a job, not in the packet record.
        if (!result.job_data) engine.Record(transport, id, packet);
        for (const Step& step : result.steps) {
            // Each step waits its delay first; a wake during it ends the connection.
            if (step.delay_ms > 0 && SleepOrWake(wake, step.delay_ms)) return;
            if (!SendAll(connection.Get(), step.bytes, stream, wake)) return;
        }
        // Runs only after every step of the reply has been sent.
        if (result.restart) restart();
        if (result.close) return Hangup(connection.Get(), wake);
    }
}

void ServeVendor(Engine& engine, UniqueFd connection, int wake) {
    const int id = engine.NextConnectionId();
    const std::optional<FaultRule> connection_fault =
        engine.TakeConnectionFault(Transport::UsbVendor);
    // A Drop connection fault hangs up at once; any other connection fault applies to every
    // request on this connection.
    if (connection_fault && connection_fault->kind == FaultKind::Drop)
        return Hangup(connection.Get(), wake);
    std::vector<uint8_t> buffer(kDatagramSize);
    while (WaitReadable(connection.Get(), wake)) {
        const ssize_t n = ::recv(connection.Get(), buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) return;
        engine.Record(Transport::UsbVendor, id, {buffer.data(), static_cast<std::size_t>(n)});
        // A connection fault takes precedence; otherwise one vendor fault, if any, is taken from
        // the engine for this request.
        const std::optional<FaultRule> fault =
            connection_fault ? connection_fault : engine.TakeVendorFault();
        // Without a fault the kind defaults to Delay, but every use below also checks fault, so a
        // missing fault has no effect.
        const FaultKind kind = fault ? fault->kind : FaultKind::Delay;
        if (fault && kind == FaultKind::Drop) return Hangup(connection.Get(), wake);
        if (fault && kind == FaultKind::Silence) continue;
        if (fault && kind == FaultKind::Delay && SleepOrWake(wake, fault->delay_ms)) return;
        std::vector<uint8_t> reply;
        // Only exactly these four bytes are answered with the status.
        const bool known =
            n == sizeof kVendorRequest && std::memcmp(buffer.data(), kVendorRequest, n) == 0;
        if (known && !(fault && kind == FaultKind::Refuse)) {
            reply.push_back(kVendorAccepted);
            const std::vector<uint8_t> status = engine.DeviceStatus();
            reply.insert(reply.end(), status.begin(), status.end());
            // Keeps keep_bytes, capped at the reply size, or half when it is zero; for example, a
            // 9-byte reply with keep_bytes 0 becomes 4 bytes.
            if (fault && kind == FaultKind::ShortReply)
                reply.resize(fault->keep_bytes ? std::min(fault->keep_bytes, reply.size())
                                               : reply.size() / 2);
        } else {
            // An unknown request or a Refuse fault gets a single-byte reply.
            reply.push_back(kVendorRefused);
        }
        if (!SendAll(connection.Get(), reply, false, wake)) return;
    }
}

ModuleServer::ModuleServer(Engine& engine, UniqueFd socket, int wake,
                           std::array<uint8_t, 4> address)
    : engine_(engine), socket_(std::move(socket)), wake_(wake), address_(address) {
    thread_ = std::thread([this] { Run(); });
}

ModuleServer::~ModuleServer() {
    if (thread_.joinable()) thread_.join();
}

void ModuleServer::Run() {
    // Read once when the thread starts; later config changes are not seen here.
    const auto login = ModuleField(engine_.Config().module_login);
    const auto password = ModuleField(engine_.Config().module_password);
    const auto identity = engine_.ModuleIdentity();
    // A request carrying an all-zero identity matches this printer.
    const std::array<uint8_t, 6> nobody{};
    std::vector<uint8_t> buffer(kDatagramSize);
    while (WaitReadable(socket_.Get(), wake_)) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(socket_.Get(), buffer.data(), buffer.size(), MSG_DONTWAIT,
                                     reinterpret_cast<sockaddr*>(&from), &len);
        // Any receive error, EAGAIN included, is skipped.
        if (n < 0) continue;
        // Only loopback peers: the simulator never talks to the real network.
        if (len != sizeof from || from.sin_family != AF_INET || !IsLoopback(from)) continue;
        const std::span<const uint8_t> datagram(buffer.data(), static_cast<std::size_t>(n));
        // Every loopback datagram is recorded under connection id 0, even one that gets no reply.
        engine_.Record(Transport::Udp, 0, datagram);
        if (engine_.ModuleSilent()) continue;
        const std::optional<ModuleRequest> request = ParseModuleRequest(datagram);
        if (!request) continue;
        std::vector<uint8_t> reply;
        if (request->kind == ModuleRequestKind::Discovery) {
            reply = BuildModuleRecord(address_, identity, engine_.Config().model_id);
        } else {
            // A status request that names another printer or has the wrong login or password gets
            // no reply at all.
            if (request->identity != identity && request->identity != nobody) continue;
            if (request->login != login || request->password != password) continue;
            reply = BuildModuleStatusReply(engine_.DeviceStatus());
        }
        ::sendto(socket_.Get(), reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&from),
                 sizeof from);
    }
}

}  // namespace prn::sim
