#include "platform/event.h"

#include <chrono>

namespace prn {

Event::Event(bool initiallySet) : set_(initiallySet) {}

void Event::Set() {
    // Notify while holding the lock: a waiter that wakes may destroy the
    // event at once (an event on its stack), which must not happen while
    // this call still touches it.
    std::lock_guard lock(mutex_);
    set_ = true;
    changed_.notify_all();
}

void Event::Reset() {
    std::lock_guard lock(mutex_);
    set_ = false;
}

bool Event::IsSet() const {
    std::lock_guard lock(mutex_);
    return set_;
}

bool Event::Wait(int timeoutMs) {
    std::unique_lock lock(mutex_);
    if (timeoutMs < 0) {
        changed_.wait(lock, [this] { return set_; });
        return true;
    }
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return set_; });
}

}  // namespace prn
