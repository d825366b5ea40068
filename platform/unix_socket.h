#pragma once
// Unix SOCK_SEQPACKET helpers shared by the USB stand-in and the status pipe.

#include <sys/un.h>

#include <string>

#include "platform/unique_fd.h"

namespace prn {

// The longest path a socket address holds (without its terminating zero).
inline constexpr size_t kSocketPathMax = sizeof(sockaddr_un{}.sun_path) - 1;

// Connects a non-blocking SOCK_SEQPACKET socket to path. While the
// listener's accept queue is full (it is busy with earlier clients) it tries
// again for up to waitMs. Invalid on failure: no such socket, nobody
// listening, no permission, still busy when the wait ends.
UniqueFd ConnectSeqPacket(const std::string& path, int waitMs);

}  // namespace prn
