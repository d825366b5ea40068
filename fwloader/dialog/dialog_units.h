#pragma once
// Dialog units to pixels. A horizontal unit is a quarter of the dialog
// font's average character width, a vertical unit an eighth of its height;
// the average width is measured over the 52 letters, as dialog templates
// define it.

#include <QFont>
#include <QRect>
#include <QSize>

#include "fwloader/dialog_layout.h"

namespace prn {

// The dialog's font: the template's face when the system has it, else the
// application's, at the template's size.
QFont DialogFont();

class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font);

    int BaseX() const { return baseX_; }  // average character width, pixels
    int BaseY() const { return baseY_; }  // character height, pixels

    int X(int units) const;
    int Y(int units) const;
    QSize ToPixels(int width, int height) const { return {X(width), Y(height)}; }
    QRect ToPixels(const fwlayout::DluRect& r) const;

  private:
    int baseX_;
    int baseY_;
};

}  // namespace prn
