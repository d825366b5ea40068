#pragma once
// FwLoader's own pictures, compiled in from assets/.

#include <QIcon>
#include <QPixmap>

namespace prn {

// The window icon (16, 32 and 48 pixels).
QIcon FwLoaderIcon();
// The dialog's background, 400 x 300, tiled as a pattern brush.
QPixmap FwLoaderBackground();

}  // namespace prn
