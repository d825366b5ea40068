#pragma once
// A manual-reset event: once set it stays set, releasing every waiter, until
// Reset.

#include <condition_variable>
#include <mutex>

namespace prn {

class Event {
  public:
    explicit Event(bool initiallySet = false);
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void Reset();
    bool IsSet() const;
    // Waits until the event is set or timeoutMs passes (-1: no limit).
    // True when the event is set, false when the time ran out.
    bool Wait(int timeoutMs);

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool set_;
};

}  // namespace prn
