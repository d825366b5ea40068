// The shell both window programs share: the application object made from
// the program name alone, the queue given or chosen, the program's dialog
// run for it; and the dialog units and template fonts both dialogs are laid
// out with.

#include <QApplication>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <fstream>
#include <vector>

#include "platform/spooler_file.h"
#include "qtcommon/dialog_units.h"
#include "qtcommon/layout_fonts.h"
#include "qtcommon/program_shell.h"
#include "qtcommon/queue_chooser.h"

namespace prn {
namespace {

const char kTwoQueues[] =
    "[queue \"Card Printer USB\"]\n"
    "port = USB001\n"
    "\n"
    "[queue \"Office\"]\n"
    "port = USB002\n";

QIcon TestIcon() {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

// Stands for a program's dialog: records the queue it was made for and
// whether it ran.
struct RecordingDialog {
    static inline std::vector<std::string> made;
    static inline int runs = 0;
    RecordingDialog(const std::string& queue, const LinkServices&) { made.push_back(queue); }
    int exec() {
        ++runs;
        return 0;
    }
};

// Presses OK (after moving down `down` rows) or Cancel in the chooser once
// it shows; a chooser left open is cancelled, so a fault fails the test
// instead of hanging it.
void WhenChooserShown(bool ok, int down = 0) {
    QTimer::singleShot(0, [ok, down] {
        QPointer<QueueChooserDlg> d =
            qobject_cast<QueueChooserDlg*>(QApplication::activeModalWidget());
        QVERIFY(d != nullptr);
        auto* buttons = d->findChild<QDialogButtonBox*>();
        auto* list = d->findChild<QTreeWidget*>("queueList");
        list->setFocus();
        for (int i = 0; i < down; ++i) QTest::keyClick(list, Qt::Key_Down);
        QTest::mouseClick(buttons->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel),
                          Qt::LeftButton);
        QTimer::singleShot(1000, [d] {
            if (d && d->isVisible()) d->reject();
        });
    });
}

}  // namespace

class ShellTest : public QObject {
    Q_OBJECT

  public:
    explicit ShellTest(ProgramShell& shell) : shell_(shell) {}

  private:
    ProgramShell& shell_;
    QTemporaryDir dir_;

    SpoolerFile TwoQueues() {
        const std::string path = dir_.filePath("spooler.conf").toStdString();
        std::ofstream(path) << kTwoQueues;
        return SpoolerFile(path);
    }
    static LinkServices Services(Spooler& spooler) {
        LinkServices services;
        services.spooler = &spooler;
        return services;
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        RecordingDialog::made.clear();
        RecordingDialog::runs = 0;
    }

    // main() passed "-reverse -style x" after the program name: they are the
    // queue name's words, so Qt must not have taken them as its options.
    void qtSeesTheProgramNameAlone() {
        QCOMPARE(QCoreApplication::arguments(), QStringList{QStringLiteral("shell-prog")});
        QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
        QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("ShellCaption"));
        QVERIFY(!QGuiApplication::windowIcon().isNull());
    }

    void aGivenQueueRunsTheDialogWithoutAChooser() {
        SpoolerFile spooler = TwoQueues();
        RecordingDialog::made.clear();
        const int runsBefore = RecordingDialog::runs;
        QCOMPARE(shell_.Run<RecordingDialog>("Card Printer USB", Services(spooler)), 0);
        QCOMPARE(RecordingDialog::made, std::vector<std::string>{"Card Printer USB"});
        QCOMPARE(RecordingDialog::runs, runsBefore + 1);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    void withoutAQueueTheChosenOneRuns() {
        SpoolerFile spooler = TwoQueues();
        RecordingDialog::made.clear();
        WhenChooserShown(true, 1);
        QCOMPARE(shell_.Run<RecordingDialog>("", Services(spooler)), 0);
        QCOMPARE(RecordingDialog::made, std::vector<std::string>{"Office"});
    }

    void aCancelledChooserRunsNoDialog() {
        SpoolerFile spooler = TwoQueues();
        RecordingDialog::made.clear();
        const int runsBefore = RecordingDialog::runs;
        WhenChooserShown(false);
        QCOMPARE(shell_.Run<RecordingDialog>("", Services(spooler)), 0);
        QVERIFY(RecordingDialog::made.empty());
        QCOMPARE(RecordingDialog::runs, runsBefore);
    }

    // A horizontal unit is a quarter of the average character width, a
    // vertical one an eighth of the height, rounded half up.
    void dialogUnitsScaleByTheFont() {
        const DialogUnits units(DialogFont("MS Shell Dlg", 9));
        QVERIFY(units.BaseX() > 0);
        QVERIFY(units.BaseY() > 0);
        for (int n : {0, 1, 2, 3, 4, 7, 8, 231, 411}) {
            QCOMPARE(units.X(n), (2 * n * units.BaseX() + 4) / 8);
            QCOMPARE(units.Y(n), (2 * n * units.BaseY() + 8) / 16);
        }
        QCOMPARE(units.X(4), units.BaseX());
        QCOMPARE(units.Y(8), units.BaseY());
        const DluRect r{7, 20, 90, 249};
        QCOMPARE(units.ToPixels(r), QRect(units.X(7), units.Y(20), units.X(90), units.Y(249)));
        QCOMPARE(units.ToPixels(90, 249), QSize(units.X(90), units.Y(249)));
        // A bigger font gives bigger units.
        const DialogUnits bigger(DialogFont("MS Shell Dlg", 18));
        QVERIFY(bigger.BaseX() > units.BaseX());
        QVERIFY(bigger.BaseY() > units.BaseY());
    }

    // The templates' "MS Shell Dlg" is the face that stands for it; any other
    // face named is asked for by name; the size is the template's.
    void dialogFontTakesTheTemplatesFaceAndSize() {
        const QFont shell = DialogFont("MS Shell Dlg", 9);
        QCOMPARE(shell.families().value(0), DialogFaceFamily());
        QCOMPARE(shell.pointSize(), 9);
        const QFont other = DialogFont("Liberation Serif", 8);
        QCOMPARE(other.families().value(0), QStringLiteral("Liberation Serif"));
        QCOMPARE(other.pointSize(), 8);
        const QFont pixels = DefaultFaceFont(15, true);
        QCOMPARE(pixels.family(), DefaultFaceFamily());
        QCOMPARE(pixels.pixelSize(), 15);
        QVERIFY(pixels.bold());
    }
};

}  // namespace prn

int main(int argc, char** argv) {
    // The shell makes the application object; Qt Test's own options are
    // read from the real command line below.
    char prog[] = "shell-prog";
    char w1[] = "-reverse";
    char w2[] = "-style";
    char w3[] = "x";
    char* shellArgv[] = {prog, w1, w2, w3, nullptr};
    prn::ProgramShell shell(4, shellArgv, {"shell-prog", "ShellCaption", prn::TestIcon});
    prn::ShellTest test(shell);
    return QTest::qExec(&test, argc, argv);
}

#include "shell_test.moc"
