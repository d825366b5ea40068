#include "window/dialog/dialog_geometry.h"

#include "qtcommon/layout_fonts.h"

namespace prn {

QFont TemplateFont(int points) {
    // The templates name layout::kFontFamily; DialogFaceFamily stands for it.
    return LayoutFont(DialogFaceFamily(), points);
}

}  // namespace prn
