// The main window against the simulated printer: start-up, category
// selection, keys, editing, the modes and the password dialog, the network
// port's read-only items, the status pipe and the shut-down.

#include "prnsetup/dialog/prnsetup_dlg.h"

#include <QComboBox>
#include <QCursor>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <array>
#include <chrono>
#include <future>
#include <optional>
#include <thread>

#include "operations/control_ids.h"
#include "params/config_file.h"
#include "platform/pipe.h"
#include "platform/queue_check.h"
#include "platform/utf.h"
#include "prnsetup/dialog/edit_list_ctrl.h"
#include "prnsetup/dialog/password_dlgs.h"
#include "prnsetup/layout.h"
#include "prnsetup/status_pipe.h"
#include "prnsetup/texts.h"
#include "tests/support/run_program.h"
#include "window_world.h"

namespace prn {

using test::ModalDriver;

class PrnSetupDlgTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<test::WindowWorld> world_;
    std::unique_ptr<CPrnSetupDlg> dlg_;
    int passwordShown_ = 0;

    // Slowed replies must stay well inside the USB step limits even on a
    // loaded machine (sanitizers), or a step times out and the test sees a
    // failure that is not the one it is about: such tests open with wide ones.
    enum class UsbLimits { World, Wide };
    CPrnSetupDlg& Open(const char* queue, UsbLimits limits = UsbLimits::World) {
        LinkServices services = world_->Services();
        if (limits == UsbLimits::Wide) {
            services.timing.usbExchangeStepMs = 5000;
            services.timing.usbStepMs = 5000;
        }
        dlg_ = std::make_unique<CPrnSetupDlg>(queue, services, nullptr, world_->Waits());
        dlg_->show();
        return *dlg_;
    }
    // Waits for the first read of the window to have reached the printer.
    bool WaitForRead() {
        return QTest::qWaitFor(
            [&] {
                return dlg_->State().FirstReadDone.load() && dlg_->State().ValuesValid() &&
                       !dlg_->State().ReadBusy.load() && dlg_->ParamList()->rowCount() > 0;
            },
            10000);
    }
    // Waits until no read runs and the list has been refilled by it.
    bool WaitIdle() {
        return QTest::qWaitFor(
            [&] {
                return !dlg_->State().ReadBusy.load() &&
                       dlg_->State().Workers.Running() <=
                           1 + (dlg_->State().CharsRunning.load() ? 1 : 0);
            },
            10000);
    }
    // Opens the USB queue's window and switches it to Server Mode with the
    // right password; true once it is there and idle.
    bool OpenInServerMode(ModalDriver& driver) {
        Open(test::kUsbQueue);
        if (!WaitForRead()) return false;
        passwordShown_ = 0;
        driver.onModal = AnswerPassword(sim::kDefaultServicePassword, &passwordShown_);
        static_cast<QRadioButton*>(dlg_->Control(ctl::ServerMode))->click();
        return passwordShown_ == 1 && dlg_->State().ServerMode() && WaitIdle();
    }
    // Opens the USB queue's window on "Printer Setup", read and idle.
    bool OpenOnPrinterSetup() {
        Open(test::kUsbQueue);
        if (!WaitForRead()) return false;
        ClickTreeItem(Category("Printer Setup"));
        return WaitIdle();
    }
    // A "Delay Power Down" value other than the one the list shows.
    QString OtherDelay() {
        return Cell(RowOf("Delay Power Down"), 1) == QStringLiteral("7") ? QStringLiteral("9")
                                                                         : QStringLiteral("7");
    }
    // Slows every reply to command (only to code, when given) by delayMs.
    void SlowReplies(sim::Cmd command, int delayMs, std::optional<uint32_t> code = std::nullopt) {
        sim::FaultRule slow;
        slow.kind = sim::FaultKind::Delay;
        slow.command = command;
        slow.code = code;
        slow.delay_ms = delayMs;
        world_->Printer().AddFault(slow);
    }
    // Clicks Export Config (chooseConfigFile names the file); "" once the
    // file is whole and the window idle, else what went wrong.
    QString ExportThroughTheButton(const QString& path) {
        QTest::mouseClick(static_cast<QPushButton*>(dlg_->Control(ctl::ExportConfig)),
                          Qt::LeftButton);
        // The export runs on a worker (it may have to read blocks first).
        if (!QTest::qWaitFor([&] { return QFileInfo(path).size() == 753; }, 10000))
            return QStringLiteral("the file has %1 bytes, not 753").arg(QFileInfo(path).size());
        if (!WaitIdle()) return QStringLiteral("the window stayed busy after the export");
        return {};
    }
    // Opens the text editor of a row of the current category with two clicks
    // and types value into it (not yet stored); null when there is no such
    // row or no editor opened.
    QLineEdit* TypeInto(const char* label, const QString& value) {
        const int row = RowOf(label);
        if (row < 0) return nullptr;
        ClickCell(row, 1);
        ClickCell(row, 1);
        QLineEdit* editor = dlg_->ParamList()->OpenTextEditor();
        if (editor != nullptr) editor->setText(value);
        return editor;
    }
    QTreeWidgetItem* Category(const char* name) {
        const auto found = dlg_->CategoryTree()->findItems(QString::fromUtf8(name),
                                                           Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.front();
    }
    QString Cell(int row, int column) {
        const QTableWidgetItem* item = dlg_->ParamList()->item(row, column);
        return item ? item->text() : QString();
    }
    int RowOf(const char* label) {
        for (int r = 0; r < dlg_->ParamList()->rowCount(); ++r)
            if (Cell(r, 0) == QString::fromUtf8(label)) return r;
        return -1;
    }
    void ClickCell(int row, int column) {
        CEditAbleListCtrl* list = dlg_->ParamList();
        const QRect cell = list->visualRect(list->model()->index(row, column));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
        QCoreApplication::processEvents();
    }
    void ClickTreeItem(QTreeWidgetItem* item) {
        QTreeWidget* tree = dlg_->CategoryTree();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualItemRect(item).center());
        QCoreApplication::processEvents();
    }
    QString Text(int id) {
        QWidget* w = dlg_->Control(id);
        if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
        if (auto* multi = qobject_cast<QPlainTextEdit*>(w)) return multi->toPlainText();
        return {};
    }
    bool Enabled(int id) { return dlg_->Control(id)->isEnabled(); }
    bool Checked(int id) { return static_cast<QRadioButton*>(dlg_->Control(id))->isChecked(); }
    // A scripted answer to the password dialog: types password and presses
    // OK, or presses Cancel when password is null.

