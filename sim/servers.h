#pragma once
// The transports of one simulated printer while it is on line: the TCP
// command service, the USB device sockets and the network module. Each runs
// on threads of its own that all watch one wake descriptor; signalling it
// ends them, and the destructors join every thread.

#include <array>
#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>

#include "platform/unique_fd.h"
#include "sim/engine.h"

namespace prn::sim {

// An eventfd that stays readable once signalled, so every poller sees it.
UniqueFd MakeWake();
void SignalWake(int wake);
// Sleeps up to ms; true when the wake fired instead.
bool SleepOrWake(int wake, int ms);

UniqueFd OpenTcpListener(const std::string& address, uint16_t port, uint16_t* bound_port,
                         std::string* error);
// Binds a SOCK_SEQPACKET listener at path; a stale socket left by a dead
// printer is replaced, a live one is an error.
UniqueFd OpenUnixListener(const std::string& path, std::string* error);
UniqueFd OpenModuleSocket(uint16_t port, uint16_t* bound_port, std::string* error);

// Accepts connections and serves each on a thread of its own.
class Acceptor {
  public:
    using Serve = std::function<void(UniqueFd connection)>;
    // serial: serve one connection at a time on the acceptor's own thread, in
    // the order they were opened; otherwise each on a thread of its own.
    Acceptor(UniqueFd listener, int wake, Serve serve, bool serial = false);
    ~Acceptor();  // the wake must have been signalled
    Acceptor(const Acceptor&) = delete;
    Acceptor& operator=(const Acceptor&) = delete;

  private:
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    void Run();
    void Reap(bool all);

    UniqueFd listener_;
    const int wake_;
    Serve serve_;
    const bool serial_;
    std::list<Connection> connections_;  // touched by the acceptor thread only
    std::thread thread_;
};

// Serves the command protocol on one connection (TCP or USB data).
void ServeCommands(Engine& engine, Transport transport, UniqueFd connection, int wake,
                   const std::function<void()>& restart);
// Serves vendor status requests on one usbN.vendor connection.
void ServeVendor(Engine& engine, UniqueFd connection, int wake);

// The network module: discovery and status queries from loopback senders.
class ModuleServer {
  public:
    ModuleServer(Engine& engine, UniqueFd socket, int wake, std::array<uint8_t, 4> address);
    ~ModuleServer();  // the wake must have been signalled
    ModuleServer(const ModuleServer&) = delete;
    ModuleServer& operator=(const ModuleServer&) = delete;

  private:
    void Run();

    Engine& engine_;
    UniqueFd socket_;
    const int wake_;
    const std::array<uint8_t, 4> address_;
    std::thread thread_;
};

}  // namespace prn::sim
