#pragma once
// Moving packets over an open link. Every transfer takes the caller's handle
// slot and the port kind first; for a kind other than Usb and Network it does
// nothing and returns 0, and for a slot holding 0 or -1 it returns -1.
//
// Reply delivery: with *reply null the transfer allocates exactly the received
// length (release with FreeReply) and stores it in *reply and *replySize;
// otherwise it zeroes the caller's buffer over *replySize bytes and copies the
// received bytes up to that capacity, leaving *replySize as it was. The
// result is the number of bytes received, which may exceed what was copied.
// Over TCP a peer that closed the connection gives 0.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "link/context.h"
#include "link/port.h"

namespace prn {

inline constexpr size_t kReceiveArea = 1024;

// Sends the command, yields, reads one reply; always closes the link.
int ExchangeOnce(LinkHandle* handle, PortKind kind, const uint8_t* command, int32_t length,
                 uint8_t** reply, int32_t* replySize);

// Sends the command, waits delayMs, reads one reply; never closes the link.
int Exchange(LinkHandle* handle, PortKind kind, const uint8_t* command, int32_t length,
             uint8_t** reply, int32_t* replySize, int delayMs);

// Reads one reply; never closes the link.
int ReceiveReply(LinkHandle* handle, PortKind kind, uint8_t** reply, int32_t* replySize);

// Reads one reply; always closes the link.
int ReceiveAndClose(LinkHandle* handle, PortKind kind, uint8_t** reply, int32_t* replySize);

// Sends data; the result (also in *written) is the count written, or -1.
int SendData(LinkHandle* handle, PortKind kind, const uint8_t* data, int32_t length,
             int32_t* written);

// Sends data; always closes the link.
int SendAndClose(LinkHandle* handle, PortKind kind, const uint8_t* data, int32_t length,
                 int32_t* written);

// Closes the link in the slot (which becomes 0). With moduleFlag on a
// Network kind it shuts the context's module client down instead and leaves
// the slot alone. 1 when something was closed, 0 when there was nothing.
int CloseLink(LinkContext* context, LinkHandle* handle, PortKind kind, bool moduleFlag);

// Releases a reply buffer a transfer allocated.
void FreeReply(uint8_t* reply);

// Owning helpers for callers that want no raw buffers.
// Exchange into a vector: the result as Exchange's, the bytes in `out`.
int ExchangeInto(LinkHandle* handle, PortKind kind, const std::vector<uint8_t>& command,
                 std::vector<uint8_t>& out, int delayMs);
int ReceiveInto(LinkHandle* handle, PortKind kind, std::vector<uint8_t>& out);

}  // namespace prn