    static std::function<bool(QWidget*)> AnswerPassword(const char* password, int* shown) {
        return [password, shown](QWidget* modal) {
            auto* verify = qobject_cast<CDlgPasswordVerify*>(modal);
            if (verify == nullptr) return false;
            ++*shown;
            if (password == nullptr) {
                test::ClickLater(verify->findChild<QPushButton*>(QStringLiteral("cancel")));
            } else {
                verify->PasswordEdit()->setText(QString::fromUtf8(password));
                test::ClickLater(verify->findChild<QPushButton*>(QStringLiteral("ok")));
            }
            return true;
        };
    }

  private Q_SLOTS:
    void initTestCase() {
        world_ = std::make_unique<test::WindowWorld>();
        QVERIFY2(world_->Ok(), world_->Error().c_str());
    }
    void cleanupTestCase() { world_.reset(); }
    void cleanup() {
        dlg_.reset();
        world_->Printer().ClearFaults();
    }

    void layoutAndStartState() {
        ModalDriver driver;
        CPrnSetupDlg& dlg = Open(test::kUsbQueue);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("Window Printer USB_PrnConfig"));
        QCOMPARE(dlg.ParamList()->columnCount(), 4);
        QCOMPARE(dlg.ParamList()->horizontalHeaderItem(1)->text(), QStringLiteral("Status"));
        for (int hidden : {layout::kIdEdsGroup, ctl::UserEds, ctl::FactoryEds, ctl::ClearCleanInfo,
                           ctl::CharsAbandon, ctl::CharsConfirm})
            QVERIFY2(!dlg.Control(hidden)->isVisible(), qPrintable(QString::number(hidden)));
        for (int disabled :
             {ctl::Write, ctl::ExportConfig, ctl::WritePresentConfig, ctl::WriteAllConfig,
              ctl::Modify, ctl::CharsPlacement, ctl::CharsVisibility})
            QVERIFY2(!dlg.Control(disabled)->isEnabled(), qPrintable(QString::number(disabled)));
        QVERIFY(Checked(ctl::ClientMode) && !Checked(ctl::ServerMode) &&
                Checked(ctl::WriteAllConfig));
        QCOMPARE(static_cast<QComboBox*>(dlg.Control(ctl::CharsVisibility))->currentText(),
                 QStringLiteral("Show"));
        QCOMPARE(dlg.TreeFont().pixelSize(), 18);
        QVERIFY(dlg.TreeFont().bold());
        QCOMPARE(dlg.ListFont().pixelSize(), 15);
        // "Card Type Config" sits under "Card Setup"; collapsing hides it.
        QTreeWidgetItem* cardSetup = Category("Card Setup");
        QTreeWidgetItem* cardType = Category("Card Type Config");
        QVERIFY(cardSetup && cardType);
        QCOMPARE(cardType->parent(), cardSetup);
        QCOMPARE(dlg.CategoryTree()->topLevelItemCount(), 9);
        QVERIFY(WaitForRead());
    }

    void startUpReadsTheWholeMode() {
        ModalDriver driver;
        world_->Printer().ClearPackets();
        CPrnSetupDlg& dlg = Open(test::kUsbQueue);
        QVERIFY(WaitForRead());
        QCOMPARE(dlg.CategoryTree()->currentItem(), Category("Printer Info"));
        QCOMPARE(dlg.State().FailedBlocks(), BlockMask{0});
        // Every block of the mode was read, not only the first category's.
        int reads = 0;
        for (const auto& p : world_->Printer().Packets())
            if (p.bytes.size() >= 2 && p.bytes[0] == 0x1C && p.bytes[1] == 0x72) ++reads;
        QVERIFY2(reads >= 10, qPrintable(QString::number(reads)));
        QVERIFY(!Cell(RowOf("Total Count"), 1).isEmpty());
        QVERIFY(Enabled(ctl::Write));
        QVERIFY(driver.messages.isEmpty());
    }

    void treeSelectionReadsAndFills() {
        ModalDriver driver;
        CPrnSetupDlg& dlg = Open(test::kUsbQueue);
        QVERIFY(WaitForRead());
        world_->Printer().ClearPackets();
        ClickTreeItem(Category("Card Setup"));
        QCOMPARE(dlg.State().CurrentCategory.load(), size_t{4});
        QVERIFY(QTest::qWaitFor([&] { return !world_->Printer().Packets().empty(); }, 5000));
        QVERIFY(WaitIdle());
        QCOMPARE(Cell(0, 0), QStringLiteral("Card Type"));
        QVERIFY(!Cell(0, 1).isEmpty());
        QCOMPARE(Cell(RowOf("Decurl Time(Front)"), 2), QStringLiteral("sec"));
        QCOMPARE(Cell(RowOf("Decurl Time(Front)"), 3), QStringLiteral("R&W"));
        // Selecting a row shows its description.
        ClickCell(0, 0);
        QVERIFY(Text(ctl::Description).startsWith(QStringLiteral("Card Type:\n\n  ")));
    }

    void exportThenImportThroughTheButtons() {
        ModalDriver driver;
        CPrnSetupDlg& dlg = Open(test::kUsbQueue);
        QVERIFY(WaitForRead());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ccfg"));
        QList<bool> asked;
        dlg.chooseConfigFile = [&](bool save) {
            asked.append(save);
            return path;
        };
        const QString exported = ExportThroughTheButton(path);
        QVERIFY2(exported.isEmpty(), qPrintable(exported));
        QTRY_COMPARE_WITH_TIMEOUT(dlg.ActivityLine()->text(), QString::fromUtf8(wtext::kExported),
                                  5000);
        QTest::mouseClick(static_cast<QPushButton*>(dlg.Control(ctl::ImportConfig)),
                          Qt::LeftButton);
        QCOMPARE(dlg.ActivityLine()->text(), QString::fromUtf8(wtext::kImported));
        QCOMPARE(asked, (QList<bool>{true, false}));
        QVERIFY(dlg.State().ConfigImported.load());
        QCOMPARE(Text(ctl::ImportedFile), path);
        QVERIFY(Enabled(ctl::WritePresentConfig) && Enabled(ctl::WriteAllConfig));
        QVERIFY(driver.messages.isEmpty());
    }

    // While an import is pending, choosing a category reads no block (the
    // status monitor goes on polling).
    void pendingImportReadsNoBlock() {
        ModalDriver driver;
        CPrnSetupDlg& dlg = Open(test::kUsbQueue);
        QVERIFY(WaitForRead());
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.ccfg"));
        dlg.chooseConfigFile = [&](bool) { return path; };
        const QString exported = ExportThroughTheButton(path);
        QVERIFY2(exported.isEmpty(), qPrintable(exported));
        QTest::mouseClick(static_cast<QPushButton*>(dlg.Control(ctl::ImportConfig)),
                          Qt::LeftButton);
        QVERIFY(dlg.State().ConfigImported.load());
        world_->Printer().ClearPackets();
        ClickTreeItem(Category("Card Setup"));
        QTest::qWait(300);
        for (const auto& p : world_->Printer().Packets())
            QVERIFY(!(p.bytes.size() >= 2 && p.bytes[0] == 0x1C && p.bytes[1] == 0x72));
        QCOMPARE(Cell(0, 0), QStringLiteral("Card Type"));
    }

    // The way a new user lost the printer's settings: Server Mode and back,
    // then Export Config at once. The file holds the printer's bytes.
    void exportAfterAModeSwitchHoldsThePrinterBytes() {
        ModalDriver driver;
        QVERIFY(OpenInServerMode(driver));
        CPrnSetupDlg& dlg = *dlg_;
        static_cast<QRadioButton*>(dlg.Control(ctl::ClientMode))->click();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("after-switch.ccfg"));
        dlg.chooseConfigFile = [&](bool) { return path; };
        const QString exported = ExportThroughTheButton(path);
        QVERIFY2(exported.isEmpty(), qPrintable(exported));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const auto offset = ConfigBlockOffset(ConfigKind::Client, bits::SystemConfigBlock);
        QVERIFY(offset.has_value());
        const auto block = world_->Printer().Block(sim::BlockSpace::Setting, 0x5002);
        QVERIFY(block.has_value());
        QVERIFY(std::equal(block->begin(), block->end(),
                           reinterpret_cast<const uint8_t*>(bytes.constData()) + *offset));
        QVERIFY2(driver.messages.isEmpty(), qPrintable(driver.messages.join(QLatin1Char('|'))));
    }

    // A slow read shows the busy cursor and its name on the activity line,
    // which moves nothing.
    void busyWhileReading() {
        ModalDriver driver;
        CPrnSetupDlg& dlg = Open(test::kUsbQueue, UsbLimits::Wide);
        QVERIFY(WaitForRead());
        QVERIFY(QTest::qWaitFor([&] { return dlg.ActivityLine()->text().isEmpty(); }, 5000));
        QCOMPARE(dlg.cursor().shape(), Qt::ArrowCursor);
        const QRect line = dlg.ActivityLine()->geometry();
        const QRect list = dlg.ParamList()->geometry();
        SlowReplies(sim::Cmd::ReadBlock, 150);
        static_cast<QPushButton*>(dlg.Control(ctl::Read))->click();
        QVERIFY(QTest::qWaitFor([&] { return dlg.State().ReadBusy.load(); }, 5000));
        QVERIFY(QTest::qWaitFor(
            [&] { return dlg.ActivityLine()->text() == QString::fromUtf8(wtext::kReading); },
            5000));
        QCOMPARE(dlg.cursor().shape(), Qt::BusyCursor);
        QCOMPARE(dlg.ActivityLine()->geometry(), line);
        QCOMPARE(dlg.ParamList()->geometry(), list);
        QVERIFY(WaitIdle());
        world_->Printer().ClearFaults();
        QVERIFY(QTest::qWaitFor([&] { return dlg.ActivityLine()->text().isEmpty(); }, 5000));
        QCOMPARE(dlg.cursor().shape(), Qt::ArrowCursor);
    }

    // A write that went through says so on the activity line.
    void activityLineSaysWrittenAfterAWrite() {
        ModalDriver driver;
        QVERIFY(OpenOnPrinterSetup());
        CPrnSetupDlg& dlg = *dlg_;
        QVERIFY(TypeInto("Delay Power Down", OtherDelay()) != nullptr);
        static_cast<QPushButton*>(dlg.Control(ctl::Write))->click();
        QVERIFY(QTest::qWaitFor(
            [&] { return dlg.ActivityLine()->text() == QString::fromUtf8(wtext::kWritten); },
            15000));
        QVERIFY2(driver.messages.isEmpty(), qPrintable(driver.messages.join(QLatin1Char('|'))));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(WaitIdle());
    }

    void enterEscapeAndArrowsDoNothing() {
        ModalDriver driver;
        CPrnSetupDlg& dlg = Open(test::kUsbQueue);
        QVERIFY(WaitForRead());
        QTreeWidgetItem* before = dlg.CategoryTree()->currentItem();
        for (QWidget* target :
             {static_cast<QWidget*>(&dlg), dlg.Control(ctl::Read),
              static_cast<QWidget*>(dlg.ParamList()), static_cast<QWidget*>(dlg.CategoryTree())}) {
            QTest::keyClick(target, Qt::Key_Escape);
            QTest::keyClick(target, Qt::Key_Return);
            QTest::keyClick(target, Qt::Key_Enter);
        }
        QTest::keyClick(dlg.CategoryTree(), Qt::Key_Down);
        QTest::keyClick(dlg.CategoryTree(), Qt::Key_Down);
        QTest::keyClick(dlg.CategoryTree(), Qt::Key_Up);
        QCoreApplication::processEvents();
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), 0);
        QCOMPARE(dlg.CategoryTree()->currentItem(), before);
    }

    void textEditorTakesEnterNotEscape() {
        ModalDriver driver;
        QVERIFY(OpenOnPrinterSetup());
        CPrnSetupDlg& dlg = *dlg_;
        const int row = RowOf("Delay Power Down");
        QVERIFY(row >= 0);
        QLineEdit* editor = TypeInto("Delay Power Down", QStringLiteral("17"));
        QVERIFY(editor != nullptr);
        // Escape in the editor does nothing; Enter stores the text (and
        // never closes the window).
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(dlg.ParamList()->OpenTextEditor() == editor);
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(dlg.ParamList()->OpenTextEditor() == nullptr);
        QCOMPARE(Cell(row, 1), QStringLiteral("17"));
        QVERIFY(dlg.isVisible());
        // The row is still the list's: one click opens the editor again.
        ClickCell(row, 1);
        QVERIFY(dlg.ParamList()->OpenTextEditor() != nullptr);
    }

    void clickingTheTreeWhileEditingStoresTheText() {
        ModalDriver driver;
        QVERIFY(OpenOnPrinterSetup());
        CPrnSetupDlg& dlg = *dlg_;
        const int row = RowOf("Delay Power Down");
        QVERIFY(row >= 0);
        QVERIFY(TypeInto("Delay Power Down", QStringLiteral("18")) != nullptr);
        ClickTreeItem(Category("Printer Setup"));
        QVERIFY(dlg.ParamList()->OpenTextEditor() == nullptr);
        QCOMPARE(Cell(row, 1), QStringLiteral("18"));
    }

    // A choice editor takes Enter, as a text editor does.
    void choiceEditorTakesEnter() {
        ModalDriver driver;
        QVERIFY(OpenOnPrinterSetup());
        CPrnSetupDlg& dlg = *dlg_;
        QComboBox* box = nullptr;
        int choice = 0;
        for (; choice < dlg.ParamList()->rowCount() && box == nullptr; ++choice) {
            if (!dlg.ParamList()->RowEditable(choice)) continue;
            ClickCell(choice, 1);
            ClickCell(choice, 1);
            box = dlg.ParamList()->OpenChoiceEditor();
            if (QLineEdit* text = dlg.ParamList()->OpenTextEditor())
                QTest::keyClick(text, Qt::Key_Return);
        }
        --choice;
        QVERIFY(box != nullptr && box->count() > 1);
        const int other = box->currentIndex() == 0 ? 1 : 0;
        box->setCurrentIndex(other);
        const QString chosen = box->itemText(other);
        QTest::keyClick(box, Qt::Key_Enter);
        QVERIFY(dlg.ParamList()->OpenChoiceEditor() == nullptr);
        QCOMPARE(Cell(choice, 1), chosen);
    }

    // Tab and Shift+Tab reach every control that takes the focus, each once
    // a round, and one Tab leaves the list. A pair of radio buttons is one
    // stop, at its checked button (the arrows choose within it).
    void tabReachesEveryControl() {
        ModalDriver driver;
        CPrnSetupDlg& dlg = Open(test::kUsbQueue);
        QVERIFY(WaitForRead());
        QVERIFY(
            QTest::qWaitFor([&] { return Enabled(ctl::Write) && Enabled(ctl::Refresh); }, 5000));
        dlg.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QSet<QWidget*> expected;
        for (int id : {ctl::Tree,           ctl::List,       ctl::HeadTemp,
                       ctl::HeaterTemp,     ctl::MainStatus, ctl::SubStatus,
                       ctl::Refresh,        ctl::CharsText,  ctl::Description,
                       ctl::ImportedFile,   ctl::ClientMode, ctl::ServerMode,
                       ctl::Read,           ctl::Write,      ctl::WritePresentConfig,
                       ctl::WriteAllConfig, ctl::RestoreAll, ctl::ImportConfig,
                       ctl::ExportConfig,   ctl::Exit}) {
            QWidget* w = dlg.Control(id);
            auto* radio = qobject_cast<QRadioButton*>(w);
            if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
                (radio == nullptr || radio->isChecked()))
                expected.insert(w);
        }
        QVERIFY(expected.contains(dlg.ParamList()));
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            dlg.CategoryTree()->setFocus();
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dlg.CategoryTree()));
            QList<QWidget*> round;
            for (int i = 0; i < 60; ++i) {
                QTest::keyClick(QApplication::focusWidget(), key);
                QWidget* now = QApplication::focusWidget();
                if (now == dlg.CategoryTree()) break;
                round.append(now);
            }
            QStringList names;
            for (QWidget* w : round) names << (w ? w->objectName() : QStringLiteral("none"));
            const QSet<QWidget*> reached(round.begin(), round.end());
            QVERIFY2(reached.size() == round.size(), qPrintable(names.join(QLatin1Char(' '))));
            expected.remove(dlg.CategoryTree());
            QVERIFY2(reached.contains(expected), qPrintable(names.join(QLatin1Char(' '))));
        }
        // No tab navigation inside the list: one Tab and the focus is gone.
        dlg.ParamList()->setFocus();
        QTest::keyClick(dlg.ParamList(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != dlg.ParamList());
    }

    void serverModeWithTheRightPassword() {
        ModalDriver driver;
        CPrnSetupDlg& dlg = Open(test::kUsbQueue);
        QVERIFY(WaitForRead());
        int shown = 0;
        driver.onModal = AnswerPassword(sim::kDefaultServicePassword, &shown);
        static_cast<QRadioButton*>(dlg.Control(ctl::ServerMode))->click();
        QCOMPARE(shown, 1);
        QVERIFY(dlg.State().ServerMode());
        QVERIFY(Checked(ctl::ServerMode) && !Checked(ctl::ClientMode));
        QCOMPARE(dlg.CategoryTree()->topLevelItemCount(), 8);
        QCOMPARE(dlg.CategoryTree()->currentItem(), Category("Print Pos Set"));
        QVERIFY(WaitIdle());
        QVERIFY(dlg.State().ValuesValid());
        // Clicking the selected mode again does nothing.
        static_cast<QRadioButton*>(dlg.Control(ctl::ServerMode))->click();
        QCOMPARE(shown, 1);
        // Back to Client Mode.
        static_cast<QRadioButton*>(dlg.Control(ctl::ClientMode))->click();
        QVERIFY(!dlg.State().ServerMode());
        QCOMPARE(dlg.CategoryTree()->topLevelItemCount(), 9);
        QCOMPARE(dlg.CategoryTree()->currentItem(), Category("Printer Info"));
        QVERIFY(!Enabled(ctl::Modify));
        QVERIFY(WaitIdle());
    }

    // Edits one typed value of the current category and writes it; true once
    // a read after the write shows it.
    bool WriteValue(const char* label, const QString& value) {
        const int row = RowOf(label);
        if (TypeInto(label, value) == nullptr) return false;
        static_cast<QPushButton*>(dlg_->Control(ctl::Write))
            ->click();  // Write stores the edit first
        if (Cell(row, 1) != value) return false;
        if (!QTest::qWaitFor([&] { return dlg_->State().Workers.Running() <= 1; }, 15000))
            return false;
        // The write read the category back; read once more to be sure it is
        // the printer's value that shows.
        static_cast<QPushButton*>(dlg_->Control(ctl::Read))->click();
        return WaitIdle() && QTest::qWaitFor([&] { return Cell(RowOf(label), 1) == value; }, 5000);
    }

    void writesInClientMode() {
        ModalDriver driver;
        QVERIFY(OpenOnPrinterSetup());
        QVERIFY(WriteValue("Delay Power Down", OtherDelay()));
        QVERIFY2(driver.messages.isEmpty(), qPrintable(driver.messages.join(QLatin1Char('|'))));
    }

    void writesInServerMode() {
        ModalDriver driver;
        QVERIFY(OpenInServerMode(driver));
        const QString shift = Cell(RowOf("Yellow Shift VTC(Front)"), 1) == QStringLiteral("3")
                                  ? QStringLiteral("-2")
                                  : QStringLiteral("3");
        QVERIFY(WriteValue("Yellow Shift VTC(Front)", shift));
        QVERIFY2(driver.messages.isEmpty(), qPrintable(driver.messages.join(QLatin1Char('|'))));
    }

    void serverModeWithAWrongPasswordIsRefused() {
        ModalDriver driver;
        CPrnSetupDlg& dlg = Open(test::kUsbQueue);
        QVERIFY(WaitForRead());
        // A wrong password is told, the dialog stays; then Cancel.
        int shown = 0;
        bool typedWrong = false;
        QPointer<CDlgPasswordVerify> open;
        driver.onModal = [&](QWidget* modal) {
            if (auto* verify = qobject_cast<CDlgPasswordVerify*>(modal)) {
                ++shown;
                open = verify;
                typedWrong = true;
                verify->PasswordEdit()->setText(QStringLiteral("999999"));
                test::ClickLater(verify->findChild<QPushButton*>(QStringLiteral("ok")));
                return true;
            }
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                test::ClickLater(box->button(QMessageBox::Ok));
                // The dialog is still open after the message; give up.
                if (open)
                    test::ClickLater(open->findChild<QPushButton*>(QStringLiteral("cancel")), 50);
                return true;
            }
            return false;
        };
        static_cast<QRadioButton*>(dlg.Control(ctl::ServerMode))->click();
        QVERIFY(typedWrong);
        QVERIFY(driver.messages.contains(
            QStringLiteral("Input a wrong password. Input again please !")));
        QVERIFY(!dlg.State().ServerMode());
        QVERIFY(Checked(ctl::ClientMode) && !Checked(ctl::ServerMode));
        QVERIFY(!Enabled(ctl::FactoryEds));
        QCOMPARE(dlg.CategoryTree()->topLevelItemCount(), 9);
    }

    // Cancel straight away: nothing changes, and the lock is free again.
    void serverModeCancelledChangesNothing() {
        ModalDriver driver;
        CPrnSetupDlg& dlg = Open(test::kUsbQueue);
        QVERIFY(WaitForRead());
        int shown = 0;
        driver.onModal = AnswerPassword(nullptr, &shown);
        static_cast<QRadioButton*>(dlg.Control(ctl::ServerMode))->click();
        QCOMPARE(shown, 1);
        QVERIFY(!dlg.State().ServerMode());
        QVERIFY(dlg.State().LinkLock.try_lock());
        dlg.State().LinkLock.unlock();
    }

    void serverModeReturnsWhenNoReadSucceeded() {
        // Blocks cannot be read, the password can.
        sim::FaultRule refuse;
        refuse.kind = sim::FaultKind::Refuse;
        refuse.command = sim::Cmd::ReadBlock;
        world_->Printer().AddFault(refuse);
        ModalDriver driver;
        CPrnSetupDlg& dlg = Open(test::kUsbQueue);
        QVERIFY(QTest::qWaitFor(
            [&] { return dlg.State().FirstReadDone.load() || !driver.messages.isEmpty(); }, 10000));
        QVERIFY(WaitIdle());
        QVERIFY(!dlg.State().ValuesValid());
        int shown = 0;
        driver.onModal = AnswerPassword(sim::kDefaultServicePassword, &shown);
        static_cast<QRadioButton*>(dlg.Control(ctl::ServerMode))->click();
        QCOMPARE(shown, 1);
        QVERIFY(!dlg.State().ServerMode());
        QVERIFY(Checked(ctl::ClientMode));
        QCOMPARE(dlg.CategoryTree()->topLevelItemCount(), 9);
        QVERIFY(WaitIdle());
    }

    void networkPortMakesTheAddressesReadOnly() {
        const char* addressItems[] = {"IP Type", "IP Address", "Default Gateway", "Subnet Mask"};
        for (const char* queue : {test::kLanQueue, test::kUsbQueue}) {
            ModalDriver driver;
            CPrnSetupDlg& dlg = Open(queue);
            const bool network = std::string(queue) == test::kLanQueue;
            // Paused by a print job? No: the rows come from the held values.
            dlg.State().ConfigImported.store(true);  // no read of the category
            QVERIFY(QTest::qWaitFor([&] { return !dlg.State().ReadBusy.load(); }, 10000));
            ClickTreeItem(Category("Interface Setup"));
            for (const char* item : addressItems) {
                const int row = RowOf(item);
                QVERIFY2(row >= 0, item);
                QCOMPARE(Cell(row, 3), network ? QStringLiteral("R") : QStringLiteral("R&W"));
                QCOMPARE(dlg.ParamList()->RowEditable(row), !network);
            }
            QVERIFY(WaitIdle());
            dlg_.reset();
        }
    }

    void startingWhileAJobPrintsStaysPaused() {
        ModalDriver driver;
        CPrnSetupDlg& dlg = Open(test::kPrintingQueue);
        QVERIFY(dlg.State().MonitorPaused.load());
        for (int id : {ctl::Read, ctl::Write, ctl::Tree, ctl::List, ctl::RestoreAll, ctl::Refresh})
            QVERIFY(!Enabled(id));
        QTest::qWait(100);
        // Selecting starts no read while paused.
        QVERIFY(!dlg.State().ReadBusy.load());
        QVERIFY(!dlg.State().FirstReadDone.load());
    }

    void statusPipePausesAndResumes() {
        ModalDriver driver;
        CPrnSetupDlg& dlg = Open(test::kUsbQueue);
        QVERIFY(WaitForRead());
        QVERIFY(dlg.Pipe()->Serving());
        QCOMPARE(QString::fromStdString(dlg.Pipe()->PipeName()),
                 QString::fromStdString(world_->PipeDir() + "/Window Printer USBnamedpipe"));

        auto send = [&](std::u16string_view text) {
            auto client = std::make_unique<PipeClient>();
            if (!client->Connect(test::kUsbQueue, 2000) || !client->Send(text)) client.reset();
            return client;
        };
        // The status monitor's start-up refresh is over once it has enabled
        // the controls after the first read.
        QVERIFY(
            QTest::qWaitFor([&] { return Enabled(ctl::Write) && Enabled(ctl::Refresh); }, 5000));
        QTest::qWait(300);

        // A print job: the acknowledgement comes once the window is paused.
        std::unique_ptr<PipeClient> job = send(u"StartPrintJob");
        QVERIFY(job);
        std::array<uint8_t, kPipeMessageMax> ack{};
        int got = -1;
        QVERIFY(QTest::qWaitFor(
            [&] { return (got = job->Receive(ack.data(), ack.size(), 10)) > 0; }, 5000));
        QCOMPARE(got, static_cast<int>(kPipeMessageMax));
        QVERIFY(dlg.State().MonitorPaused.load());
        QTest::qWait(300);  // a poll that was under way when the pause came ends
        for (int id : {ctl::Read, ctl::Write, ctl::Tree, ctl::List, ctl::ClientMode,
                       ctl::ServerMode, ctl::RestoreAll, ctl::Refresh})
            QVERIFY2(!Enabled(id), qPrintable(QString::number(id)));

        // Updates while paused: each shows by itself, without waiting for
        // another message.
        QVERIFY(send(u"UpdateStatus/0x4D000301/1157627904/0x57000001/3550/12000/"));
        QVERIFY(
            QTest::qWaitFor([&] { return Text(ctl::HeadTemp) == QStringLiteral("35.50"); }, 5000));
        QCOMPARE(Text(ctl::HeaterTemp), QStringLiteral("120.00"));
        QCOMPARE(Text(ctl::MainStatus), QStringLiteral("Printing"));
        QCOMPARE(Text(ctl::SubStatus), QStringLiteral("Ribbon near end"));
        QVERIFY(send(u"UpdateStatus/0x4D000201/0x45008001/0/100/200"));
        QVERIFY(
            QTest::qWaitFor([&] { return Text(ctl::HeadTemp) == QStringLiteral("1.00"); }, 5000));
        QCOMPARE(Text(ctl::HeaterTemp), QStringLiteral("120.00"));
        QCOMPARE(Text(ctl::SubStatus), QStringLiteral("Cover open"));
        QVERIFY(!Enabled(ctl::Read));

        // The job ends: controls back, Write waits for the next read.
        QVERIFY(send(u"EndPrintJob"));
        QVERIFY(QTest::qWaitFor([&] { return Enabled(ctl::Read); }, 5000));
        // The resume refresh shows the last update (its fifth field had no
        // slash: the heater roller kept its text).
        QCOMPARE(Text(ctl::HeadTemp), QStringLiteral("1.00"));
        QCOMPARE(Text(ctl::HeaterTemp), QStringLiteral("120.00"));
        QCOMPARE(Text(ctl::SubStatus), QStringLiteral("Cover open"));
        QVERIFY(!dlg.State().MonitorPaused.load());
        QVERIFY(Enabled(ctl::Tree) && Enabled(ctl::List) && Enabled(ctl::RestoreAll) &&
                Enabled(ctl::Exit));
        QVERIFY(!Enabled(ctl::Write));
        QVERIFY(!Enabled(ctl::ExportConfig));
        QVERIFY(!dlg.State().ValuesValid());
    }

    // A queue the spooler does not list: the first read's failure names it
    // instead of the connection message.
    void unknownQueueIsNamedAtStart() {
        ModalDriver driver;
        CPrnSetupDlg& dlg = Open("No Such Printer");
        QVERIFY(QTest::qWaitFor([&] { return !driver.messages.isEmpty(); }, 10000));
        QCOMPARE(driver.messages.front(),
                 QString::fromStdString(UnknownQueueMessage("No Such Printer")));
        QVERIFY(WaitIdle());
        QVERIFY(!driver.messages.contains(QString::fromStdString(msg::ConnectionInterrupted())));
        QVERIFY(!dlg.State().ValuesValid());
    }

    // pipe-send, as the README and the demo use it, against a running window.
    void pipeSendPlaysTheDriver() {
        ModalDriver driver;
        CPrnSetupDlg& dlg = Open(test::kUsbQueue);
        QVERIFY(WaitForRead());
        QVERIFY(
            QTest::qWaitFor([&] { return Enabled(ctl::Write) && Enabled(ctl::Refresh); }, 5000));
        // The window thread keeps serving while pipe-send waits for it.
        auto pipeSend = [&](const char* message) {
            auto run = std::async(std::launch::async, [&, message] {
                return test::RunProgram(
                    PRN_BINARY_DIR "/prnsetup/pipe-send",
                    {"--dir", world_->PipeDir(), "--wait", "5000", test::kUsbQueue, message}, {});
            });
            while (run.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
                QTest::qWait(10);
            return run.get();
        };
        const test::ProgramRun job = pipeSend("StartPrintJob");
        QCOMPARE(job.exitCode, 0);
        QCOMPARE(QString::fromStdString(job.out), QStringLiteral("acknowledged (2048 bytes)\n"));
        QVERIFY(dlg.State().MonitorPaused.load());
        QCOMPARE(pipeSend("UpdateStatus/0x4D000301/1157627904/0x57000001/4200/9000/").exitCode, 0);
        QCOMPARE(pipeSend("EndPrintJob").exitCode, 0);
        QVERIFY(QTest::qWaitFor([&] { return Enabled(ctl::Read); }, 5000));
        QCOMPARE(Text(ctl::HeadTemp), QStringLiteral("42.00"));
        QCOMPARE(Text(ctl::HeaterTemp), QStringLiteral("90.00"));
    }

    // pipe-send to a queue without a window: a clear failure, not a hang.
    void pipeSendWithoutAWindowFails() {
        const test::ProgramRun none = test::RunProgram(
            PRN_BINARY_DIR "/prnsetup/pipe-send",
            {"--dir", world_->PipeDir(), "--wait", "200", "No Such Queue", "EndPrintJob"}, {});
        QCOMPARE(none.exitCode, 1);
        QVERIFY(QString::fromStdString(none.err).contains(QStringLiteral("no status pipe")));
    }

    // The password read runs on a worker: the window keeps serving with the
    // busy cursor up, and a print job's pause waits until the read is over.
    void passwordExchangeOnAWorkerHoldsOffAPause() {
        ModalDriver driver;
        CPrnSetupDlg& dlg = Open(test::kUsbQueue, UsbLimits::Wide);
        QVERIFY(WaitForRead());
        QVERIFY(
            QTest::qWaitFor([&] { return Enabled(ctl::Write) && Enabled(ctl::Refresh); }, 5000));
        // A password read that timed out would leave the dialog open behind
        // its message, and the test waiting for it (hence the wide limits).
        SlowReplies(sim::Cmd::ReadItem, 300, 0x82);

        std::unique_ptr<PipeClient> job;
        std::array<uint8_t, kPipeMessageMax> ack{};
        bool servedDuringExchange = false, busyCursor = false, ackDuringExchange = false;
        bool pausedDuringExchange = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            if (!dlg.State().PasswordExchange.load()) return;
            servedDuringExchange = true;
            const QCursor* cursor = QGuiApplication::overrideCursor();
            busyCursor = busyCursor || (cursor != nullptr && cursor->shape() == Qt::WaitCursor);
            if (!job) {
                job = std::make_unique<PipeClient>();
                QVERIFY(job->Connect(test::kUsbQueue, 2000));
                QVERIFY(job->Send(u"StartPrintJob"));
                return;
            }
            ackDuringExchange = ackDuringExchange || job->Receive(ack.data(), ack.size(), 0) > 0;
            pausedDuringExchange = pausedDuringExchange || dlg.State().MonitorPaused.load();
        });
        watch.start(5);
        int shown = 0;
        driver.onModal = AnswerPassword(sim::kDefaultServicePassword, &shown);
        static_cast<QRadioButton*>(dlg.Control(ctl::ServerMode))->click();
        watch.stop();
        QCOMPARE(shown, 1);
        QVERIFY(dlg.State().ServerMode());
        QVERIFY(servedDuringExchange);
        QVERIFY(busyCursor);
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        QVERIFY(job);
        QVERIFY(!ackDuringExchange);
        QVERIFY(!pausedDuringExchange);
        // Once the read is over the pause is granted and acknowledged.
        QVERIFY(
            QTest::qWaitFor([&] { return job->Receive(ack.data(), ack.size(), 10) > 0; }, 5000));
        QVERIFY(dlg.State().MonitorPaused.load());
        // The window's shut-down ends the pause.
    }

    void passwordFieldsTakeSixDigitsOnly() {
        CDlgPasswordVerify verify(world_->Services(), test::kUsbQueue);
        QCOMPARE(verify.windowTitle(), QStringLiteral("Password Verify"));
        QLineEdit* edit = verify.PasswordEdit();
        QCOMPARE(edit->placeholderText(), QStringLiteral("Input a 6 byte length password please"));
        QCOMPARE(edit->echoMode(), QLineEdit::Password);
        QTest::keyClicks(edit, QStringLiteral("1a2b3-4 5678"));
        QCOMPARE(edit->text(), QStringLiteral("123456"));
        CChangePasswordDlg change(world_->Services(), test::kUsbQueue);
        for (QLineEdit* field : {change.OldEdit(), change.NewEdit(), change.ConfirmEdit()}) {
            QTest::keyClicks(field, QStringLiteral("x98765432"));
            QCOMPARE(field->text(), QStringLiteral("987654"));
        }
        QCOMPARE(change.NewEdit()->placeholderText(),
                 QStringLiteral("Input the new password(6 byte lenght)"));
    }

    void passwordChangeInputErrorsKeepTheDialogOpen() {
        ModalDriver driver;
        CChangePasswordDlg change(world_->Services(), test::kUsbQueue);
        change.show();
        struct Case {
            const char *oldPw, *newPw, *confirm, *message;
        };
        const Case cases[] = {
            {"", "123456", "123456", wtext::kEmptyPassword},
            {"1", "12345", "12345", wtext::kPasswordLength},
            {"1", "123456", "654321", wtext::kPasswordsDiffer},
        };
        world_->Printer().ClearPackets();
        for (const Case& c : cases) {
            change.OldEdit()->setText(QString::fromUtf8(c.oldPw));
            change.NewEdit()->setText(QString::fromUtf8(c.newPw));
            change.ConfirmEdit()->setText(QString::fromUtf8(c.confirm));
            driver.messages.clear();
            test::ClickLater(change.findChild<QPushButton*>(QStringLiteral("ok")));
            QVERIFY(QTest::qWaitFor([&] { return !driver.messages.isEmpty(); }, 5000));
            QCOMPARE(driver.messages.front(), QString::fromUtf8(c.message));
            QVERIFY(change.isVisible());
        }
        // Nothing reached the printer.
        QVERIFY(world_->Printer().Packets().empty());
    }

    // In the verify dialog Enter is OK (an empty password is told) and
    // Escape cancels.
    void passwordVerifyTakesEnterAndEscape() {
        ModalDriver driver;
        CDlgPasswordVerify verify(world_->Services(), test::kUsbQueue);
        verify.show();
        driver.messages.clear();
        QTest::keyClick(verify.PasswordEdit(), Qt::Key_Return);  // Enter is OK
        QVERIFY(QTest::qWaitFor([&] { return !driver.messages.isEmpty(); }, 5000));
        QCOMPARE(driver.messages.front(), QString::fromUtf8(wtext::kEmptyPassword));
        QVERIFY(verify.isVisible());
        QTest::keyClick(verify.PasswordEdit(), Qt::Key_Escape);  // Escape cancels
        QVERIFY(!verify.isVisible());
        QCOMPARE(verify.result(), int(QDialog::Rejected));
    }

    void passwordChangeThroughTheLink() {
        ModalDriver driver;
        CDlgPasswordVerify verify(world_->Services(), test::kUsbQueue);
        verify.show();
        // First the change is cancelled, then made.
        int changes = 0;
        driver.onModal = [&](QWidget* modal) {
            auto* change = qobject_cast<CChangePasswordDlg*>(modal);
            if (change == nullptr) return false;
            if (++changes == 1) {
                test::ClickLater(change->findChild<QPushButton*>(QStringLiteral("cancel")));
            } else {
                change->OldEdit()->setText(QString::fromUtf8(sim::kDefaultServicePassword));
                change->NewEdit()->setText(QStringLiteral("246810"));
                change->ConfirmEdit()->setText(QStringLiteral("246810"));
                test::ClickLater(change->findChild<QPushButton*>(QStringLiteral("ok")));
            }
            return true;
        };
        verify.OnChangePassword();
        QCOMPARE(changes, 1);
        // The focus goes back to the password field.
        QVERIFY(verify.focusWidget() == verify.PasswordEdit());
        QVERIFY(verify.isVisible());  // the change does not accept the verification
        verify.OnChangePassword();
        QCOMPARE(changes, 2);
        QVERIFY(driver.messages.isEmpty());
        // The new password goes out without a reply; the printer takes it soon.
        QTRY_COMPARE(world_->Printer().ServicePassword(), std::string("246810"));
        // The new password opens Server Mode; then it is put back.
        verify.PasswordEdit()->setText(QStringLiteral("246810"));
        verify.accept();
        QCOMPARE(verify.result(), int(QDialog::Accepted));
        CChangePasswordDlg back(world_->Services(), test::kUsbQueue);
        back.OldEdit()->setText(QStringLiteral("246810"));
        back.NewEdit()->setText(QString::fromUtf8(sim::kDefaultServicePassword));
        back.ConfirmEdit()->setText(QString::fromUtf8(sim::kDefaultServicePassword));
        back.accept();
        QTRY_COMPARE(world_->Printer().ServicePassword(),
                     std::string(sim::kDefaultServicePassword));
    }

    void shutDownWhileReadAndStatusRun() {
        ModalDriver driver;
        CPrnSetupDlg& dlg = Open(test::kUsbQueue);
        QVERIFY(WaitForRead());
        SlowReplies(sim::Cmd::ReadBlock, 150);
        static_cast<QPushButton*>(dlg.Control(ctl::Read))->click();
        QVERIFY(QTest::qWaitFor([&] { return dlg.State().ReadBusy.load(); }, 5000));
        QVERIFY(dlg.State().StatusRunning.load());
        static_cast<QPushButton*>(dlg.Control(ctl::Exit))->click();  // Exit
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.State().Workers.Running(), size_t{0});
        QVERIFY(dlg.Pipe()->Ended());
        dlg_.reset();
        // The pipe is gone with the window.
        PipeClient client;
        QVERIFY(!client.Connect(test::kUsbQueue, 100));
    }
};

}  // namespace prn

QObject* MakePrnSetupDlgTest() {
    return new prn::PrnSetupDlgTest;
}

#include "prnsetup_dlg_test.moc"
