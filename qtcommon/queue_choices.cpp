/*
 * Builds the chooser's list from a Spooler, with no Qt involved. EnumQueues gives the queues,
 * EnumPorts gives the port records, and GetQueueInfo gives each queue's port name, which
 * PortKindText turns into a kind.
 */
#include "qtcommon/queue_choices.h"

#include <algorithm>

#include "link/open_link.h"

namespace prn {
namespace {

// Follows OpenLink: a port name's prefix first, then the port's record.
std::string PortKindText(const std::string& portName, const std::vector<PortRecord>& records) {
    // USB, LPT and COM are known by their name prefix alone; a network or unprefixed port still
    // needs its record.
    switch (ClassifyPortPrefix(portName)) {
        case PortKind::Usb:
            return "USB";
        case PortKind::Lpt:
            return "LPT";
        case PortKind::Com:
            return "COM";
        case PortKind::Network:
        case PortKind::None:
            break;
    }
    const auto it = std::find_if(records.begin(), records.end(),
                                 [&](const PortRecord& r) { return r.name == portName; });
    // A port counts as Network only when its record names this monitor or carries its description.
    if (it != records.end() &&
        (it->monitor == kMonitorName || it->description == kMonitorDescription))
        return "Network";
    return kPortKindUnknown;
}

}  // namespace

std::optional<std::vector<QueueChoice>> ListQueueChoices(Spooler& spooler) {
    std::vector<QueueSummary> queues;
    // Only a failed queue listing means unavailable; an empty listing gives an empty list.
    if (!spooler.EnumQueues(queues)) return std::nullopt;
    std::vector<PortRecord> records;
    // Without the records only the prefixed ports are known; the list still helps.
    spooler.EnumPorts(records);
    std::vector<QueueChoice> out;
    out.reserve(queues.size());
    for (const QueueSummary& q : queues) {
        const auto info = spooler.GetQueueInfo(q.name);
        // A queue whose info can no longer be read gets the unknown kind but stays in the list.
        out.push_back({q.name, q.description,
                       info ? PortKindText(info->portName, records) : kPortKindUnknown});
    }
    return out;
}

}  // namespace prn
