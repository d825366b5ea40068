#pragma once
// "Restore All" and "Clear Clean Info": one request bracketed by the mode
// switches 1 and 2, then the wait for the printer and a full read.

#include "operations/setup_window.h"
#include "operations/state.h"

namespace prn {

// Restore: ServiceCommand 0x240 in Client Mode, request 0x245 in Server Mode.
void RestoreThread(PrnSetupState& state, SetupWindow& window);
// Clear the cleaning record: request 0x252.
void ClearCleanInfoThread(PrnSetupState& state, SetupWindow& window);

}  // namespace prn
