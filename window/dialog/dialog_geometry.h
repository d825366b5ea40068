#pragma once
// Places controls of the layout tables (window/layout.h) in pixels.

#include <QFont>
#include <QRect>
#include <QWidget>

#include "fwloader/dialog/dialog_units.h"
#include "window/layout.h"

namespace prn {

// The templates' font (the face that stands for "MS Shell Dlg") at points.
QFont TemplateFont(int points);

inline QRect ToPixels(const DialogUnits& units, const layout::Rect& r) {
    return {units.X(r.x), units.Y(r.y), units.X(r.width), units.Y(r.height)};
}

inline void Place(QWidget* widget, const DialogUnits& units, const layout::Rect& r) {
    widget->setGeometry(ToPixels(units, r));
}

}  // namespace prn
