/*
 * Builds PrnSetup's icons from PNG files in the Qt resource system under :/prnsetup/.
 */
#include "prnsetup/dialog/assets.h"

namespace prn {

QIcon PrnSetupIcon() {
    // Two files in one icon let Qt pick the size nearest to the one drawn.
    QIcon icon;
    icon.addFile(QStringLiteral(":/prnsetup/prnsetup-16.png"));
    icon.addFile(QStringLiteral(":/prnsetup/prnsetup.png"));
    return icon;
}

QIcon RefreshIcon() {
    return QIcon(QStringLiteral(":/prnsetup/refresh.png"));
}

QIcon CharsAbandonIcon() {
    return QIcon(QStringLiteral(":/prnsetup/chars-abandon.png"));
}

QIcon CharsConfirmIcon() {
    return QIcon(QStringLiteral(":/prnsetup/chars-confirm.png"));
}

}  // namespace prn
