// Calls from workers onto the window thread: they run there, in order, the
// waiting form returns only after its call ran, and a worker is never left
// waiting on a window that is gone.

#include "qtcommon/window_calls.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace prn {
namespace {

QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "test_qtcommon";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// Serves the window thread's events until `done` holds (bounded, so a
// broken hand-over fails instead of hanging).
template <typename Pred>
bool ServeUntil(Pred done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(WindowCalls, RunFromAWorkerRunsOnTheWindowThreadAndWaitsForIt) {
    App();
    WindowCalls calls;
    const auto windowThread = std::this_thread::get_id();
    std::thread::id ranOn;
    int value = 0;
    std::atomic<bool> returned{false};
    std::thread worker([&] {
        calls.Run([&] {
            ranOn = std::this_thread::get_id();
            value = 42;
        });
        EXPECT_EQ(value, 42);  // written by the call before Run returned
        returned = true;
    });
    ASSERT_TRUE(ServeUntil([&] { return returned.load(); }));
    worker.join();
    EXPECT_EQ(ranOn, windowThread);
}

TEST(WindowCalls, PostedCallsRunLaterInTheirOrder) {
    App();
    WindowCalls calls;
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i) calls.Post([&order, i] { order.push_back(i); });
    });
    worker.join();
    EXPECT_TRUE(order.empty());  // nothing runs until the window thread serves events
    ASSERT_TRUE(ServeUntil([&] { return order.size() == 5; }));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(WindowCalls, OnTheWindowThreadBothFormsRunAtOnce) {
    App();
    WindowCalls calls;
    EXPECT_TRUE(calls.OnWindowThread());
    int runs = 0;
    calls.Run([&] { ++runs; });
    calls.Post([&] { ++runs; });
    EXPECT_EQ(runs, 2);
}

TEST(WindowCalls, DestroyingTheCallsReleasesAWaitingWorkerWithoutRunningItsCall) {
    App();
    auto calls = std::make_unique<WindowCalls>();
    WindowCalls* raw = calls.get();
    std::atomic<bool> returned{false};
    bool ran = false;
    std::thread worker([&] {
        raw->Run([&] { ran = true; });
        returned = true;
    });
    // Let the worker queue its call without serving it.
    while (raw->Queued() == 0) std::this_thread::yield();
    calls.reset();
    worker.join();  // would hang if the waiter were not released
    EXPECT_TRUE(returned);
    EXPECT_FALSE(ran);
    // The wake-up posted for the dropped call must find nothing to do.
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace prn
