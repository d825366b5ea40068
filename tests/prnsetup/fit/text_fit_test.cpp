// Every text of both windows is whole: PrnSetup's main window in both modes
// and every category, its password dialogs, and FwLoader's window. ctest
// runs this binary at scale factor 1 and again at 1.5.

#include "tests/support/text_fit.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

#include "fwloader/dialog/fwloader_dlg.h"
#include "link/context.h"
#include "operations/control_ids.h"
#include "prnsetup/dialog/edit_list_ctrl.h"
#include "prnsetup/dialog/password_dlgs.h"
#include "prnsetup/dialog/prnsetup_dlg.h"
#include "qtcommon/layout_fonts.h"
#include "sim/sim_printer.h"
#include "window_world.h"

namespace prn {

// A QtTest object whose private slots run in declaration order: initTestCase once, then
// prnSetupInBothModes, passwordDialogs and fwLoader, then cleanupTestCase; every slot reads the
// one shared world_.
class TextFitTest : public QObject {
    Q_OBJECT

  private:
    // Built in initTestCase and reset in cleanupTestCase, so it is null outside that span and
    // every dialog in between uses the same services.
    std::unique_ptr<test::WindowWorld> world_;

    // Polls with QTest::qWaitFor, which handles events between checks, for up to 10000 ms and
    // returns false on timeout; one running worker still counts as idle, two while CharsRunning is
    // set, so with CharsRunning set three running workers keep it waiting.
    static bool Idle(CPrnSetupDlg& dlg) {
        return QTest::qWaitFor(
            [&] {
                return !dlg.State().ReadBusy.load() &&
                       dlg.State().Workers.Running() <=
                           1 + (dlg.State().CharsRunning.load() ? 1 : 0);
            },
            10000);
    }
    // Selects every category in turn; each fill must fit the list.
    static QStringList VisitCategories(CPrnSetupDlg& dlg) {
        QStringList faults;
        QTreeWidget* tree = dlg.CategoryTree();
        CEditAbleListCtrl* list = dlg.ParamList();
        // QTreeWidgetItemIterator walks every item of the tree, children included, so nested
        // categories are selected too.
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            // The user had scrolled right: a new fill starts at the left.
            list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->maximum());
            tree->setCurrentItem(*it);
            // A read that does not finish is recorded, not fatal, so the remaining categories are
            // still checked.
            if (!Idle(dlg)) faults << QStringLiteral("no end of the read of ") + (*it)->text(0);
            // Lets pending layout and scroll updates land before the scroll bar is read.
            QCoreApplication::processEvents();
            // A maximum of 0 means the columns fit the viewport width with no horizontal
            // scrolling.
            if (list->horizontalScrollBar()->maximum() != 0)
                faults << QStringLiteral("horizontal scroll in ") + (*it)->text(0);
            if (list->horizontalScrollBar()->value() != 0)
                faults << QStringLiteral("not scrolled back in ") + (*it)->text(0);
            // Each category appends its own clipped texts, so one run reports every offender at
            // once.
            faults << test::ClippedTexts(&dlg);
        }
        return faults;
    }

  private Q_SLOTS:
    // Stops the whole run when the world failed to start, printing its error text.
    void initTestCase() {
        world_ = std::make_unique<test::WindowWorld>();
        QVERIFY2(world_->Ok(), world_->Error().c_str());
        // The faces the layouts were drawn for are the ones in use.
        QCOMPARE(DialogFaceFamily(), QStringLiteral("Tahoma"));
        QCOMPARE(DefaultFaceFamily(), QStringLiteral("Liberation Sans"));
    }
    void cleanupTestCase() { world_.reset(); }

    // Checks the window first in the mode it opens in, then again after switching to server mode,
    // visiting every category each time.
    void prnSetupInBothModes() {
        // Declared before dlg, so it is destroyed after it, since locals go in reverse order.
        test::ModalDriver driver;
        CPrnSetupDlg dlg(test::kUsbQueue, world_->Services());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Waits for the first read before Idle, since Idle alone could report an idle window that
        // has not started reading.
        QVERIFY(QTest::qWaitFor([&] { return dlg.State().FirstReadDone.load(); }, 10000));
        QVERIFY(Idle(dlg));
        // The status texts are in place: the longest ones the window shows.
        QVERIFY(QTest::qWaitFor(
            [&] {
                return !static_cast<QLineEdit*>(dlg.Control(ctl::MainStatus))->text().isEmpty();
            },
            5000));
        QStringList faults = VisitCategories(dlg);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));

        // Any modal that is not the verify dialog is left alone by returning false; clipped texts
        // here only warn and are kept in the "clipped" property, since the lambda returns bool and
        // QVERIFY would return from it.
        driver.onModal = [](QWidget* modal) {
            auto* verify = qobject_cast<CDlgPasswordVerify*>(modal);
            if (verify == nullptr) return false;
            const QStringList inDialog = test::ClippedTexts(verify);
            if (!inDialog.isEmpty()) qWarning("%s", qPrintable(inDialog.join(QLatin1Char('\n'))));
            verify->setProperty("clipped", inDialog.size());
            // Types the simulated printer's default service password and presses ok after the
            // handler has returned.
            verify->PasswordEdit()->setText(QString::fromUtf8(sim::kDefaultServicePassword));
            test::ClickLater(verify->findChild<QPushButton*>(QStringLiteral("ok")));
            return true;
        };
        // onModal is set before this click so it is in place for any modal the switch opens.
        static_cast<QRadioButton*>(dlg.Control(ctl::ServerMode))->click();
        QVERIFY(QTest::qWaitFor([&] { return dlg.State().ServerMode(); }, 10000));
        QVERIFY(Idle(dlg));
        faults = VisitCategories(dlg);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        dlg.ParamList()->setFocus();
    }

    // Both dialogs are only shown, never run modally, and are checked right away without waiting
    // for exposure.
    void passwordDialogs() {
        CDlgPasswordVerify verify(world_->Services(), test::kUsbQueue);
        verify.show();
        QStringList faults = test::ClippedTexts(&verify);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        CChangePasswordDlg change(world_->Services(), test::kUsbQueue);
        change.show();
        faults = test::ClippedTexts(&change);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    void fwLoader() {
        CFwLoaderDlg dlg(test::kUsbQueue, world_->Services());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QStringList faults = test::ClippedTexts(&dlg);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

}  // namespace prn

// QTEST_MAIN supplies main, creates the QApplication and runs the slots.
QTEST_MAIN(prn::TextFitTest)
#include "text_fit_test.moc"
