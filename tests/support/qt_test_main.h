#pragma once
// main() of a Qt Test program with one or more test classes, so that ctest
// can run each test function as its own test (prn_qt_test in cmake/):
//
//   PROGRAM --list-functions            one line "CLASS FUNCTION" per function
//   PROGRAM --class CLASS FUNCTION ...  that function of that class alone
//   PROGRAM [QT TEST OPTIONS]           every class in turn, as QTest::qExec
//
// CLASS is the class name with its namespace ("prn::EditListTest").

#include <QApplication>
#include <QMetaMethod>
#include <QtTest>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace prn::test {

// The test functions of `test`, as Qt Test picks them: private slots without
// parameters, other than the set-up and clean-up slots and the data slots.
inline std::vector<std::string> QtTestFunctions(const QObject& test) {
    const QMetaObject* meta = test.metaObject();
    std::vector<std::string> out;
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        if (m.methodType() != QMetaMethod::Slot || m.access() != QMetaMethod::Private ||
            m.parameterCount() != 0)
            continue;
        const std::string name = m.name().toStdString();
        if (name == "initTestCase" || name == "cleanupTestCase" || name == "init" ||
            name == "cleanup" || name.ends_with("_data"))
            continue;
        out.push_back(name);
    }
    return out;
}

inline int RunQtTests(int argc, char** argv, std::vector<std::function<QObject*()>> makers) {
    QApplication app(argc, argv);
    std::vector<std::unique_ptr<QObject>> tests;
    for (const auto& make : makers) tests.emplace_back(make());

    if (argc == 2 && std::strcmp(argv[1], "--list-functions") == 0) {
        for (const auto& t : tests)
            for (const std::string& f : QtTestFunctions(*t))
                std::printf("%s %s\n", t->metaObject()->className(), f.c_str());
        return 0;
    }
    if (argc >= 4 && std::strcmp(argv[1], "--class") == 0) {
        for (const auto& t : tests) {
            if (std::strcmp(t->metaObject()->className(), argv[2]) != 0) continue;
            std::vector<char*> args{argv[0]};
            args.insert(args.end(), argv + 3, argv + argc);
            return QTest::qExec(t.get(), static_cast<int>(args.size()), args.data());
        }
        std::fprintf(stderr, "%s: no test class %s\n", argv[0], argv[2]);
        return 2;
    }
    int failed = 0;
    for (const auto& t : tests) failed += QTest::qExec(t.get(), argc, argv);
    return failed == 0 ? 0 : 1;
}

}  // namespace prn::test
