/*
 * Connects a non-blocking, close-on-exec SOCK_SEQPACKET socket to a Unix path, polling every 10 ms
 * while connect reports EAGAIN until the waitMs deadline passes; an empty or overlong path or any
 * other error gives an invalid fd.
 */
#include "platform/unix_socket.h"

#include <sys/socket.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/fd_wait.h"

namespace prn {

UniqueFd ConnectSeqPacket(const std::string& path, int waitMs) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (path.empty() || path.size() > kSocketPathMax) return {};
    // Copies the terminating zero too; the size check leaves room for it in sun_path.
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd) return {};
    const Deadline deadline(waitMs);
    for (;;) {
        if (::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0)
            return fd;
        if (errno == EINTR) continue;
        if (errno != EAGAIN || deadline.Passed()) return {};
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace prn
