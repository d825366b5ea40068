#pragma once
// PrnSetup's own icons, compiled in from assets/.

#include <QIcon>

namespace prn {

QIcon PrnSetupIcon();      // the window icon (16 and 32 pixels)
QIcon RefreshIcon();       // button 1034
QIcon CharsAbandonIcon();  // button 1040
QIcon CharsConfirmIcon();  // button 1042

}  // namespace prn
