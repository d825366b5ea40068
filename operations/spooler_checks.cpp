/*
 * Answers two questions about a print queue from the spooler alone: what kind of port it uses, and
 * whether any of its jobs is printing. The port kind comes from the port name's prefix first. Only
 * when the prefix gives None are the ports listed, to check that port's monitor or description.
 */
#include "operations/spooler_checks.h"

#include <vector>

#include "link/open_link.h"

namespace prn {

std::optional<PortKind> QueryPortKind(Spooler& spooler, const std::string& queue) {
    if (queue.empty()) return std::nullopt;
    const auto info = spooler.GetQueueInfo(queue);
    if (!info) return std::nullopt;
    const PortKind byPrefix = ClassifyPortPrefix(info->portName);
    if (byPrefix != PortKind::None) return byPrefix;

    std::vector<PortRecord> ports;
    // A failed port listing gives None, while an unreadable queue or a port under another monitor
    // gives nullopt.
    if (!spooler.EnumPorts(ports)) return PortKind::None;
    for (const auto& port : ports) {
        if (port.name != info->portName) continue;
        if (port.monitor == kMonitorName || port.description == kMonitorDescription)
            return PortKind::Network;
        return std::nullopt;
    }
    return PortKind::None;
}

bool IsQueuePrinting(Spooler& spooler, const std::string& queue) {
    const auto info = spooler.GetQueueInfo(queue);
    if (!info || info->jobCount == 0) return false;
    std::vector<uint32_t> jobs;
    if (!spooler.EnumJobStatuses(queue, jobs)) return false;
    // As many jobs as the queue's information reported, no more.
    const size_t count = std::min<size_t>(jobs.size(), info->jobCount);
    for (size_t i = 0; i < count; ++i)
        if (jobs[i] & kJobStatusPrinting) return true;
    return false;
}

}  // namespace prn
