#pragma once
// The customer characters: a short text of the customer's with its
// placement and visibility, kept by the printer and shown in the "Printer
// Info" group (edit 1038, lists 1041 and 1043).

#include <cstdint>
#include <span>

#include "operations/setup_window.h"
#include "operations/state.h"

namespace prn {

// The longest text, in code-page bytes, that the confirm button accepts.
inline constexpr size_t kCharsTextLimit = 26;
// The text field of the record holds this many bytes before its terminator.
inline constexpr size_t kCharsTextMax = 25;

// Reads the record once and shows it.
void CharsReadThread(PrnSetupState& state, SetupWindow& window);

// Builds the record from the controls and writes it. The printer protocol
// has no packet for that write yet, so as things stand nothing is sent and
// the controls stay as they are.
void CharsWriteThread(PrnSetupState& state, SetupWindow& window);

// The write of a record packet, the restart after it and the controls
// around it (CharsWriteThread once it has a packet).
void CharsWriteTransfer(PrnSetupState& state, SetupWindow& window, std::span<const uint8_t> packet);

// Button 1042: checks the text's length (the message and no write when it
// is too long) and starts CharsWriteThread.
void OnCharsConfirm(PrnSetupState& state, SetupWindow& window);

}  // namespace prn
