#pragma once
// One open printer link, owned by one object: opened from the services and a
// queue name, transfers that hand back byte vectors, closed exactly once
// (by a transfer that closes, by Close, or when the object goes).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "link/context.h"
#include "link/port.h"

namespace prn {

struct LinkReply {
    int result = -1;  // as the classic transfer's: bytes received, 0 or -1
    std::vector<uint8_t> bytes;
};

class LinkConnection {
  public:
    explicit LinkConnection(const LinkServices& services) : context_(services) {}
    ~LinkConnection() { Close(); }
    LinkConnection(const LinkConnection&) = delete;
    LinkConnection& operator=(const LinkConnection&) = delete;

    // OpenLink on the queue (see link/open_link.h): 1 on success, else 0.
    int Open(const std::string& queue, OpenMode mode = OpenMode::Connect);
    // Open with a connection a transfer can use (not only an echo answer).
    bool OpenConnected(const std::string& queue) {
        return Open(queue, OpenMode::Connect) == 1 && Connected();
    }
    // Whether the slot holds a USB device or a socket.
    bool Connected() const { return handle_ != kNoLink && handle_ != kNoConnection; }
    PortKind Kind() const { return kind_; }
    LinkContext& Context() { return context_; }

    // The transfers of link/transfers.h on this link.
    LinkReply ExchangeOnce(std::span<const uint8_t> command);  // closes the link
    LinkReply Exchange(std::span<const uint8_t> command, int delayMs);
    LinkReply Receive();
    int Send(std::span<const uint8_t> data);          // count written or -1
    int SendAndClose(std::span<const uint8_t> data);  // closes the link

    // Closes what is open; safe to call again.
    void Close();

  private:
    LinkContext context_;
    LinkHandle handle_ = kNoLink;
    PortKind kind_ = PortKind::None;
};

}  // namespace prn
