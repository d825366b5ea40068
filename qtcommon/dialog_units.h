#pragma once
// Dialog units to pixels. A horizontal unit is a quarter of the dialog
// font's average character width, a vertical unit an eighth of its height;
// the average width is measured over the 52 letters, as dialog templates
// define it.

#include <QFont>
#include <QRect>
#include <QSize>

#include "qtcommon/dlu_rect.h"

namespace prn {

class DialogUnits {
  public:
    explicit DialogUnits(const QFont& font);

    int BaseX() const { return baseX_; }  // average character width, pixels
    int BaseY() const { return baseY_; }  // character height, pixels

    int X(int units) const;
    int Y(int units) const;
    QSize ToPixels(int width, int height) const { return {X(width), Y(height)}; }
    QRect ToPixels(const DluRect& r) const;

  private:
    int baseX_;
    int baseY_;
};

}  // namespace prn
