#pragma once
// The status pipe: a message pipe per printer queue between the driver's
// status component (client) and PrnSetup (server), on a Unix SOCK_SEQPACKET
// socket. One connection carries one message (UTF-16LE text, passed on
// unchanged) and, after "StartPrintJob", the server's acknowledgement.
//
// Socket path (PipeSocketPath): "<pipe folder>/<queue>namedpipe", the queue
// name as UTF-8 bytes. A name that cannot stand there (it holds '/' or a
// zero byte, starts with '#', or the path would pass the 107 bytes of a
// socket address) takes the escaped form
//   "<pipe folder>/#<prefix>-<hash>namedpipe"
// where prefix is the name's first 16 bytes with every byte other than
// A-Z a-z 0-9 . _ - turned into '_', and hash is the 64-bit FNV-1a hash of
// the whole name as 16 lower-case hexadecimal digits. Plain names never
// start with '#', so the two forms cannot meet. Server and client apply the
// same rule.
//
// The folder (settings::PipeDir()) is created 0700; an existing one that is
// a symbolic link, is not a folder, belongs to another user or is open to
// group or others is refused, and no pipe is served. The socket is 0600.
// Beside the socket the server keeps "<socket>.lock", flock-ed for its life:
// a socket whose lock is free was left by a crash and is replaced; one whose
// lock is held belongs to a running server and is left alone.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/fd_wait.h"
#include "platform/unique_fd.h"

namespace prn {

// The largest message either side reads.
inline constexpr size_t kPipeMessageMax = 2048;
// How long a client's send waits for room in the socket (the pipe's
// default time-out).
inline constexpr int kPipeSendWaitMs = 10000;

// The socket path of queueName's pipe in dir, by the rule above; empty when
// the name is empty or even the escaped form does not fit a socket address.
std::string PipeSocketPath(const std::string& dir, std::string_view queueName);

// Creates dir (0700) if missing and checks it is safe to serve in. True when
// it is; false with error saying why not.
bool PreparePipeFolder(const std::string& dir, std::string& error);

// One accepted client of the server.
class PipeConnection {
  public:
    PipeConnection(UniqueFd fd, UniqueFd stop, bool refused);

    // The client was neither this user nor root: nothing of it is read, and
    // the connection counts as an empty one.
    bool Refused() const { return refused_; }

    // Reads the client's message: up to cap bytes of it (the rest of a longer
    // message is dropped). The byte count; 0 for an empty message, a client
    // that closed without sending, or a refused client; -1 on failure, on the
    // time running out (timeoutMs, -1 for no limit) or when the server stops.
    int Read(uint8_t* buf, size_t cap, int timeoutMs);

    // Sends one message to the client. The byte count, or -1 on failure or
    // when the client does not take it within timeoutMs.
    int Write(const uint8_t* data, size_t len, int timeoutMs);

  private:
    UniqueFd fd_;
    UniqueFd stop_;  // the server's stop signal, shared
    bool refused_;
};

enum class PipeAccept { Connected, Stopped, Timeout, Failed };

// Serves one queue's pipe, one client at a time: while a client is being
// served, one more waits in the queue and further ones are told the pipe is
// busy.
class PipeServer {
  public:
    PipeServer() = default;
    ~PipeServer();  // stops serving and removes the socket
    PipeServer(const PipeServer&) = delete;
    PipeServer& operator=(const PipeServer&) = delete;

    // Starts serving queueName's pipe in dir (settings::PipeDir() by
    // default). False, with Error() saying why, when there is no name, the
    // folder is unsafe, another server serves the pipe, or the socket cannot
    // be made. Call once.
    bool Create(const std::string& queueName);
    bool Create(const std::string& dir, const std::string& queueName);

    // The socket path, once created.
    const std::string& Path() const { return path_; }
    const std::string& Error() const { return error_; }

    // Waits for the next client (timeoutMs, -1 for no limit). Connected with
    // out set; Stopped once Stop was called (and on every later call);
    // Timeout; Failed when not serving or accepting failed.
    PipeAccept Accept(std::unique_ptr<PipeConnection>& out, int timeoutMs = -1);

    // Ends every current and later wait of Accept and of the connections'
    // reads and writes. Safe from any thread.
    void Stop();

  private:
    std::string path_;
    std::string error_;
    UniqueFd listen_;
    UniqueFd lock_;
    Wakeup stop_;
    ino_t inode_ = 0;
};

// The client side: connects to a queue's pipe and sends one message.
class PipeClient {
  public:
    // Connects to queueName's pipe in dir (settings::PipeDir() by default).
    // While the server is busy it keeps trying for up to busyWaitMs. False
    // when no server serves the pipe, or it is still busy when the wait ends.
    bool Connect(const std::string& queueName, int busyWaitMs);
    bool Connect(const std::string& dir, const std::string& queueName, int busyWaitMs);
    // Connects to the socket at path itself (a path the caller built and
    // checked, e.g. through an open folder descriptor).
    bool ConnectPath(const std::string& path, int busyWaitMs);

    // The user id of the process serving the connected socket (SO_PEERCRED);
    // -1 when not connected or unknown.
    long PeerUid() const;

    // Sends text as one message of UTF-16LE code units, no terminator. True
    // when the whole message was sent (within kPipeSendWaitMs).
    bool Send(std::u16string_view text);
    bool SendBytes(const uint8_t* data, size_t len);

    // Reads one message from the server (the acknowledgement) into buf, at
    // most cap bytes. The byte count; 0 when the server closed without
    // answering; -1 on failure or when timeoutMs passes.
    int Receive(uint8_t* buf, size_t cap, int timeoutMs);

    void Close() { fd_.Reset(); }

  private:
    UniqueFd fd_;
};

}  // namespace prn
