#pragma once
// The printer's status as the backend reads it (the 40 bytes of the network
// module's status reply or the USB vendor request), and what it tells CUPS
// and PrnSetup about it.

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

namespace prn::backend {

// Layout of the status bytes: main, error and warning status (32-bit,
// most significant byte first) at 0, 4 and 8; head and heater-roller
// temperature (signed 16-bit, hundredths of a degree, low byte first) at 12
// and 14.
struct PrinterState {
    uint32_t main = 0;
    uint32_t error = 0;
    uint32_t warning = 0;
    int16_t headTemp = 0;
    int16_t heaterTemp = 0;
    bool operator==(const PrinterState&) const = default;
};

// false when fewer than the 16 bytes that carry the fields arrived.
bool DecodePrinterState(const uint8_t* bytes, size_t count, PrinterState& out);

// The "UpdateStatus/..." message for PrnSetup: its five fields, each ended
// by '/': main, error, warning (unsigned decimal), head and heater-roller
// temperature (hundredths).
std::u16string UpdateStatusMessage(const PrinterState& state);

// The printer-state-reasons the state stands for (CUPS keywords).
std::set<std::string> StateReasons(const PrinterState& state);

// The text for CUPS's INFO line: the status text of the error (or, without
// one, of the warning, else of the main status) from the status strings;
// the code in hexadecimal when they have none.
std::string StateInfo(const PrinterState& state);

}  // namespace prn::backend
