#pragma once
// The network module's UDP management protocol (port 1901): discovery of
// modules by broadcast and the status query.

#include <netinet/in.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "link/timing.h"
#include "platform/event.h"
#include "platform/unique_fd.h"

namespace prn {

inline constexpr uint16_t kModulePort = 1901;
inline constexpr size_t kModuleRecordSize = 36;
inline constexpr size_t kModuleStatusMax = 40;  // status bytes used
inline constexpr size_t kModuleReplyMax = 64;   // largest status datagram
inline constexpr size_t kStatusQuerySize = 22;

using ModuleRecord = std::array<uint8_t, kModuleRecordSize>;

// Dotted form of the module's address (record bytes 8, 7, 6, 5).
std::string ModuleRecordAddress(const ModuleRecord& record);

// The 22-byte status query for a module identity (record bytes 9-14).
std::array<uint8_t, kStatusQuerySize> BuildStatusQuery(const ModuleRecord& record,
                                                       const std::string& login,
                                                       const std::string& password);

// Checksum: the sum of bytes 1 to n-1 modulo 256 (byte 0 not summed).
uint8_t ModuleChecksum(const uint8_t* bytes, size_t count);

enum class DiscoveryResult { Started = 0, Busy = 1, Failed = 2 };
enum class QueryResult { Answered = 0, Busy = 1, Failed = 2, NoAnswer = 3 };

// The client side. Held by a LinkContext; used by one operation, plus the
// receive thread of a running discovery.
class ModuleClient {
  public:
    // Talks to modules on `port` (kModulePort but in tests) with the
    // timing's reply and thread-start limits.
    explicit ModuleClient(uint16_t port = kModulePort, const LinkTiming& timing = {});
    ~ModuleClient();  // stops and joins the receive thread, closes the socket
    ModuleClient(const ModuleClient&) = delete;
    ModuleClient& operator=(const ModuleClient&) = delete;

    // The local address to bind to before use (empty: not bound).
    void SetLocalAddress(const std::string& address);

    // Starts a discovery: sends the discovery request and collects the
    // 36-byte records until 500 ms pass without a datagram.
    DiscoveryResult StartDiscovery();

    // Takes the oldest record; false when the queue is empty.
    bool NextRecord(ModuleRecord& out);

    bool Busy() const;

    // Asks the module of `record` for the printer's status. On Answered,
    // out holds up to 40 status bytes and length the datagram's length
    // minus 4 (0 for a datagram under 4 bytes).
    QueryResult QueryStatus(const ModuleRecord& record, uint8_t* out, size_t outCapacity,
                            int& length);

    // Closes the socket, joins a finished receive thread, empties the queue.
    void Shutdown();

  private:
    bool OpenSocket();
    void CloseSocket();
    void ReceiveLoop();
    void SetBusy(bool busy);
    bool TrySetBusy();
    void JoinReceiver();

    bool Destination(sockaddr_in& to) const;

    const uint16_t port_;
    const int replyMs_;
    const int threadStartMs_;
    std::string localAddress_;
    UniqueFd socket_;
    std::atomic<bool> busy_{false};
    std::atomic<bool> stop_{false};
    std::mutex queueLock_;
    std::deque<ModuleRecord> queue_;
    std::mutex sendLock_;
    std::thread receiver_;
    std::array<uint8_t, kModuleReplyMax> lastReceived_{};
    size_t lastReceivedLength_ = 0;
};

}  // namespace prn
