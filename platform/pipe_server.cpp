/*
 * Server end of the status pipe. Create checks the folder, takes the lock file with flock,
 * replaces a stale socket, then binds and listens. Accept waits on the listening socket and the
 * stop eventfd together, and gives each client a PipeConnection holding its own duplicate of that
 * eventfd, so Stop ends waits in Accept and in every connection's Read and Write. The destructor
 * unlinks the socket only when its inode still matches the one bound.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/pipe.h"
#include "platform/settings.h"

namespace prn {
namespace {

// One client is served, one more may wait; others find the pipe busy.
constexpr int kListenBacklog = 0;

}  // namespace

PipeConnection::PipeConnection(UniqueFd fd, UniqueFd stop, bool refused)
    : fd_(std::move(fd)), stop_(std::move(stop)), refused_(refused) {}

int PipeConnection::Read(uint8_t* buf, size_t cap, int timeoutMs) {
    // A refused connection has no descriptor because Accept reset it, so it returns before
    // touching fd_.
    if (refused_) return 0;
    const Deadline deadline(timeoutMs);
    for (;;) {
        // Any result other than Ready, including Woken after Stop, ends the read with -1.
        if (WaitFd(fd_.Get(), POLLIN | POLLRDHUP, deadline, stop_.Get()) != WaitResult::Ready)
            return -1;
        const ssize_t n = ::recv(fd_.Get(), buf, cap, MSG_DONTWAIT);
        if (n >= 0) return static_cast<int>(n);
        if (errno != EINTR && errno != EAGAIN) return -1;
    }
}

int PipeConnection::Write(const uint8_t* data, size_t len, int timeoutMs) {
    if (refused_) return -1;
    const Deadline deadline(timeoutMs);
    for (;;) {
        const ssize_t n = ::send(fd_.Get(), data, len, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) return static_cast<int>(n);
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return -1;
        if (WaitFd(fd_.Get(), POLLOUT, deadline, stop_.Get()) != WaitResult::Ready) return -1;
    }
}

PipeServer::~PipeServer() {
    Stop();
    listen_.Reset();
    // Remove the socket only while it is still ours. The lock file stays: a
    // server starting meanwhile may already hold it open.
    struct stat st {};
    // inode_ stays 0 until Create succeeds, so a server that never served unlinks nothing; a
    // socket bound again at this path by another server has a new inode and is kept.
    if (!path_.empty() && inode_ != 0 && ::lstat(path_.c_str(), &st) == 0 && st.st_ino == inode_)
        ::unlink(path_.c_str());
}

bool PipeServer::Create(const std::string& queueName) {
    return Create(settings::PipeDir(), queueName);
}

bool PipeServer::Create(const std::string& dir, const std::string& queueName) {
    if (listen_) {
        error_ = "the pipe is already being served";
        return false;
    }
    if (queueName.empty()) {
        error_ = "no queue name";
        return false;
    }
    if (!stop_.Valid()) {
        error_ = std::string("cannot make the stop signal: ") + std::strerror(errno);
        return false;
    }
    const std::string path = PipeSocketPath(dir, queueName);
    if (path.empty()) {
        error_ = dir + ": the pipe folder's path is too long for a socket";
        return false;
    }
    // The path is computed first, so a name that cannot fit fails before the folder is created.
    if (!PreparePipeFolder(dir, error_)) return false;

    const std::string lockPath = path + ".lock";
    UniqueFd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!lock) {
        error_ = lockPath + ": " + std::strerror(errno);
        return false;
    }
    // LOCK_NB turns a held lock into an immediate refusal; after success the lock lives in lock_
    // until its descriptor closes, on exit or on a crash.
    if (::flock(lock.Get(), LOCK_EX | LOCK_NB) != 0) {
        error_ = path + ": another server serves this pipe";
        return false;
    }

    struct stat st {};
    // With the lock held, any socket here belongs to no running server, so it is removed; a file
    // that is not a socket is never removed.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            error_ = path + ": exists and is not a socket";
            return false;
        }
        ::unlink(path.c_str());  // left by a server that crashed: its lock was free
    }

    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // The socket's own mode becomes the bound file's mode (less the umask), so
    // it is never reachable by others, not even for a moment.
    if (!fd || ::fchmod(fd.Get(), 0600) != 0 ||
        ::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
        error_ = path + ": cannot create the pipe: " + std::strerror(errno);
        return false;
    }
    // chmod sets 0600 on the bound file whatever the umask did, and the lstat records the inode
    // the destructor compares against.
    if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &st) != 0 ||
        ::listen(fd.Get(), kListenBacklog) != 0) {
        error_ = path + ": cannot create the pipe: " + std::strerror(errno);
        ::unlink(path.c_str());
        return false;
    }
    inode_ = st.st_ino;
    path_ = path;
    lock_ = std::move(lock);
    listen_ = std::move(fd);
    error_.clear();
    return true;
}

PipeAccept PipeServer::Accept(std::unique_ptr<PipeConnection>& out, int timeoutMs) {
    out.reset();
    if (!listen_) return PipeAccept::Failed;
    const Deadline deadline(timeoutMs);
    for (;;) {
        // Nothing here drains the stop signal, so once Stop is called later waits keep seeing it.
        switch (WaitFd(listen_.Get(), POLLIN, deadline, stop_.Fd())) {
            case WaitResult::Woken:
                return PipeAccept::Stopped;
            case WaitResult::Timeout:
                return PipeAccept::Timeout;
            case WaitResult::Error:
                return PipeAccept::Failed;
            case WaitResult::Ready:
                break;
        }
        UniqueFd client(::accept4(listen_.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!client) {
            // Gone before it was taken, or a passing shortage: wait for the next.
            if (errno == EAGAIN || errno == EINTR || errno == ECONNABORTED || errno == EMFILE ||
                errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                continue;
            return PipeAccept::Failed;
        }
        ucred cred{};
        socklen_t len = sizeof cred;
        const bool known = ::getsockopt(client.Get(), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0;
        // Only the same effective user or root may talk; a client whose credentials cannot be read
        // is refused too.
        const bool allowed = known && (cred.uid == ::geteuid() || cred.uid == 0);
        // Each connection gets its own duplicate of the stop eventfd, which shares the same signal
        // as the server's.
        UniqueFd stop(::fcntl(stop_.Fd(), F_DUPFD_CLOEXEC, 0));
        if (!stop) return PipeAccept::Failed;
        if (!allowed) client.Reset();  // nothing of a stranger is read
        out = std::make_unique<PipeConnection>(std::move(client), std::move(stop), !allowed);
        return PipeAccept::Connected;
    }
}

void PipeServer::Stop() {
    stop_.Signal();
}

}  // namespace prn
