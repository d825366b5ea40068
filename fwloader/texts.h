#pragma once
// Every text FwLoader shows: window texts, message texts and titles.

namespace prn::fwtext {

// Update procedure messages. Where a message has no title of its own the
// message text doubles as the title.
inline constexpr const char* kNoPrinter =
    "Found no printer online. Confirm the driver's port number and ensure the printer is power "
    "on.";
inline constexpr const char* kNotReady =
    "The printer is not run in \"ready print\" status, or the printer have error occured. Update "
    "fail.";
inline constexpr const char* kWrongPortType =
    "The printer's port type is not support to update in current update mode. Change the "
    "driver's port type or update mode, and try again later.";
inline constexpr const char* kSendFailed = "Version update fail !";
inline constexpr const char* kSent =
    "FW file is sent successful. Continue the next operation follow the printer's LCD tip.";
// A firmware file that exists but cannot be read, or holds nothing to send.
inline constexpr const char* kFileUnreadable = "The firmware file cannot be read.";
inline constexpr const char* kFileEmpty = "The firmware file is empty.";
inline constexpr const char* kFileTooLarge = "The firmware file is too large.";

inline constexpr const char* kTitleError = "Error";
inline constexpr const char* kTitleFinish = "Finish";

// The percent text under the progress bar (printf form).
inline constexpr const char* kPercentFormat = "%d%%";

// Window.
inline constexpr const char* kCaption = "FwLoader";
inline constexpr const char* kTitleSuffix = "FW Update";  // "<queue>_FW Update"
inline constexpr const char* kPathLabel = "Firmware File Path:";
inline constexpr const char* kNormalMode = "Update in Normal Mode";
inline constexpr const char* kRootMode = "Update in ROOT Mode";
inline constexpr const char* kUpdateButton = "Update";
inline constexpr const char* kExitButton = "Exit";
inline constexpr const char* kPercentInitial = "00.00%";
inline constexpr const char* kHelp =
    "Update in Normal Mode:\r\n"
    "    Printer is in \"ready print\" status when begin to send FW file to printer. You can "
    "update FPGA-FW, Sub-FW, Main-FW in this mode.\r\n"
    "\r\n"
    "Update in ROOT Mode:\r\n"
    "    Printer is run in Updata mode when begin to send FW file to printer. You can update "
    "SubBoot-FW, MainBoot-FW, FPGA-FW, Sub-FW, Main-FW in this mode.";
inline constexpr const char* kNoPath = "Please select a firmware file suffix with \".mot\".";
inline constexpr const char* kNoFile = "The file selected is not exist. Select again later.";

// The browse button's file filter; Qt takes the pattern from the
// parentheses, so the text stands as it is.
inline constexpr const char* kFileFilter = "Mot File(*.mot)";

}  // namespace prn::fwtext
