#include "qtcommon/window_calls.h"

#include <QMetaObject>
#include <QThread>

#include "platform/event.h"

namespace prn {

WindowCalls::WindowCalls(QObject* parent) : QObject(parent) {}

WindowCalls::~WindowCalls() {
    std::deque<Call> left;
    {
        std::lock_guard lock(mutex_);
        left.swap(queue_);
    }
    for (Call& call : left) {
        if (call.done) call.done->Set();
    }
}

bool WindowCalls::OnWindowThread() const {
    return QThread::currentThread() == thread();
}

void WindowCalls::Run(std::function<void()> fn) {
    if (OnWindowThread()) {
        fn();
        return;
    }
    auto done = std::make_shared<Event>();
    Enqueue({std::move(fn), done});
    done->Wait(-1);
}

void WindowCalls::Post(std::function<void()> fn) {
    if (OnWindowThread()) {
        fn();
        return;
    }
    Enqueue({std::move(fn), nullptr});
}

void WindowCalls::Enqueue(Call call) {
    // The wake-up is posted under the lock, so the destructor (which takes
    // it) cannot run between queuing the call and posting. By name and
    // without arguments: the wake-up carries no data of ours.
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(call));
    QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
}

std::size_t WindowCalls::Queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

void WindowCalls::Drain() {
    for (;;) {
        Call call;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return;
            call = std::move(queue_.front());
            queue_.pop_front();
        }
        call.fn();
        if (call.done) call.done->Set();
    }
}

}  // namespace prn
