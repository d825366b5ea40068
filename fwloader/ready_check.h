#pragma once
// Whether the printer on an open link is in its "ready print" state, the
// only state in which it takes Normal-mode firmware.

#include <array>
#include <cstddef>
#include <cstdint>

#include "link/connection.h"

namespace prn {

// The status block that tells the printer's state.
inline constexpr int32_t kReadyStatusBlock = 0x5000;
// Status data bytes 12..15 (main status) and 20..23 (error status) of a
// printer ready to print: "ready print" and no error.
inline constexpr size_t kMainStatusOffset = 12;
inline constexpr size_t kErrorStatusOffset = 20;
inline constexpr std::array<uint8_t, 4> kReadyMainStatus{0x4D, 0x00, 0x02, 0x01};
inline constexpr std::array<uint8_t, 4> kReadyErrorStatus{0x45, 0x00, 0x00, 0x00};
// A reply must hold the whole block: 8 header bytes and 32 data bytes.
inline constexpr size_t kStatusReplyMin = 40;

// Whether a status block reply shows the ready values.
bool ReplyShowsReady(const uint8_t* reply, size_t length);

// The waits of the check; the defaults are the documented values.
struct ReadyCheckTiming {
    int attempts = 5;
    int delayMs = 100;   // between sending the status request and reading its reply
    int retryMs = 1000;  // after a failed exchange or a refusal
};

// Reads the status block up to `attempts` times (an Exchange with delayMs;
// after a failed exchange or a refusal it sleeps retryMs first). True at the
// first reply showing the ready values. The link stays open either way.
bool CheckPrinterReady(LinkConnection& link, const ReadyCheckTiming& timing);

}  // namespace prn
