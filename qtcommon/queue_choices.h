#pragma once
// The printer queues a program started without a queue name offers to
// choose from: each queue with the kind of port behind it. No Qt here, so
// the list is tested without a window.

#include <optional>
#include <string>
#include <vector>

#include "platform/spooler.h"

namespace prn {

struct QueueChoice {
    std::string name;         // what the programs take as their queue name
    std::string description;  // the spooler's human description (the name where it has none)
    std::string portKind;     // "USB", "Network", "LPT", "COM", or kPortKindUnknown
};

// Shown for a port the programs cannot reach through (not a USB port nor
// one of the maker's TCP/IP ports), and for a queue the spooler lost while
// being listed.
inline constexpr const char* kPortKindUnknown = "Unknown";

// The spooler's queues in its order; nullopt when the spooler is unavailable.
std::optional<std::vector<QueueChoice>> ListQueueChoices(Spooler& spooler);

}  // namespace prn
