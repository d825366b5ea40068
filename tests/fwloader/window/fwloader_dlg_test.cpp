// The updater window under Qt Test on the offscreen platform: texts and
// title, the file checks, swallowed keys, the browse box, and whole updates
// of a simulated printer started from the window.

#include "fwloader/dialog/fwloader_dlg.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

#include "fwloader/dialog/assets.h"
#include "fwloader/texts.h"
#include "fwloader/update_thread.h"
#include "platform/queue_check.h"
#include "printer_setup.h"
#include "tests/support/qt_test_main.h"
#include "tests/support/temp_dir.h"

namespace prn {
namespace {

// Turns the UTF-8 text constants into QString so they can be compared with widget texts.
QString Q(const char* text) {
    return QString::fromUtf8(text);
}

// Answers every message box the moment it is up, noting its title and text;
// `whileShown` runs first, so a test can look at the window behind the box.
class MessageCatcher : public QObject {
  public:
    // One message box as it looked when it was answered; the icon lets a test tell an error box
    // from others.
    struct Seen {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };

    // The 5 ms timer also fires inside the nested event loop that a modal QMessageBox runs, so a
    // box opened from within a click is answered before that click returns.
    MessageCatcher() {
        connect(&timer_, &QTimer::timeout, this, [this] { Poll(); });
        timer_.start(5);
    }

    // Runs while the box is still open, before Ok is pressed; when it is left empty, boxes are
    // only recorded.
    std::function<void()> whileShown;
    QList<Seen> seen;

  private:
    // Does nothing while no modal widget is active or the active one is not a QMessageBox, such as
    // the file dialog.
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || busy_) return;
        // Stays set until the box is answered, so a timer tick that arrives while whileShown or
        // the click spins the event loop cannot record the same box twice.
        busy_ = true;
        seen.append({box->windowTitle(), box->text(), box->icon()});
        if (whileShown) whileShown();
        // Pressing Ok ends the box's exec, so the code that opened it carries on.
        box->button(QMessageBox::Ok)->click();
        busy_ = false;
    }

    QTimer timer_;
    bool busy_ = false;
};

// The dialog's controls, found by name.
struct Controls {
    // Each pointer is null if the dialog has no child of that object name and type, so a renamed
    // widget fails the test at its first use.
    explicit Controls(CFwLoaderDlg& dlg)
        : path(dlg.findChild<QLineEdit*>("path")),
          browse(dlg.findChild<QToolButton*>("browse")),
          normal(dlg.findChild<QRadioButton*>("normalMode")),
          root(dlg.findChild<QRadioButton*>("rootMode")),
          update(dlg.findChild<QPushButton*>("update")),
          exit(dlg.findChild<QPushButton*>("exit")),
          help(dlg.findChild<QPlainTextEdit*>("help")),
          progress(dlg.findChild<QProgressBar*>("progress")),
          percent(dlg.findChild<QLabel*>("percent")) {}

    // The window at rest: every input is usable, the help is shown, and the progress bar and
    // percentage are hidden.
    bool Idle() const {
        return update->isEnabled() && exit->isEnabled() && path->isEnabled() && help->isVisible() &&
               !progress->isVisible() && !percent->isVisible();
    }
    // The window during an update or while its message is up; the progress widgets are left out so
    // the same check serves both the refused-path message and a running update, where the update
    // test checks them separately.
    bool Busy() const {
        return !update->isEnabled() && !exit->isEnabled() && !path->isEnabled() &&
               !help->isVisible();
    }

    QLineEdit* path;
    QToolButton* browse;
    QRadioButton* normal;
    QRadioButton* root;
    QPushButton* update;
    QPushButton* exit;
    QPlainTextEdit* help;
    QProgressBar* progress;
    QLabel* percent;
};

}  // namespace

// Each slot builds its own dialog; the spooler setting made in initTestCase holds for all of them.
class FwLoaderDlgTest : public QObject {
    Q_OBJECT

    // No spooler description unless a test makes one: a window opened on a
    // made-up queue then has no spooler to check its name against.
    std::unique_ptr<test::ScopedEnv> noSpooler_;

