#pragma once
// Waiting on a descriptor with a time limit and a wake-up from another
// thread: the poll() loop shared by the USB stand-in and the status pipe.

#include <poll.h>

#include <chrono>

#include "platform/unique_fd.h"

namespace prn {

// A point in time timeoutMs from now; a negative timeout never passes.
class Deadline {
  public:
    explicit Deadline(int timeoutMs);
    // Milliseconds left (rounded up, at least 0), or -1 for no limit.
    int RemainingMs() const;
    bool Passed() const { return RemainingMs() == 0; }

  private:
    bool forever_;
    std::chrono::steady_clock::time_point end_;
};

// An eventfd another thread signals to wake a waiter.
class Wakeup {
  public:
    Wakeup();
    bool Valid() const { return fd_.Valid(); }
    int Fd() const { return fd_.Get(); }
    void Signal();
    // Clears the signal.
    void Drain();

  private:
    UniqueFd fd_;
};

enum class WaitResult { Ready, Timeout, Woken, Error };

// Waits until fd reports one of events, deadline passes or wakeFd (if >= 0)
// becomes readable. Ready also covers POLLHUP and POLLERR, so the following
// call meets the condition; revents (if given) gets what poll reported.
WaitResult WaitFd(int fd, short events, const Deadline& deadline, int wakeFd,
                  short* revents = nullptr);

}  // namespace prn
