// The window's Qt tests: the editable list on its own, then the main window
// against the simulated printer.

#include <QApplication>
#include <QtTest>
#include <memory>

QObject* MakeEditListTest();
QObject* MakePrnSetupDlgTest();

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int failed = 0;
    for (auto make : {MakeEditListTest, MakePrnSetupDlgTest}) {
        std::unique_ptr<QObject> test(make());
        failed += QTest::qExec(test.get(), argc, argv);
    }
    return failed == 0 ? 0 : 1;
}