  private slots:
    // Points the spooler description at a path that does not exist, for the whole run until
    // cleanupTestCase releases it.
    void initTestCase() {
        noSpooler_ = std::make_unique<test::ScopedEnv>(
            "PRNSETUP_SPOOLER", std::string("/nonexistent/prn-fwloader-test/spooler.conf"));
    }
    void cleanupTestCase() { noSpooler_.reset(); }

    // A name the spooler does not list is said as the window opens.
    void unknownQueueIsToldAtOnce() {
        test::FwPrinterSetup setup;
        QVERIFY2(setup.Ok(), setup.Error().c_str());
        // The first pass checks the listed LAN queue, the second a name that no spooler lists.
        for (const char* queue : {test::kLanQueue, "No Such Printer"}) {
            const bool unknown = std::string(queue) != test::kLanQueue;
            MessageCatcher catcher;
            CFwLoaderDlg dlg(queue, test::ShortFwLoaderServices(), nullptr,
                             test::ShortTiming().ready);
            dlg.show();
            if (unknown) {
                // QTRY_COMPARE keeps polling, so the box may come up after show() has returned.
                QTRY_COMPARE(catcher.seen.size(), 1);
                QCOMPARE(catcher.seen[0].title, QStringLiteral("Error"));
                QCOMPARE(catcher.seen[0].text, QString::fromStdString(UnknownQueueMessage(queue)));
                QCOMPARE(catcher.seen[0].icon, QMessageBox::Critical);
            } else {
                // Gives any box time to appear before asserting that none did.
                QTest::qWait(100);
                QCOMPARE(catcher.seen.size(), 0);
            }
            // The window stays open behind the unknown-queue message.
            QVERIFY(dlg.isVisible());
        }
    }

    void titleFollowsTheQueue_data() {
        QTest::addColumn<QString>("queue");
        QTest::addColumn<QString>("title");
        // The title is the queue name followed by "_FW Update"; an empty name leaves only "FW
        // Update", with no leading underscore.
        QTest::newRow("named") << "Card Printer LAN"
                               << "Card Printer LAN_FW Update";
        QTest::newRow("empty") << ""
                               << "FW Update";
    }
    void titleFollowsTheQueue() {
        QFETCH(QString, queue);
        QFETCH(QString, title);
        CFwLoaderDlg dlg(queue.toStdString(), test::ShortFwLoaderServices(), nullptr,
                         test::ShortTiming().ready);
        QCOMPARE(dlg.windowTitle(), title);
    }

    void startsIdleWithItsTexts() {
        CFwLoaderDlg dlg("Q", test::ShortFwLoaderServices(), nullptr, test::ShortTiming().ready);
        dlg.show();
        Controls c(dlg);
        QVERIFY(c.Idle());
        QVERIFY(c.normal->isChecked());
        QVERIFY(!c.root->isChecked());
        QCOMPARE(c.update->text(), Q(fwtext::kUpdateButton));
        QCOMPARE(c.exit->text(), Q(fwtext::kExitButton));
        // The edit gives its text back with LF line ends, so CRLF pairs in the constant are turned
        // into LF before the comparison.
        QCOMPARE(c.help->toPlainText(), Q(fwtext::kHelp).replace("\r\n", "\n"));
        // Shown but disabled, so the help can be read but not edited or focused.
        QVERIFY(!c.help->isEnabled());
        QStringList labels;
        // The static texts sit in plain labels, so they are searched for among all label texts
        // rather than by name.
        for (QLabel* l : dlg.findChildren<QLabel*>()) labels << l->text();
        QVERIFY(labels.contains(Q(fwtext::kPathLabel)));
        QVERIFY(labels.contains(Q(fwtext::kNormalMode)));
        QVERIFY(labels.contains(Q(fwtext::kRootMode)));
        QVERIFY(!dlg.windowIcon().isNull());
        // The background image has a fixed size of 400 by 300 pixels.
        QCOMPARE(FwLoaderBackground().size(), QSize(400, 300));
        // Everything lies inside the fixed-size dialog.
        for (QWidget* w : dlg.findChildren<QWidget*>())
            if (w->parent() == &dlg)
                QVERIFY2(dlg.rect().contains(w->geometry()), qPrintable(w->objectName()));
    }

