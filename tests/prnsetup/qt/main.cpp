// The window's Qt tests: the editable list on its own, then the main window
// against the simulated printer.

#include "tests/support/qt_test_main.h"

QObject* MakeEditListTest();
QObject* MakePrnSetupDlgTest();

int main(int argc, char** argv) {
    return prn::test::RunQtTests(argc, argv, {MakeEditListTest, MakePrnSetupDlgTest});
}
