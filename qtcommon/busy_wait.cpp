#include "qtcommon/busy_wait.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <atomic>
#include <chrono>
#include <thread>

namespace prn {
namespace {

// How often the waiting window thread looks again.
constexpr auto kServeSlice = std::chrono::milliseconds(5);

}  // namespace

void RunWhileBusy(const std::function<void()>& work) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done.store(true);
    });
    while (!done.load()) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QCoreApplication::sendPostedEvents();
        std::this_thread::sleep_for(kServeSlice);
    }
    worker.join();
    QGuiApplication::restoreOverrideCursor();
}

}  // namespace prn
