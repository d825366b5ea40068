#pragma once
// Owns the worker threads of the window so that none outlives the state it
// works on: every thread started here is joined before the runner goes.

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>

namespace prn {

class WorkerRunner {
  public:
    WorkerRunner() = default;
    ~WorkerRunner();
    WorkerRunner(const WorkerRunner&) = delete;
    WorkerRunner& operator=(const WorkerRunner&) = delete;

    // Starts body on a thread of its own. False (nothing started) once Stop
    // has been called.
    bool Start(std::function<void()> body);
    // Refuses further starts.
    void Stop();
    // Threads started and not yet ended.
    size_t Running() const;
    // Joins the threads that have ended; never blocks on a running one (the
    // window calls it from a timer while it keeps serving the workers).
    void JoinFinished();
    // Joins every thread, including any started by a thread being joined.
    void JoinAll();

  private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    mutable std::mutex mutex_;
    std::list<Worker> workers_;
    bool stopped_ = false;
};

}  // namespace prn
