/*
 * Chooses the layouts' font faces. The dialog face is Tahoma when present or loadable from the
 * listed files, else the default face. The default face is Liberation Sans when installed, else
 * the application's font. Each choice is made once and cached, and the font builders list the
 * chosen family ahead of the application's family.
 */
#include "qtcommon/layout_fonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace prn {
namespace {

// Where fonts-wine installs its Tahoma-compatible faces.
constexpr const char* kTahomaFiles[] = {"/usr/share/wine/fonts/tahoma.ttf",
                                        "/usr/share/wine/fonts/tahomabd.ttf"};
constexpr const char* kTahoma = "Tahoma";
constexpr const char* kLiberationSans = "Liberation Sans";
// The face the dialog templates name; a logical face, never installed.
constexpr const char* kShellDialogFace = "MS Shell Dlg";

bool HasFamily(const QString& family) {
    return QFontDatabase::families().contains(family, Qt::CaseInsensitive);
}

}  // namespace

QString DialogFaceFamily() {
    // Initialised on the first call only, so later font changes do not alter the cached family.
    static const QString family = [] {
        const QString tahoma = QString::fromUtf8(kTahoma);
        // The files are added only when Tahoma is absent. A failed load is not checked here; the
        // HasFamily test below decides.
        if (!HasFamily(tahoma))
            for (const char* file : kTahomaFiles)
                QFontDatabase::addApplicationFont(QString::fromUtf8(file));
        return HasFamily(tahoma) ? tahoma : DefaultFaceFamily();
    }();
    return family;
}

QString DefaultFaceFamily() {
    static const QString family = [] {
        const QString liberation = QString::fromUtf8(kLiberationSans);
        return HasFamily(liberation) ? liberation : QGuiApplication::font().family();
    }();
    return family;
}

QFont LayoutFont(const QString& family, int points) {
    QFont font = QGuiApplication::font();
    // The application's family serves when the chosen one is missing or lacks a character.
    font.setFamilies({family, font.family()});
    font.setPointSize(points);
    return font;
}

QFont DialogFont(const char* templateFace, int points) {
    const QString face = QString::fromUtf8(templateFace);
    // The comparison ignores case, so "ms shell dlg" also maps to the dialog face.
    return LayoutFont(face.compare(QString::fromUtf8(kShellDialogFace), Qt::CaseInsensitive) == 0
                          ? DialogFaceFamily()
                          : face,
                      points);
}

QFont DefaultFaceFont(int pixels, bool bold) {
    // Built from the family alone, so unlike LayoutFont it lists no fallback family.
    QFont font(DefaultFaceFamily());
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

}  // namespace prn
