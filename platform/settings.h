#pragma once
// The settings of the operating-system stand-ins: environment variables, read
// afresh on every call (tests change them with setenv). An unset or empty
// variable gives the default. The README lists every variable.

#include <string>
#include <vector>

namespace prn::settings {

// PRNSETUP_SPOOLER: the spooler description file (the programs read it only
// when the variable is set; CUPS otherwise). Default: the file
// $XDG_CONFIG_HOME/prnsetup/spooler.conf ($HOME/.config when XDG_CONFIG_HOME
// is unset) when it exists, else /etc/prnsetup/spooler.conf.
std::string SpoolerFile();

// Whether PRNSETUP_SPOOLER is set: the tools then take their queues from the
// spooler description file instead of CUPS.
bool SpoolerFileGiven();

// PRNSETUP_USB_DIR: the folder where simulated USB printers register.
// Default: $XDG_RUNTIME_DIR/prnsetup/usb, else /tmp/prnsetup-<uid>/usb.
std::string UsbDir();

// PRNSETUP_DATA_DIR: the folder holding the status-strings file. Default: the
// data folder beside the running program (DataDirBeside), else the installed
// data folder (<prefix>/share/prnsetup).
std::string DataDir();

// The data folder beside the program at `executable`: <dir>/../share/prnsetup
// (an install moved elsewhere), else <dir>/../data (the build tree), the first
// that is a folder; empty when neither is.
std::string DataDirBeside(const std::string& executable);

// PRNSETUP_CODEPAGE: the iconv name of the code page of the printer's byte
// strings. Default "CP1252".
std::string CodePage();

// PRNSETUP_MODULE_DEST: the network module protocol's destination address.
// Default "255.255.255.255".
std::string ModuleDest();

// PRNSETUP_MODULE_LOCAL split on ',' (blanks around items and empty items
// dropped). Empty when unset: the caller then uses the host's addresses.
std::vector<std::string> ModuleLocal();

// PRNSETUP_MODULE_LOGIN / PRNSETUP_MODULE_PASSWORD: the network module's
// login. Both default to "kovex". Secrets: callers never print or log them.
std::string ModuleLogin();
std::string ModulePassword();

// PRNSETUP_PIPE_DIR: the folder of the status pipe. Default:
// $XDG_RUNTIME_DIR/prnsetup, else /tmp/prnsetup-<uid>.
std::string PipeDir();

// PRNSETUP_PIPE_ACK_MS: how long the print backend waits for a PrnSetup's
// acknowledgement of "StartPrintJob" before it prints without it. Default
// 10000.
int PipeAckWaitMs();

// PRNSETUP_USB_DEV_ROOT: where the kernel's usblp nodes (lpN) are. Default
// "/dev/usb".
std::string UsbDevRoot();

// PRNSETUP_USB_LOCK_DIR: where the per-device lock files of real USB
// printers (reached through libusb) live, shared by every user's programs.
// Default "/run/lock".
std::string UsbLockDir();

}  // namespace prn::settings
