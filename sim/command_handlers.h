#pragma once
// The reply to each command of the table: one handler per command, acting on
// the printer's memory and mode. The engine calls them under its lock.

#include "sim/commands.h"
#include "sim/config.h"
#include "sim/printer_data.h"
#include "sim/response.h"

namespace prn::sim {

// What a handler may read and change.
struct HandlerState {
    const SimConfig& config;
    const Identity& id;
    PrinterData& data;
    int& mode;
    bool changed = false;  // the settings changed: the engine keeps them
};

// The one-byte refusal "E".
Response Refusal();

// Acts on one command and builds its reply; a refusal for a damaged command
// or one the printer does not take in its present mode.
Response HandleCommand(const Command& c, HandlerState& s);

}  // namespace prn::sim
