#pragma once
// What the workers and the two monitor messages do to the window's controls.

#include "operations/setup_window.h"
#include "operations/state.h"

namespace prn {

// Disables Read, Write, the tree, the list, both mode radios, both EDS
// radios, Restore All, Import and Export Config, refresh and the two
// write-config radios.
void DisableControls(SetupWindow& window);
// Enables Read, the tree, the list, both mode radios, User EDS, Restore All,
// Exit, refresh and Import Config, and Factory EDS only in Server Mode.
// Write, Export Config and the write-config radios are left to the caller.
void EnableControls(const PrnSetupState& state, SetupWindow& window);
// Write (1004) and Export Config (5) follow ValuesValid.
void EnableWriteByValues(const PrnSetupState& state, SetupWindow& window);

// Forgets an imported configuration file: the flag, the file name control
// and its stored path, and the two write-config radios.
void ForgetImport(PrnSetupState& state, SetupWindow& window);

// WM_PAUSE_MONITOR, on the window thread. It needs LinkLock; it only tries
// to take it, so the window thread never waits for a worker that may be
// waiting for the window. False: the lock is busy, nothing was done; call
// again (from a timer) until it returns true, and only then let the sender
// go on. The window refreshes its display afterwards.
bool TryPauseMonitor(PrnSetupState& state, SetupWindow& window);
// WM_RESUME_MONITOR, on the window thread; takes no lock. The window
// refreshes its display afterwards.
void ResumeMonitor(PrnSetupState& state, SetupWindow& window);

// The customer-characters row: editing ("Modify", 1039) and showing (1040).
void EnterCharsEditing(SetupWindow& window);
void LeaveCharsEditing(SetupWindow& window);

}  // namespace prn