    void emptyPathIsRefusedAndTheWindowReturnsToIdle() {
        CFwLoaderDlg dlg("Q", test::ShortFwLoaderServices(), nullptr, test::ShortTiming().ready);
        dlg.show();
        Controls c(dlg);
        MessageCatcher catcher;
        bool busyBehindBox = false;
        // Records the window's state at the moment the message is up.
        catcher.whileShown = [&] { busyBehindBox = c.Busy(); };
        // The click returns only after the message box has been answered, so the count can be
        // checked without waiting.
        QTest::mouseClick(c.update, Qt::LeftButton);
        QCOMPARE(catcher.seen.size(), 1);
        QCOMPARE(catcher.seen[0].title, Q(fwtext::kTitleError));
        QCOMPARE(catcher.seen[0].text, Q(fwtext::kNoPath));
        // The window goes busy before the path is checked and returns to idle once the message is
        // dismissed.
        QVERIFY(busyBehindBox);
        QVERIFY(c.Idle());
        QVERIFY(!dlg.Updating());
    }

    // Unlike an empty path, a missing file leaves the help hidden afterwards, so Idle() cannot be
    // used and the inputs are checked one by one.
    void missingFileIsRefusedAndTheHelpStaysHidden() {
        test::TempDir dir;
        CFwLoaderDlg dlg("Q", test::ShortFwLoaderServices(), nullptr, test::ShortTiming().ready);
        dlg.show();
        Controls c(dlg);
        MessageCatcher catcher;
        // The name lies in a fresh temporary folder where nothing was ever written, so the file
        // cannot exist.
        c.path->setText(QString::fromStdString(dir.File("deleted.mot")));
        QTest::mouseClick(c.update, Qt::LeftButton);
        QCOMPARE(catcher.seen.size(), 1);
        QCOMPARE(catcher.seen[0].title, Q(fwtext::kTitleError));
        QCOMPARE(catcher.seen[0].text, Q(fwtext::kNoFile));
        QVERIFY(c.update->isEnabled() && c.exit->isEnabled() && c.path->isEnabled());
        QVERIFY(!c.help->isVisible());
        QVERIFY(!dlg.Updating());
    }

    // Return, Enter and Escape would normally press a default button or reject a QDialog; here
    // none of them starts an update or closes the window.
    void enterAndEscapeAreSwallowed() {
        CFwLoaderDlg dlg("Q", test::ShortFwLoaderServices(), nullptr, test::ShortTiming().ready);
        dlg.show();
        // Key clicks go to the focused widget, which needs the window exposed first.
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        Controls c(dlg);
        MessageCatcher catcher;
        QSignalSpy rejected(&dlg, &QDialog::rejected);
        QSignalSpy accepted(&dlg, &QDialog::accepted);
        for (QWidget* target :
             std::initializer_list<QWidget*>{c.update, c.exit, c.path, c.root, &dlg}) {
            target->setFocus();
            for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
                QTest::keyClick(target, Qt::Key(key));
        }
        // Lets any queued reaction to the keys run before the checks.
        QTest::qWait(30);
        QVERIFY(dlg.isVisible());
        QCOMPARE(rejected.count(), 0);
        QCOMPARE(accepted.count(), 0);
        QCOMPARE(catcher.seen.size(), 0);  // Update was never pressed
        // A mouse click still starts the update (here: the empty-path message).
        QTest::mouseClick(c.update, Qt::LeftButton);
        QCOMPARE(catcher.seen.size(), 1);
        // And Exit closes the window.
        QTest::mouseClick(c.exit, Qt::LeftButton);
        QVERIFY(!dlg.isVisible());
    }

