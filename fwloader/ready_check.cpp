/*
 * Reads the printer's status block and compares its main and error status fields with the ready
 * values. A failed or refused exchange is retried after a pause, while a reply that is not ready
 * uses up an attempt without sleeping.
 */
#include "fwloader/ready_check.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "link/packets.h"
#include "link/reply.h"

namespace prn {

bool ReplyShowsReady(const uint8_t* reply, size_t length) {
    if (reply == nullptr || length < kStatusReplyMin) return false;
    // The status data starts after the reply's block header, so both offsets count from there.
    const uint8_t* data = reply + reply::kBlockData;
    return std::equal(kReadyMainStatus.begin(), kReadyMainStatus.end(), data + kMainStatusOffset) &&
           std::equal(kReadyErrorStatus.begin(), kReadyErrorStatus.end(),
                      data + kErrorStatusOffset);
}

bool CheckPrinterReady(LinkConnection& link, const ReadyCheckTiming& timing) {
    const std::vector<uint8_t> packet = BuildPacket(cmd::ReadStatusBlock, kReadyStatusBlock);
    if (packet.empty()) return false;
    for (int attempt = 0; attempt < timing.attempts; ++attempt) {
        const auto [received, reply] = link.Exchange(packet, timing.delayMs);
        // Only the bytes actually received are looked at, so a short read fails the length check
        // in ReplyShowsReady.
        const size_t kept = std::min(reply.size(), received > 0 ? size_t(received) : size_t(0));
        if (received < 0 || RefusalReply(reply.data(), kept)) {
            // A busy or unreachable printer gets a moment before the next try.
            std::this_thread::sleep_for(std::chrono::milliseconds(timing.retryMs));
            continue;
        }
        if (ReplyShowsReady(reply.data(), kept)) return true;
    }
    return false;
}

}  // namespace prn
