/*
 * Wraps the handle-based transfer functions for one LinkConnection. Each transfer passes the
 * connection's handle and port kind, and each reply buffer the transfer allocates is copied into a
 * LinkReply and passed to FreeReply, so callers only ever hold vectors.
 */
#include "link/connection.h"

#include "link/open_link.h"
#include "link/transfers.h"

namespace prn {
namespace {

// Spans are narrowed to the int32_t length that the transfer functions take.
int32_t Length(std::span<const uint8_t> bytes) {
    return static_cast<int32_t>(bytes.size());
}

// Moves a reply the transfer allocated into a vector and frees it.
LinkReply Take(int result, uint8_t* raw, int32_t size) {
    LinkReply reply;
    reply.result = result;
    // A null buffer leaves bytes empty whatever size says, and result keeps the transfer's code
    // either way.
    if (raw != nullptr) reply.bytes.assign(raw, raw + size);
    FreeReply(raw);
    return reply;
}

}  // namespace

int LinkConnection::Open(const std::string& queue, OpenMode mode) {
    // Closing first lets one object be reopened without leaving its previous link open.
    Close();
    return OpenLink(context_, queue, &handle_, &kind_, mode);
}

LinkReply LinkConnection::ExchangeOnce(std::span<const uint8_t> command) {
    uint8_t* raw = nullptr;
    int32_t size = 0;
    const int r = prn::ExchangeOnce(&handle_, kind_, command.data(), Length(command), &raw, &size);
    return Take(r, raw, size);
}

LinkReply LinkConnection::Exchange(std::span<const uint8_t> command, int delayMs) {
    uint8_t* raw = nullptr;
    int32_t size = 0;
    const int r =
        prn::Exchange(&handle_, kind_, command.data(), Length(command), &raw, &size, delayMs);
    return Take(r, raw, size);
}

LinkReply LinkConnection::Receive() {
    uint8_t* raw = nullptr;
    int32_t size = 0;
    const int r = ReceiveReply(&handle_, kind_, &raw, &size);
    return Take(r, raw, size);
}

int LinkConnection::Send(std::span<const uint8_t> data) {
    int32_t written = 0;
    return SendData(&handle_, kind_, data.data(), Length(data), &written);
}

int LinkConnection::SendAndClose(std::span<const uint8_t> data) {
    int32_t written = 0;
    return prn::SendAndClose(&handle_, kind_, data.data(), Length(data), &written);
}

void LinkConnection::Close() {
    CloseLink(&context_, &handle_, kind_, false);
}

}  // namespace prn
