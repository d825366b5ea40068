#include "window/dialog/dialog_geometry.h"

#include <QApplication>

namespace prn {

QFont TemplateFont(int points) {
    QFont font = QApplication::font();
    font.setFamilies({QString::fromUtf8(layout::kFontFamily), font.family()});
    font.setPointSize(points);
    return font;
}

}  // namespace prn
