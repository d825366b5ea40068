#pragma once
// Every text of PrnSetup's window and password dialogs that is not a control
// text of the layout tables (prnsetup/layout.h).

namespace prn::wtext {

// The caption: "<queue>_PrnConfig", or "PrnConfig" without a queue.
inline constexpr const char* kCaptionSuffix = "PrnConfig";
inline constexpr const char* kErrorCaption = "Error";

inline constexpr const char* kNameTooLong =
    "The printer name is too long: a printer queue name has at most 259 characters.";

// What the window is doing, beside "Parameter List:", and what it has done.
inline constexpr const char* kReading = "Reading the printer...";
inline constexpr const char* kWriting = "Writing to the printer...";
inline constexpr const char* kRestoring = "Restoring the printer...";
inline constexpr const char* kWritten = "Settings written.";
inline constexpr const char* kExported = "Settings exported.";
inline constexpr const char* kImported = "Settings imported: Write sends them.";

// Password dialogs.
inline constexpr const char* kVerifyCaption = "Password Verify";
inline constexpr const char* kChangeCaption = "Change Password";
inline constexpr const char* kPasswordLabel = "Password:";
inline constexpr const char* kPasswordCue = "Input a 6 byte length password please";
// The link control's text, "<a>%s</a>" with the target Qt's labels need.
inline constexpr const char* kLinkFormat = "<a href=\"change\">%1</a>";
inline constexpr const char* kChangeLink = "Change Password";
inline constexpr const char* kOldLabel = "Old Password:";
inline constexpr const char* kNewLabel = "New Password:";
inline constexpr const char* kConfirmLabel = "Confirm New Password:";
inline constexpr const char* kOldCue = "Input the old password";
inline constexpr const char* kNewCue = "Input the new password(6 byte lenght)";
inline constexpr const char* kConfirmCue = "Input the new password again(6 byte lenght)";
inline constexpr const char* kOk = "OK";
inline constexpr const char* kCancel = "Cancel";

inline constexpr const char* kEmptyPassword = "Input a empty password. Input again please !";
inline constexpr const char* kPasswordLength = "Input a 6 byte length password please";
inline constexpr const char* kPasswordsDiffer =
    "The two new passwords inputed are different. Input again please. ";

}  // namespace prn::wtext
