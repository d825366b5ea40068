/*
 * Runs printer work on a worker thread while the window thread polls a done flag, serving
 * non-input events between looks.
 */
#include "qtcommon/busy_wait.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <atomic>
#include <chrono>
#include <thread>

namespace prn {

void ServeUntil(const std::function<bool()>& ready) {
    while (!ready()) {
        // User input stays queued, so the user cannot act on the window until the wait ends.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QCoreApplication::sendPostedEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(kServeSliceMs));
    }
}

void RunWhileBusy(const std::function<void()>& work) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done.store(true);
    });
    ServeUntil([&] { return done.load(); });
    // done is set as work's last step, so join only waits for the thread's exit.
    worker.join();
    // The busy cursor is restored only after the worker has been joined.
    QGuiApplication::restoreOverrideCursor();
}

}  // namespace prn
