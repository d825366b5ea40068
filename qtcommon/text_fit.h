#pragma once
// A label or button whose text is wider (or, wrapped, taller) than the
// place its layout gives it, even in the face the layout was drawn for,
// gets a smaller size of the same face, down to a floor; what still does not
// fit keeps its text whole as a tooltip.

class QWidget;

namespace prn {

// The smallest size tried, as a share of the control's own font size.
inline constexpr double kShrinkFloor = 0.75;

// Looks at every label, radio button and push button of `window` (call once
// the controls are placed and have their fonts).
void ShrinkTextsToFit(QWidget* window);

}  // namespace prn
