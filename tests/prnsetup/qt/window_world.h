#pragma once
// The loopback world of the window's Qt tests: a temporary spooler file,
// USB device folder and pipe folder, the module protocol on this binary's
// own port, short waits, and one simulated printer reachable as a
// USB queue and as a network queue. Message boxes are answered as they
// come up, and what they said is kept.

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <memory>
#include <string>

#include "tests/support/loopback_world.h"

namespace prn::test {

inline constexpr uint16_t kWindowModulePort = 19031;
inline constexpr const char* kUsbQueue = "Window Printer USB";
inline constexpr const char* kLanQueue = "Window Printer LAN";
inline constexpr const char* kPrintingQueue = "Window Printer Busy";

// This binary's printer address (the suite runs in a namespace of its own;
// other binaries keep off it).
inline constexpr const char* kWindowAddress = "127.0.0.60";

inline WorldOptions WindowWorldOptions() {
    WorldOptions o;
    o.modulePort = kWindowModulePort;
    o.timing.ops.blockStepMs = 5;
    return o;
}

class WindowWorld {
  public:
    WindowWorld() : world_(WindowWorldOptions()), address_(kWindowAddress) {
        if (!world_.Ok()) {
            error_ = "no temporary folder";
            return;
        }
        sim::SimConfig c = world_.PrinterConfig(address_, 1);
        c.module = true;
        printer_ = LoopbackWorld::StartPrinter(c, &error_);
        if (!printer_) return;
        sim::SpoolerQueue usb{kUsbQueue, 1, std::nullopt, {}};
        sim::SpoolerQueue lan{kLanQueue, std::nullopt, address_, {}};
        sim::SpoolerQueue busy{kPrintingQueue, 1, std::nullopt, {"printing"}};
        ok_ = world_.DescribeQueues({usb, lan, busy}, &error_);
        services_ = world_.Services();
        // The kernel answers echo on all of 127/8 where it may; the probe
        // itself is the link's business.
        services_.echo = [](const std::string&) { return true; };
    }
    ~WindowWorld() { printer_.reset(); }

    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    sim::SimPrinter& Printer() { return *printer_; }
    const LinkServices& Services() const { return services_; }
    const OperationTiming& Waits() const { return world_.Timing().ops; }
    std::string PipeDir() const { return world_.PipeDir(); }

  private:
    LoopbackWorld world_;
    std::string address_;
    std::unique_ptr<sim::SimPrinter> printer_;
    LinkServices services_;
    std::string error_;
    bool ok_ = false;
};

// Clicks a button from the event loop, after the caller has returned: a
// click that opens a modal box must not run inside the caller's handler.
inline void ClickLater(QAbstractButton* button, int delayMs = 0) {
    QPointer<QAbstractButton> target(button);
    QTimer::singleShot(delayMs, [target] {
        if (target) target->click();
    });
}

// Calls `onModal` once for every modal widget other than the main window
// that comes up (a message box or a dialog); message boxes it does not
// handle are answered with OK, and their texts are kept.
class ModalDriver : public QObject {
  public:
    ModalDriver() {
        connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start(10);
    }

    std::function<bool(QWidget*)> onModal;  // true: handled
    QStringList messages;

  private:
    void Poll() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        for (const QPointer<QWidget>& seen : seen_)
            if (seen == modal) return;
        seen_.append(QPointer<QWidget>(modal));
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            messages << box->text();
            if (!(onModal && onModal(box))) {
                QAbstractButton* ok = box->button(QMessageBox::Ok);
                ClickLater(ok != nullptr ? ok : box->defaultButton());
            }
        } else if (onModal) {
            onModal(modal);
        }
    }

    QTimer timer_;
    QList<QPointer<QWidget>> seen_;
};

}  // namespace prn::test
