/*
 * Holds one process-wide Timing behind a mutex; readers get a copy, and ResetTiming restores the
 * defaults.
 */
#include "link/timing.h"

#include <mutex>

namespace prn {
namespace {
std::mutex g_mutex;
Timing g_timing;
}  // namespace

Timing CurrentTiming() {
    std::lock_guard lock(g_mutex);
    return g_timing;
}

void SetTiming(const Timing& timing) {
    std::lock_guard lock(g_mutex);
    g_timing = timing;
}

void ResetTiming() {
    SetTiming(Timing{});
}

}  // namespace prn
