#pragma once
// Starting the workers from the window's commands, and ending them when the
// window closes. Every worker runs on a thread of state.Workers, so none
// outlives the state; after BeginShutdown no worker calls into the window.

#include <string>

#include "operations/setup_window.h"
#include "operations/state.h"

namespace prn {

// Each returns false when the window is closing (nothing started).
bool StartReadThread(PrnSetupState& state, SetupWindow& window);
bool StartWriteThread(PrnSetupState& state, SetupWindow& window);
bool StartRestoreThread(PrnSetupState& state, SetupWindow& window);
bool StartClearCleanInfoThread(PrnSetupState& state, SetupWindow& window);
bool StartStatusThread(PrnSetupState& state, SetupWindow& window);
bool StartCharsReadThread(PrnSetupState& state, SetupWindow& window);

// The Read button (after the list's editor has been closed): forgets an
// imported file and starts a read.
void OnRead(PrnSetupState& state, SetupWindow& window);
// "Restore All" (after the list's editor has been closed).
void OnRestore(PrnSetupState& state, SetupWindow& window);
// A category chosen in the tree (while UiReady): it becomes the current one;
// a read starts unless a print job owns the printer or an imported file is
// pending; the list shows the values held meanwhile. The window resets the
// list's editing state and clears the description pane itself.
void OnCategorySelected(PrnSetupState& state, SetupWindow& window, size_t category);

// The first half of the window's shut-down: clears UiReady, sets Closing,
// ends a print-job pause, wakes the status monitor and refuses new workers.
void BeginShutdown(PrnSetupState& state);
// Joins the workers that have ended; true once none runs. The window calls
// it from a timer while its event loop keeps serving the workers' calls.
bool ShutdownFinished(PrnSetupState& state);
// Waits for every worker (for callers that need not serve the workers).
void FinishShutdown(PrnSetupState& state);

}  // namespace prn
