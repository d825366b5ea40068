/*
 * Client end of the status pipe. Connect turns the queue name into a socket path and hands it to
 * ConnectSeqPacket; SendBytes then pushes one whole message, and Receive waits for the server's
 * single reply on the same descriptor. Both loops use non-blocking calls paced by WaitFd, so each
 * call is bounded by its own Deadline, and no wake-up descriptor is passed.
 */
#include <sys/socket.h>

#include <cerrno>

#include "platform/pipe.h"
#include "platform/settings.h"
#include "platform/unix_socket.h"
#include "platform/utf.h"

namespace prn {

bool PipeClient::Connect(const std::string& queueName, int busyWaitMs) {
    return Connect(settings::PipeDir(), queueName, busyWaitMs);
}

bool PipeClient::Connect(const std::string& dir, const std::string& queueName, int busyWaitMs) {
    // An empty path from PipeSocketPath (an empty or unfittable name) is passed on as is, and
    // success is judged only by Valid().
    fd_ = ConnectSeqPacket(PipeSocketPath(dir, queueName), busyWaitMs);
    return fd_.Valid();
}

bool PipeClient::ConnectPath(const std::string& path, int busyWaitMs) {
    fd_ = ConnectSeqPacket(path, busyWaitMs);
    return fd_.Valid();
}

long PipeClient::PeerUid() const {
    if (!fd_) return -1;
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(fd_.Get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return -1;
    return static_cast<long>(cred.uid);
}

bool PipeClient::Send(std::u16string_view text) {
    const std::vector<uint8_t> bytes = Utf16ToLeBytes(text);
    return SendBytes(bytes.data(), bytes.size());
}

bool PipeClient::SendBytes(const uint8_t* data, size_t len) {
    if (!fd_) return false;
    // The server reads whole messages only; wait for room rather than cut it.
    const Deadline deadline(kPipeSendWaitMs);
    for (;;) {
        const ssize_t n = ::send(fd_.Get(), data, len, MSG_DONTWAIT | MSG_NOSIGNAL);
        // A short count would split the message, so only the full length counts as sent.
        if (n >= 0) return static_cast<size_t>(n) == len;
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return false;
        if (WaitFd(fd_.Get(), POLLOUT, deadline, -1) != WaitResult::Ready) return false;
    }
}

int PipeClient::Receive(uint8_t* buf, size_t cap, int timeoutMs) {
    if (!fd_) return -1;
    const Deadline deadline(timeoutMs);
    for (;;) {
        // POLLRDHUP lets a server that closed without answering end the wait; recv then returns 0.
        if (WaitFd(fd_.Get(), POLLIN | POLLRDHUP, deadline, -1) != WaitResult::Ready) return -1;
        const ssize_t n = ::recv(fd_.Get(), buf, cap, MSG_DONTWAIT);
        if (n >= 0) return static_cast<int>(n);
        if (errno != EINTR && errno != EAGAIN) return -1;
    }
}

}  // namespace prn
