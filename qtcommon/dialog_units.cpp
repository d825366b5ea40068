/*
 * Measures the dialog font once, then scales dialog units to pixels by rounded multiplication.
 */
#include "qtcommon/dialog_units.h"

#include <QFontMetrics>

namespace prn {
namespace {

// Rounded a * b / c, as the window system scales dialog units.
int MulDiv(int a, int b, int c) {
    // Doubling the product and adding c before dividing by 2c rounds halves up: 5*7/4 = 8.75, and
    // (70+4)/8 = 9.
    return static_cast<int>((static_cast<long long>(a) * b * 2 + c) / (2 * c));
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // letters/26 is twice the average over 52 letters, and adding 1 before halving rounds it. For
    // example, 364 pixels gives 14, then 7.
    baseX_ = (letters / 26 + 1) / 2;
    baseY_ = metrics.height();
}

int DialogUnits::X(int units) const {
    return MulDiv(units, baseX_, 4);
}
int DialogUnits::Y(int units) const {
    return MulDiv(units, baseY_, 8);
}

QRect DialogUnits::ToPixels(const DluRect& r) const {
    return {X(r.x), Y(r.y), X(r.width), Y(r.height)};
}

}  // namespace prn
