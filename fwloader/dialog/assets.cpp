/*
 * Loads FwLoader's window icon at three sizes, and its background bitmap, from Qt resource paths
 * under :/fwloader/.
 */
#include "fwloader/dialog/assets.h"

namespace prn {

QIcon FwLoaderIcon() {
    QIcon icon;
    icon.addFile(QStringLiteral(":/fwloader/fwloader-16.png"));
    icon.addFile(QStringLiteral(":/fwloader/fwloader.png"));
    icon.addFile(QStringLiteral(":/fwloader/fwloader-48.png"));
    return icon;
}

QPixmap FwLoaderBackground() {
    return QPixmap(QStringLiteral(":/fwloader/fwloader_background.bmp"));
}

}  // namespace prn
