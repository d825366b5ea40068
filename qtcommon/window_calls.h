#pragma once
// Calls from worker threads onto the window thread. The calls and their data
// travel through a queue of our own under a std::mutex, and Qt carries only
// a wake-up without data. Every hand-over is then visible to
// ThreadSanitizer, which cannot see Qt's own synchronisation (futexes inside
// the uninstrumented Qt libraries) and would report the hand-over of a
// captured call as a race.

#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace prn {

class Event;

class WindowCalls : public QObject {
    Q_OBJECT

  public:
    // The window thread is the thread that creates the object.
    explicit WindowCalls(QObject* parent = nullptr);
    // Releases the workers waiting on calls that never ran.
    ~WindowCalls() override;

    bool OnWindowThread() const;

    // Runs `fn` on the window thread and returns once it has run, or once it
    // never will (this object destroyed first). On the window thread it runs
    // at once.
    void Run(std::function<void()> fn);

    // Queues `fn` for the window thread and returns at once. On the window
    // thread it runs at once.
    void Post(std::function<void()> fn);

    // Runs every queued call; the wake-up posted with each call lands here.
    Q_INVOKABLE void Drain();

    // Calls queued and not yet run.
    std::size_t Queued() const;

  private:
    struct Call {
        std::function<void()> fn;
        std::shared_ptr<Event> done;  // null for posted calls
    };
    void Enqueue(Call call);

    mutable std::mutex mutex_;
    std::deque<Call> queue_;
};

}  // namespace prn
