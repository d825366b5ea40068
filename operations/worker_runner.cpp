/*
 * Start records each thread with a done flag that the thread sets after its body returns. Running
 * and JoinFinished read those flags, and JoinAll joins every thread. The destructor refuses new
 * starts before joining.
 */
#include "operations/worker_runner.h"

namespace prn {

WorkerRunner::~WorkerRunner() {
    Stop();
    JoinAll();
}

bool WorkerRunner::Start(std::function<void()> body) {
    std::lock_guard lock(mutex_);
    if (stopped_) return false;
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([body = std::move(body), done] {
        body();
        done->store(true);
    });
    workers_.push_back({std::move(thread), std::move(done)});
    return true;
}

void WorkerRunner::Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
}

size_t WorkerRunner::Running() const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& w : workers_)
        if (!w.done->load()) ++n;
    return n;
}

void WorkerRunner::JoinFinished() {
    std::list<Worker> finished;
    {
        std::lock_guard lock(mutex_);
        for (auto it = workers_.begin(); it != workers_.end();) {
            auto next = std::next(it);
            // splice moves the node, thread included, into finished; next is taken first because
            // this node leaves workers_.
            if (it->done->load()) finished.splice(finished.end(), workers_, it);
            it = next;
        }
    }
    for (auto& w : finished) w.thread.join();
}

void WorkerRunner::JoinAll() {
    for (;;) {
        std::list<Worker> all;
        {
            std::lock_guard lock(mutex_);
            if (workers_.empty()) return;
            // Joins run outside the lock, so a thread being joined can still use the runner
            // without deadlock; the loop then joins any thread it started meanwhile.
            all.swap(workers_);
        }
        for (auto& w : all) w.thread.join();
    }
}

}  // namespace prn