    void browseOffersMotFilesAndFillsThePath() {
        test::TempDir dir;
        // The content does not matter; the file only has to exist to be selectable.
        const QString file = QString::fromStdString(dir.Write("main.mot", "S0"));
        CFwLoaderDlg dlg("Q", test::ShortFwLoaderServices(), nullptr, test::ShortTiming().ready);
        dlg.show();
        Controls c(dlg);
        // The click returns while the file dialog is still up, so the dialog is looked up as a
        // child of the window, retrying until it appears.
        QTest::mouseClick(c.browse, Qt::LeftButton);
        QFileDialog* files = nullptr;
        QTRY_VERIFY((files = dlg.findChild<QFileDialog*>()) != nullptr);
        // The filter text as the user reads it, and Qt shows *.mot files by it.
        QCOMPARE(files->nameFilters(), QStringList{QStringLiteral("Mot File(*.mot)")});
        // This model belongs to Qt's own widget file dialog; its filter is the pattern that Qt
        // took from inside the parentheses of the filter text.
        auto* model = files->findChild<QFileSystemModel*>();
        QVERIFY(model != nullptr);
        QCOMPARE(model->nameFilters(), QStringList{QStringLiteral("*.mot")});
        // In open mode the file dialog accepts only existing files.
        QCOMPARE(files->acceptMode(), QFileDialog::AcceptOpen);
        // Accepting with the file selected hands it back to the window, which then puts it in the
        // path field.
        files->selectFile(file);
        static_cast<QDialog*>(files)->accept();  // runs QFileDialog::accept
        QCOMPARE(c.path->text(), file);
    }

    // Browse opens in the folder of the path typed so far; the file name is
    // filled in only for a file that exists.
    void browseStartsInTheFolderOfThePath() {
        test::TempDir dir;
        const QString folder = QString::fromStdString(dir.Path());
        const QString file = QString::fromStdString(dir.Write("main.mot", "S0"));
        struct Case {
            QString path;
            QString fileName;  // what the dialog's name field shows
        };
        // An existing file gives its folder and its name; a missing file in the folder, or the
        // folder itself, gives the folder with an empty name field.
        const Case cases[] = {
            {file, QStringLiteral("main.mot")},
            {folder + QStringLiteral("/missing.mot"), QString()},
            {folder, QString()},
        };
        for (const Case& k : cases) {
            CFwLoaderDlg dlg("Q", test::ShortFwLoaderServices(), nullptr,
                             test::ShortTiming().ready);
            dlg.show();
            Controls c(dlg);
            c.path->setText(k.path);
            QTest::mouseClick(c.browse, Qt::LeftButton);
            QFileDialog* files = nullptr;
            QTRY_VERIFY((files = dlg.findChild<QFileDialog*>()) != nullptr);
            // Both sides are made canonical, because the temporary folder may be reached through a
            // symbolic link.
            QCOMPARE(QFileInfo(files->directory().absolutePath()).canonicalFilePath(),
                     QFileInfo(folder).canonicalFilePath());
            // "fileNameEdit" is the object name of the name field in Qt's widget file dialog.
            auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QVERIFY(name != nullptr);
            QCOMPARE(name->text(), k.fileName);
            // Closes the file dialog before the window goes out of scope at the end of the pass.
            files->reject();
        }
    }

