#pragma once
// Two questions about the queue answered from the spooler alone, without
// talking to the printer.

#include <optional>
#include <string>

#include "link/port.h"
#include "platform/spooler.h"

namespace prn {

// The kind of the queue's port; nullopt when no name is given, the queue
// cannot be read, or the port is listed under another port monitor.
std::optional<PortKind> QueryPortKind(Spooler& spooler, const std::string& queue);

// Whether one of the queue's jobs is printing; false when the queue cannot
// be read.
bool IsQueuePrinting(Spooler& spooler, const std::string& queue);

}  // namespace prn
