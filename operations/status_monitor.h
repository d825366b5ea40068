#pragma once
// The status monitor: polls the printer's status block, turns it into the
// four texts of the "Printer Info" group and has the window show them.

#include "operations/setup_window.h"
#include "operations/state.h"
#include "params/blocks.h"

namespace prn {

// The four texts of a status block image. busy: the printer refused the
// last poll, shown as the sub-status "The printer's interface is busy."
StatusTexts MakeStatusTexts(const Block32& image, bool busy);

// Runs until the window closes: a poll every status interval, or at once
// when RefreshEvent is set; nothing while MonitorPaused is set.
void StatusThread(PrnSetupState& state, SetupWindow& window);

// The refresh button (1034): an immediate poll and a customer-characters read.
void OnRefresh(PrnSetupState& state, SetupWindow& window);

}  // namespace prn
