/*
 * Constant templates for PrnSetup's dialogs. Each Control row combines an id, a Kind, a run-time
 * text, a DluRect place, start-state bits and a Font choice. The main window's rows sit in
 * kMainControls, followed by its font sizes, activity-line place and list columns. The two
 * password dialogs need only sizes and places, since each of their few controls has its own named
 * DluRect.
 */
#pragma once
// The templates of PrnSetup's dialogs: size, font and every control's id,
// kind, run-time text, place (dialog units: x, y, width, height) and start
// state. The window builds its controls from these tables.

#include <array>

#include "qtcommon/dlu_rect.h"

namespace prn::layout {

// The sort of widget a row stands for; each row in kMainControls carries exactly one Kind.
enum class Kind {
    Label,
    RightLabel,
    GroupBox,
    Tree,
    List,
    CenteredReadOnlyEdit,
    ReadOnlyMultiEdit,
    DropDown,
    PushButton,
    IconButton,
    Radio,
};

// Which of the window's fonts a row uses: Dialog is the kMainFontPoints face, and the other three
// match the pixel sizes further down.
enum class Font { Dialog, Tree, List, Button };

// Start-state bits.
inline constexpr unsigned kDisabled = 1;
// Bits combine with |, so kDisabled | kHidden (3) starts "Clear Clean Info" both greyed and
// invisible.
inline constexpr unsigned kHidden = 2;
// With Radio rows this marks the button that starts selected; "User Setting Menu" carries kHidden
// | kChecked (6).
inline constexpr unsigned kChecked = 4;

// One control of a template; an empty text means the window fills it in at run time.
struct Control {
    int id;
    Kind kind;
    const char* text;
    // Dialog units in x, y, width, height order, not pixels.
    DluRect rect;
    unsigned state;
    Font font;
};

// Dialog 102, the main window.
inline constexpr int kMainWidth = 411;
// The main dialog's size in dialog units, 411 by 366.
inline constexpr int kMainHeight = 366;
inline constexpr int kMainFontPoints = 9;
inline constexpr const char* kFontFamily = "MS Shell Dlg";

// Ids without a name elsewhere (the others are in operations/control_ids.h).
inline constexpr int kIdDescription = 1003;
// Ids of labels and group boxes that no other file refers to by name.
inline constexpr int kIdParamLabel = 1009;
inline constexpr int kIdListLabel = 1010;
inline constexpr int kIdIntroLabel = 1011;
inline constexpr int kIdImportedLabel = 1012;
inline constexpr int kIdModeGroup = 1013;
inline constexpr int kIdEdsGroup = 1015;
inline constexpr int kIdInfoGroup = 1028;
inline constexpr int kIdCharsLabel = 1032;

// The degree-Celsius sign of the two temperature labels.
inline constexpr const char* kDegree = "\u2103";

// Rows 1039 (Modify) and 1040 share the place {274, 61}; 1040 starts hidden, so only one of them
// shows at a time. Row 1005 (Read) is the only command button in the right column that starts
// enabled besides Restore All, Import Config and Exit.
inline constexpr Control kMainControls[] = {
    {1009, Kind::Label, "Parameter Item:", {7, 6, 80, 10}, 0, Font::Dialog},
    {1000, Kind::Tree, "", {7, 20, 90, 249}, 0, Font::Tree},
    {1028, Kind::GroupBox, "Printer Info", {100, 5, 213, 82}, 0, Font::Dialog},
    {1024, Kind::RightLabel, "Head Temperature:", {103, 16, 48, 17}, 0, Font::Dialog},
    {1025, Kind::CenteredReadOnlyEdit, "", {156, 18, 30, 12}, 0, Font::Dialog},
    {1035, Kind::Label, kDegree, {190, 18, 10, 9}, 0, Font::Dialog},
    {1034, Kind::IconButton, "", {204, 14, 16, 16}, 0, Font::Dialog},
    {1026, Kind::RightLabel, "Heater roller Temperature:", {224, 16, 32, 17}, 0, Font::Dialog},
    {1027, Kind::CenteredReadOnlyEdit, "", {258, 18, 30, 12}, 0, Font::Dialog},
    {1036, Kind::Label, kDegree, {294, 18, 10, 9}, 0, Font::Dialog},
    {1031, Kind::RightLabel, "Main Status:", {105, 37, 54, 9}, 0, Font::Dialog},
    {1029, Kind::CenteredReadOnlyEdit, "", {163, 37, 50, 12}, 0, Font::Dialog},
    {1030, Kind::CenteredReadOnlyEdit, "", {219, 37, 87, 12}, 0, Font::Dialog},
    {1032, Kind::RightLabel, "Customer Characters:", {109, 58, 42, 18}, 0, Font::Dialog},
    {1038, Kind::ReadOnlyMultiEdit, "", {156, 55, 77, 29}, 0, Font::Dialog},
    {1041, Kind::DropDown, "", {236, 56, 36, 50}, kDisabled, Font::Dialog},
    {1043, Kind::DropDown, "", {236, 71, 37, 31}, kDisabled, Font::Dialog},
    {1039, Kind::PushButton, "Modify", {274, 61, 36, 16}, kDisabled, Font::Dialog},
    {1040, Kind::IconButton, "", {274, 61, 16, 16}, kHidden, Font::Dialog},
    {1042, Kind::IconButton, "", {294, 61, 16, 16}, kHidden, Font::Dialog},
    {1010, Kind::Label, "Parameter List:", {100, 88, 76, 10}, 0, Font::Dialog},
    {1002, Kind::List, "", {100, 101, 213, 168}, 0, Font::List},
    {1012, Kind::RightLabel, "Imported File", {101, 274, 34, 18}, 0, Font::Dialog},
    {1037, Kind::ReadOnlyMultiEdit, "", {140, 272, 173, 22}, 0, Font::Dialog},
    {1011, Kind::Label, "Introduction:", {7, 283, 59, 11}, 0, Font::Dialog},
    {1003, Kind::ReadOnlyMultiEdit, "", {7, 297, 308, 61}, 0, Font::List},
    {1013, Kind::GroupBox, "Printer Menu Mode", {319, 19, 85, 60}, 0, Font::Dialog},
    {1014, Kind::Radio, "User Mode", {330, 32, 67, 19}, kChecked, Font::List},
    {1016, Kind::Radio, "Service Mode", {330, 53, 67, 19}, 0, Font::List},
    {1046,
     Kind::PushButton,
     "Clear Clean Info",
     {327, 81, 67, 23},
     kDisabled | kHidden,
     Font::Dialog},
    {1015, Kind::GroupBox, "Menu Type", {319, 86, 85, 60}, kHidden, Font::List},
    {1017, Kind::Radio, "User Setting Menu", {326, 98, 67, 19}, kHidden | kChecked, Font::List},
    {1018,
     Kind::Radio,
     "Factory Setting Menu",
     {326, 113, 67, 19},
     kHidden | kDisabled,
     Font::List},
    {1005, Kind::PushButton, "Read", {327, 136, 67, 23}, 0, Font::Button},
    {1004, Kind::PushButton, "Write", {327, 166, 67, 23}, kDisabled, Font::Button},
    {1044, Kind::Radio, "Write present config", {328, 193, 75, 19}, kDisabled, Font::List},
    {1045, Kind::Radio, "Write all config", {328, 216, 75, 18}, kDisabled | kChecked, Font::List},
    {3, Kind::PushButton, "Restore All", {327, 242, 67, 23}, 0, Font::Button},
    {4, Kind::PushButton, "Import Config", {327, 271, 67, 23}, 0, Font::Button},
    {5, Kind::PushButton, "Export Config", {327, 299, 67, 23}, kDisabled, Font::Button},
    {2, Kind::PushButton, "Exit", {327, 333, 67, 23}, 0, Font::Button},
};

// Pixel sizes of the window's fonts.
inline constexpr int kTreeFontPixels = 18;
// The list and button fonts share 15 pixels, while the tree font is larger at 18.
inline constexpr int kListFontPixels = 15;
inline constexpr int kButtonFontPixels = 15;

// The activity line: right of "Parameter List:" (1010), above the list,
// where it moves nothing (dialog units).
inline constexpr DluRect kActivityRect{178, 88, 135, 10};
// How long a "done" note stays, in milliseconds.
inline constexpr int kDoneNoteMs = 4000;

// The list's columns: header, width in pixels (all centred).
struct Column {
    // Text shown in the column's header.
    const char* header;
    // Starting width in pixels; the four columns add up to 360.
    int width;
};
// Column order here is the order of cells in each list row: item, status, units, attribute.
inline constexpr std::array<Column, 4> kColumns = {
    {{"Item", 120}, {"Status", 120}, {"Units", 60}, {"Attribute", 60}}};
// FillList's starting widths: columns 0 and 1, columns 2 and 3.
inline constexpr int kFillWideColumn = 100;
// FillList starts at 100, 100, 60 and 60 pixels, narrower than kColumns' 120, 120, 60 and 60 for
// the first two columns.
inline constexpr int kFillNarrowColumn = 60;

// Dialog 403, password verification.
inline constexpr int kPasswordFontPoints = 8;
// Dialog 403's size in dialog units, 242 by 92, with the smaller kPasswordFontPoints face.
inline constexpr int kVerifyWidth = 242;
inline constexpr int kVerifyHeight = 92;
// The verify dialog's controls from top to bottom: label and edit on one row, the link below them,
// then OK and Cancel side by side.
inline constexpr DluRect kVerifyLabel{21, 31, 48, 13};
inline constexpr DluRect kVerifyEdit{74, 29, 143, 17};
inline constexpr DluRect kVerifyLink{75, 51, 70, 11};
inline constexpr DluRect kVerifyOk{45, 67, 62, 18};
inline constexpr DluRect kVerifyCancel{135, 67, 62, 18};

// Dialog 404, password change.
inline constexpr int kChangeWidth = 242;
// Dialog 404 keeps dialog 403's width of 242 but is taller, at 157, to hold three label and edit
// rows.
inline constexpr int kChangeHeight = 157;
inline constexpr DluRect kOldLabel{7, 31, 71, 13};
inline constexpr DluRect kOldEdit{81, 29, 136, 17};
inline constexpr DluRect kNewLabel{7, 62, 71, 13};
inline constexpr DluRect kNewEdit{81, 60, 136, 17};
// This label is 21 units high, not 13 like the others, so its text can run onto a second line.
inline constexpr DluRect kConfirmLabel{7, 89, 71, 21};
inline constexpr DluRect kConfirmEdit{81, 91, 136, 17};
inline constexpr DluRect kChangeOk{45, 132, 62, 18};
// Cancel sits 90 units right of OK, the same spacing as in the verify dialog.
inline constexpr DluRect kChangeCancel{135, 132, 62, 18};

// A password is one to six digits; a new one exactly six.
inline constexpr int kPasswordMaxLength = 6;

}  // namespace prn::layout