    void updatesASimulatedPrinter_data() {
        QTest::addColumn<bool>("root");
        // Each row pairs a mode with a link: Normal mode over the LAN queue, Root mode over the
        // USB queue.
        QTest::newRow("Normal mode over TCP") << false;
        QTest::newRow("Root mode over USB") << true;
    }
    void updatesASimulatedPrinter() {
        QFETCH(bool, root);
        test::FwPrinterSetup setup;
        QVERIFY2(setup.Ok(), setup.Error().c_str());
        // In Root mode the simulated printer is already in update mode before the window opens.
        if (root) setup.Printer().SetUpdateMode(true);
        std::vector<uint8_t> file;
        // Another extension: any existing file is sent.
        const std::string path = setup.WriteFirmware("image.bin", 5000, &file);

        CFwLoaderDlg dlg(root ? test::kUsbQueue : test::kLanQueue, test::ShortFwLoaderServices(),
                         nullptr, test::ShortTiming().ready);
        dlg.show();
        Controls c(dlg);
        MessageCatcher catcher;
        // All of these are filled in while the result message is up, because the window returns to
        // idle as soon as the message is dismissed.
        bool busyBehindBox = false, stayedOpen = false;
        int position = -1;
        QString percent;
        catcher.whileShown = [&] {
            busyBehindBox = c.Busy() && c.progress->isVisible() && c.percent->isVisible();
            position = c.progress->value();
            percent = c.percent->text();
            // Both ways of closing are tried while the update is busy; stayedOpen records that
            // neither took effect.
            dlg.close();  // ignored while the update runs
            dlg.reject();
            stayedOpen = dlg.isVisible();
        };
        // UpdateEnded carries the outcome as an int in its first argument.
        QSignalSpy ended(&dlg, &CFwLoaderDlg::UpdateEnded);
        c.path->setText(QString::fromStdString(path));
        // The click lands at (2, 2), near the button's top-left corner rather than at its centre.
        if (root) QTest::mouseClick(c.root, Qt::LeftButton, {}, QPoint(2, 2));
        QCOMPARE(c.root->isChecked(), root);
        // The click returns while the update is still running; ended.wait then spins the event
        // loop until UpdateEnded, for at most 30 seconds.
        QTest::mouseClick(c.update, Qt::LeftButton);
        QVERIFY(dlg.Updating());
        QVERIFY(ended.wait(30000));

        QCOMPARE(ended.at(0).at(0).toInt(), int(UpdateOutcome::Sent));
        QCOMPARE(catcher.seen.size(), 1);
        QCOMPARE(catcher.seen[0].title, Q(fwtext::kTitleFinish));
        QCOMPARE(catcher.seen[0].text, Q(fwtext::kSent));
        QVERIFY(busyBehindBox);
        QVERIFY(stayedOpen);
        // The bar reached the number of bytes sent: the image alone in Root mode, and 24 more in
        // Normal mode, where a header goes ahead of the image.
        QCOMPARE(position, int(file.size() + (root ? 0 : 24)));
        // 5,000 bytes in Root mode: 100 chunks, the last text 99%; behind the
        // header 5,024 bytes: 100 chunks of 50 and one of 24, up to 100%.
        QCOMPARE(percent, QString(root ? "99%" : "100%"));
        QVERIFY(c.Idle());
        // Once the window is back at idle, the bar is reset to zero.
        QCOMPARE(c.progress->value(), 0);
        QVERIFY(!dlg.Updating());

        // The window can report before the simulated printer has finished taking the image, so its
        // completion is polled.
        QTRY_VERIFY(setup.Printer().Firmware().complete);
        QVERIFY(setup.Printer().Firmware().image == file);
        // Once the window is idle, closing works again.
        dlg.close();
        QVERIFY(!dlg.isVisible());
    }

    // With no queue name there is no printer to send to; the update still runs and ends with the
    // no-printer text as both the title and the text.
    void updateWithoutAQueueEndsWithNoPrinter() {
        test::TempDir dir;
        // The file only has to exist for the update to start.
        const std::string path = dir.Write("fw.mot", "S0030000FC");
        CFwLoaderDlg dlg("", test::ShortFwLoaderServices(), nullptr, test::ShortTiming().ready);
        dlg.show();
        Controls c(dlg);
        MessageCatcher catcher;
        QSignalSpy ended(&dlg, &CFwLoaderDlg::UpdateEnded);
        c.path->setText(QString::fromStdString(path));
        QTest::mouseClick(c.update, Qt::LeftButton);
        QVERIFY(ended.wait(30000));
        QCOMPARE(catcher.seen.size(), 1);
        QCOMPARE(catcher.seen[0].title, Q(fwtext::kNoPrinter));
        QCOMPARE(catcher.seen[0].text, Q(fwtext::kNoPrinter));
        QVERIFY(c.Idle());
    }
};

}  // namespace prn

// RunQtTests gets a list of factories and runs each test object they create.
int main(int argc, char** argv) {
    return prn::test::RunQtTests(argc, argv, {[] { return new prn::FwLoaderDlgTest; }});
}

#include "fwloader_dlg_test.moc"
