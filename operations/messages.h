#pragma once
// The texts, captions, icons and buttons of the message boxes the printer
// operations show. The two texts the operations share with the status strings
// come from the text catalogue, so they have one home.

#include <array>
#include <string>

namespace prn {

enum class MessageIcon { None, Error, Warning };
enum class MessageButtons { Ok, OkCancel };
// The answers, with the framework's values.
enum class MessageAnswer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

namespace msg {

inline constexpr const char* kErrorCaption = "Error";
inline constexpr const char* kWarningCaption = "Warning";
// The program's name, the caption of the boxes that carry the application's title.
inline constexpr const char* kAppTitle = "PrnSetup";

// "The connection is interrupted. ..." (ends with a blank).
const std::string& ConnectionInterrupted();
// "The printer's interface is busy."
const std::string& InterfaceBusy();
// "No Printer".
const std::string& NoPrinter();

inline constexpr const char* kNotReady =
    "The printer's interface config is changed or the printer is power down. Retry again after "
    "reconfigure the interface or power on the printer.";
inline constexpr const char* kFactoryEdsWarning =
    "Current EDS Type is \"Factory EDS\". If you write printer now, it will change the "
    "parameters that used in printer setting restoring. Click \"OK\" to continue, and \"Cancel\" "
    "to exit. ";
inline constexpr const char* kWrongPassword = "Input a wrong password. Input again please !";
inline constexpr const char* kWrongOldPassword =
    "The old password inputed is wrong. Input again please.";
// A new password whose code-page form does not fit the printer's six bytes.
inline constexpr const char* kPasswordTooLong =
    "The new password does not fit in the printer's six bytes. Use fewer or simpler characters.";
inline constexpr const char* kCharsTooLong = "Length of customer characters can not more than 26";
// The confirm of the customer characters when the link has no write for them.
inline constexpr const char* kCharsWriteUnsupported =
    "Changing the customer characters is not supported over this link. Nothing was sent.";
// Restore All in Service Mode, whose request the link has no packet for.
inline constexpr const char* kServiceRestoreUnsupported =
    "Restore All is not supported in Service Mode over this link. Nothing was sent.";
inline constexpr const char* kImportInvalid = "Please import correctd config file.";
inline constexpr const char* kExportFailed = "Export Failed";
// Export stopped: blocks of the file could not be read from the printer.
std::string ExportUnread(const std::string& blockNames);
// Export done, but the printer refuses these blocks: the file holds the bytes held.
std::string ExportRefusedKept(const std::string& blockNames);

}  // namespace msg

// The entries of the customer-characters drop-down lists, in index order.
inline constexpr std::array<const char*, 3> kPlacementNames = {"Left", "Center", "Scroll"};
inline constexpr std::array<const char*, 2> kVisibilityNames = {"Hide", "Show"};

}  // namespace prn
