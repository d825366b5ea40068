// The queue chooser against a spooler description of three queues: one on a
// USB port, one on the maker's TCP/IP port, one on a port the programs cannot
// use.

#include "qtcommon/queue_chooser.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <fstream>

#include "platform/spooler_file.h"

namespace prn {
namespace {

const char kThreeQueues[] =
    "[queue \"Card Printer USB\"]\n"
    "port = USB001\n"
    "\n"
    "[queue \"Card Printer LAN\"]\n"
    "port = KVX_127.0.0.2\n"
    "\n"
    "[queue \"Office\"]\n"
    "port = FILE_PORT\n"
    "\n"
    "[port \"KVX_127.0.0.2\"]\n"
    "monitor = Kelvrix TCP/IP Port Monitor\n"
    "description = Kelvrix TCP/IP Port\n"
    "address = 127.0.0.2\n"
    "\n"
    "[port \"FILE_PORT\"]\n"
    "monitor = Local Port\n"
    "description = Local Port\n"
    "address = /dev/null\n";

// The spooler alone: no USB printer is connected.
LinkServices Services(Spooler& spooler) {
    LinkServices services;
    services.spooler = &spooler;
    return services;
}

QTreeWidget* List(QueueChooserDlg& d) {
    return d.findChild<QTreeWidget*>("queueList");
}
QPushButton* Ok(QueueChooserDlg& d) {
    return d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}
QPushButton* Cancel(QueueChooserDlg& d) {
    return d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel);
}

// Runs `act` on the chooser once ChooseQueue has shown it. A chooser that
// `act` left open is cancelled a little later, so a fault fails the test
// instead of hanging it.
void WhenShown(std::function<void(QueueChooserDlg&)> act) {
    QTimer::singleShot(0, [act] {
        QPointer<QueueChooserDlg> d =
            qobject_cast<QueueChooserDlg*>(QApplication::activeModalWidget());
        QVERIFY(d != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(d));
        act(*d);
        QTimer::singleShot(1000, [d] {
            if (d && d->isVisible()) d->reject();
        });
    });
}

}  // namespace

class QueueChooserTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path_;

    SpoolerFile Spooler(const char* text) {
        std::ofstream(path_.toStdString()) << text;
        return SpoolerFile(path_.toStdString());
    }

  private Q_SLOTS:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        path_ = dir_.filePath("spooler.conf");
    }

    void listsEachQueueWithItsPortKind() {
        SpoolerFile spooler = Spooler(kThreeQueues);
        const LinkServices services = Services(spooler);
        std::vector<QueueEntry> queues;
        QVERIFY(ListQueues(services, queues));
        QueueChooserDlg dialog("PrnSetup", queues);
        QTreeWidget* list = List(dialog);
        QCOMPARE(list->topLevelItemCount(), 3);
        // Queue, port kind (and a network printer's address), why it cannot be used.
        const char* expected[][3] = {{"Card Printer USB", "USB", queue_reason::kNoUsbDevice},
                                     {"Card Printer LAN", "Network 127.0.0.2", ""},
                                     {"Office", "None", queue_reason::kOtherMonitor}};
        for (int i = 0; i < 3; ++i) {
            QTreeWidgetItem* row = list->topLevelItem(i);
            QCOMPARE(row->text(0), QString(expected[i][0]));
            QCOMPARE(row->text(1), QString(expected[i][1]));
            QCOMPARE(row->text(3), QString(expected[i][2]));
        }
        // The file spooler's descriptions are the names: not shown twice.
        QVERIFY(list->isColumnHidden(2));
        QVERIFY(!list->isColumnHidden(3));
        // The first queue is chosen until the user picks another.
        QCOMPARE(dialog.Chosen(), std::string("Card Printer USB"));
        QVERIFY(Ok(dialog)->isEnabled());
        QVERIFY(dialog.findChild<QLabel*>("note")->isHidden());
    }

    void descriptionsShownWhereTheSpoolerHasThem() {
        QueueEntry a{"Card_Printer", "Card Printer", "USB001", PortKind::Usb, "", true, ""};
        QueueEntry b{"Lab", "Lab", "KVX_1", PortKind::Network, "127.0.0.3", true, ""};
        QueueChooserDlg dialog("FwLoader", std::vector<QueueEntry>{a, b});
        QVERIFY(!List(dialog)->isColumnHidden(2));
        QVERIFY(List(dialog)->isColumnHidden(3));
        QCOMPARE(List(dialog)->topLevelItem(0)->text(2), QString("Card Printer"));
    }

    void okGoesOnWithTheSelectedQueue() {
        SpoolerFile spooler = Spooler(kThreeQueues);
        WhenShown([](QueueChooserDlg& d) {
            QTreeWidget* list = List(d);
            list->setFocus();
            QTest::keyClick(list, Qt::Key_Down);
            QTest::mouseClick(Ok(d), Qt::LeftButton);
        });
        QCOMPARE(ChooseQueue(Services(spooler), "PrnSetup"),
                 std::optional<std::string>("Card Printer LAN"));
    }

    void doubleClickGoesOnWithThatQueue() {
        SpoolerFile spooler = Spooler(kThreeQueues);
        WhenShown([](QueueChooserDlg& d) {
            QTreeWidget* list = List(d);
            const QRect r = list->visualItemRect(list->topLevelItem(2));
            // As the window system delivers it: a click, then the double-click.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
        });
        QCOMPARE(ChooseQueue(Services(spooler), "FwLoader"), std::optional<std::string>("Office"));
    }

    void cancelChoosesNothing() {
        SpoolerFile spooler = Spooler(kThreeQueues);
        WhenShown([](QueueChooserDlg& d) { QTest::mouseClick(Cancel(d), Qt::LeftButton); });
        QCOMPARE(ChooseQueue(Services(spooler), "PrnSetup"), std::nullopt);
    }

    // An empty spooler and a missing one each say why nothing can be chosen.
    void nothingToChooseIsExplained_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("note");
        QTest::newRow("no queues")
            << QString("# none yet\n") << false << QString(choosertext::kNoQueues);
        QTest::newRow("no spooler") << QString() << true << QString(choosertext::kUnavailable);
    }
    void nothingToChooseIsExplained() {
        QFETCH(QString, text);
        QFETCH(bool, missing);
        QFETCH(QString, note);
        SpoolerFile spooler = missing ? SpoolerFile(dir_.filePath("absent.conf").toStdString())
                                      : Spooler(text.toUtf8().constData());
        std::vector<QueueEntry> queues;
        std::optional<std::vector<QueueEntry>> listed;
        if (ListQueues(Services(spooler), queues)) listed = queues;
        QCOMPARE(listed.has_value(), !missing);
        QueueChooserDlg dialog("PrnSetup", listed);
        QCOMPARE(List(dialog)->topLevelItemCount(), 0);
        QVERIFY(!Ok(dialog)->isEnabled());
        QCOMPARE(dialog.Chosen(), std::string());
        QLabel* label = dialog.findChild<QLabel*>("note");
        QVERIFY(!label->isHidden());
        QCOMPARE(label->text(), note);
    }
};

}  // namespace prn

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    prn::QueueChooserTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "queue_chooser_test.moc"
