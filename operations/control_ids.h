#pragma once
// Control ids of the main window that the workers touch, the two
// cross-thread window messages and the display timer.

namespace prn::ctl {

inline constexpr int Exit = 2;
inline constexpr int RestoreAll = 3;
inline constexpr int ImportConfig = 4;
inline constexpr int ExportConfig = 5;
inline constexpr int Tree = 1000;
inline constexpr int List = 1002;
inline constexpr int Description = 1003;
inline constexpr int Write = 1004;
inline constexpr int Read = 1005;
inline constexpr int ClientMode = 1014;
inline constexpr int ServerMode = 1016;
inline constexpr int UserEds = 1017;
inline constexpr int FactoryEds = 1018;
inline constexpr int Refresh = 1034;
inline constexpr int ImportedFile = 1037;
inline constexpr int CharsText = 1038;
inline constexpr int Modify = 1039;
inline constexpr int CharsAbandon = 1040;
inline constexpr int CharsPlacement = 1041;
inline constexpr int CharsConfirm = 1042;
inline constexpr int CharsVisibility = 1043;
inline constexpr int WritePresentConfig = 1044;
inline constexpr int WriteAllConfig = 1045;
inline constexpr int ClearCleanInfo = 1046;

// The status texts' read-only edits.
inline constexpr int HeadTemp = 1025;
inline constexpr int HeaterTemp = 1027;
inline constexpr int MainStatus = 1029;
inline constexpr int SubStatus = 1030;

}  // namespace prn::ctl

namespace prn {

// Sent synchronously by workers; the window runs the handlers of
// operations/monitor_messages.h on its own thread.
inline constexpr int WM_RESUME_MONITOR = 1932;
inline constexpr int WM_PAUSE_MONITOR = 1933;

// The display timer: copies the four status texts into their controls.
inline constexpr int kDisplayTimerId = 1;

}  // namespace prn
