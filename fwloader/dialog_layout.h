#pragma once
// The updater dialog's template: its size and every control's place, in
// dialog units (horizontal: a quarter of the dialog font's average character
// width; vertical: an eighth of its height).

#include "qtcommon/dlu_rect.h"

namespace prn::fwlayout {

// Control ids.
inline constexpr int kIdExit = 2;
inline constexpr int kIdPath = 1002;
inline constexpr int kIdPathLabel = 1003;
inline constexpr int kIdUpdate = 1004;
inline constexpr int kIdProgress = 1005;
inline constexpr int kIdNormalRadio = 1006;
inline constexpr int kIdRootRadio = 1007;
inline constexpr int kIdRootLabel = 1008;
inline constexpr int kIdNormalLabel = 1009;
inline constexpr int kIdHelp = 1010;
inline constexpr int kIdPercent = 1015;

inline constexpr int kDialogWidth = 231;
inline constexpr int kDialogHeight = 189;
inline constexpr int kFontPoints = 9;
inline constexpr const char* kFontFamily = "MS Shell Dlg";

inline constexpr DluRect kPathLabel{31, 17, 169, 12};
inline constexpr DluRect kPath{30, 33, 169, 16};
inline constexpr DluRect kNormalRadio{32, 54, 8, 8};
inline constexpr DluRect kNormalLabel{43, 53, 82, 11};
inline constexpr DluRect kRootRadio{32, 68, 8, 8};
inline constexpr DluRect kRootLabel{43, 67, 82, 11};
inline constexpr DluRect kUpdate{58, 81, 51, 24};
inline constexpr DluRect kExit{121, 81, 51, 24};
inline constexpr DluRect kHelp{7, 108, 217, 74};
inline constexpr DluRect kProgress{30, 126, 169, 16};
inline constexpr DluRect kPercent{101, 147, 29, 15};

// The background bitmap.
inline constexpr int kBackgroundWidth = 400;
inline constexpr int kBackgroundHeight = 300;

}  // namespace prn::fwlayout
