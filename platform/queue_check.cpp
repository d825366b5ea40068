/*
 * Tells an unknown queue name apart from other failures by listing the spooler's queues and
 * looking for an exact, case-sensitive match; only a successful listing without that name counts
 * as unknown.
 */
#include "platform/queue_check.h"

#include <vector>

#include "platform/spooler.h"

namespace prn {

bool QueueUnknown(Spooler* spooler, const std::string& queue) {
    if (spooler == nullptr || queue.empty()) return false;
    std::vector<QueueSummary> queues;
    if (!spooler->EnumQueues(queues)) return false;
    for (const QueueSummary& q : queues)
        if (q.name == queue) return false;
    return true;
}

std::string UnknownQueueMessage(const std::string& queue) {
    return "There is no printer queue named \"" + queue +
           "\". Start the program with the name of an installed printer queue.";
}

}  // namespace prn
