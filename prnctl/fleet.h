#pragma once
// Runs one command on many printers side by side. Each printer's failure
// stays its own; results come back in the order the queues were given.

#include <functional>
#include <string>
#include <vector>

#include "link/context.h"
#include "prnctl/result.h"

namespace prn::ctl_line {

inline constexpr const char* kQueuePrinting = "the queue is printing: skipped";

// The body of a command for one queue (called on a worker thread).
using PrinterCommand = std::function<PrinterResult(const std::string& queue)>;

// Before calling command for a queue: a queue that cannot be used (its
// port resolves to nothing an operation can open) fails with the reason,
// and a queue with a job printing is skipped, so a print job is never
// disturbed. At most jobs commands run at once (at least one).
std::vector<PrinterResult> RunFleet(const LinkServices& services,
                                    const std::vector<std::string>& queues, int jobs,
                                    const PrinterCommand& command);

}  // namespace prn::ctl_line
