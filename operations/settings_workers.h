#pragma once
// The read and write workers of the settings list.

#include <cstddef>

#include "operations/setup_window.h"
#include "operations/state.h"

namespace prn {

// Reads the blocks of the current category (all blocks of the mode on the
// first read), reports a refusal or a lost link, and refills the list.
void ReadThread(PrnSetupState& state, SetupWindow& window);

// Parses the list of the current category (or takes an imported file's
// blocks), writes them, waits for a restarting printer and reads again; the
// status monitor is paused meanwhile.
void WriteThread(PrnSetupState& state, SetupWindow& window);

// Parses the rows the list holds for a category back into the settings,
// showing the message of a refused value. False also when the category has
// no item table or the list has no rows for it.
bool ParseList(PrnSetupState& state, SetupWindow& window, size_t category);

// The blocks of the mode's full mask that are neither known nor failed and
// that a read can fetch: a read adds them to its category's blocks.
BlockMask UnreadBlocks(PrnSetupState& state);

// Refills the list of a category from the values held.
void FillCategoryList(PrnSetupState& state, SetupWindow& window, size_t category);

}  // namespace prn
