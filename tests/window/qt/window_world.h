#pragma once
// The loopback world of the window's Qt tests: a temporary spooler file,
// USB device folder and pipe folder, the module protocol on this binary's
// own port, a short timing table, and one simulated printer reachable as a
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

#include "link/context.h"
#include "link/module.h"
#include "link/timing.h"
#include "sim/sim_printer.h"
#include "sim/spooler_writer.h"
#include "tests/platform/temp_dir.h"

namespace prn::test {

inline constexpr uint16_t kWindowModulePort = 19031;
inline constexpr const char* kUsbQueue = "Window Printer USB";
inline constexpr const char* kLanQueue = "Window Printer LAN";
inline constexpr const char* kPrintingQueue = "Window Printer Busy";

// This binary's printer address (the suite runs in a namespace of its own;
// other binaries keep off it).
inline constexpr const char* kWindowAddress = "127.0.0.60";

inline Timing WindowTiming() {
    Timing t;
    t.usbExchangeStepMs = 400;
    t.usbStepMs = 500;
    t.tcpReplyWindowMs = 500;
    t.tcpPollMs = 10;
    t.tcpConnectMs = 300;
    t.echoAttempts = 2;
    t.echoTimeoutMs = 50;
    t.echoSliceMs = 10;
    t.moduleReplyMs = 200;
    t.moduleLookupPauseMs = 10;
    t.blockStepMs = 5;
    t.writeReplyDelayMs = 20;
    t.headSerialWaitMs = 10;
    t.waitForPrinterFirstMs = 100;
    t.waitForPrinterRetryMs = 50;
    t.waitForPrinterTries = 11;
    t.statusPollMs = 100;
    t.statusRefusalPauseMs = 20;
    t.displayRefreshMs = 20;
    t.displayAfterPollMs = 20;
    return t;
}

class WindowWorld {
  public:
    WindowWorld()
        : address_(kWindowAddress),
          spooler_("PRNSETUP_SPOOLER", dir_.File("spooler.conf")),
          usbDir_("PRNSETUP_USB_DIR", dir_.File("usb")),
          pipeDir_("PRNSETUP_PIPE_DIR", dir_.File("pipe")),
          dataDir_("PRNSETUP_DATA_DIR", std::string(PRN_SOURCE_DIR "/data")),
          dest_("PRNSETUP_MODULE_DEST", std::string("127.255.255.255")),
          local_("PRNSETUP_MODULE_LOCAL", std::string("127.0.0.1")) {
        SetModulePort(kWindowModulePort);
        SetTiming(WindowTiming());
        std::error_code ec;
        std::filesystem::create_directories(dir_.File("usb"), ec);
        sim::SimConfig c;
        c.tcp_address = address_;
        c.usb_port = 1;
        c.usb_dir = dir_.File("usb");
        c.module_port = kWindowModulePort;
        c.restart_ms = 200;
        c.piece_gap_ms = 5;
        printer_ = std::make_unique<sim::SimPrinter>(c);
        if (!printer_->Start(&error_)) return;
        sim::SpoolerQueue usb{kUsbQueue, 1, std::nullopt, {}};
        sim::SpoolerQueue lan{kLanQueue, std::nullopt, address_, {}};
        sim::SpoolerQueue busy{kPrintingQueue, 1, std::nullopt, {"printing"}};
        ok_ = sim::WriteSpoolerFile(dir_.File("spooler.conf"), {usb, lan, busy}, &error_);
        services_ = DefaultLinkServices(UsbShare::Shared);
        // The kernel answers echo on all of 127/8 where it may; the probe
        // itself is the link's business.
        services_.echo = [](const std::string&) { return true; };
    }
    ~WindowWorld() {
        printer_.reset();
        ResetTiming();
        SetModulePort(kModulePort);
    }

    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    sim::SimPrinter& Printer() { return *printer_; }
    const LinkServices& Services() const { return services_; }
    std::string PipeDir() const { return dir_.File("pipe"); }

  private:
    TempDir dir_;
    std::string address_;
    ScopedEnv spooler_, usbDir_, pipeDir_, dataDir_, dest_, local_;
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
