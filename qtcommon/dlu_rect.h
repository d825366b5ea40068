#pragma once
// A control's place in a dialog template, in dialog units (horizontal: a
// quarter of the dialog font's average character width; vertical: an eighth
// of its height). Qt-free, so the layout tables and the code that reads them
// without a window can share it; DialogUnits (dialog_units.h) turns it into
// pixels.

namespace prn {

struct DluRect {
    int x, y, width, height;
};

}  // namespace prn
