/*
 * Describes spooler queues without opening anything: DescribeQueue classifies a queue's port with
 * OpenLink's helpers. It then checks that a USB interface exists or that the port monitor gives an
 * address, recording a reason when the queue cannot be used. ListQueues runs it for each queue.
 */
#include "link/queue_list.h"

#include "link/open_link.h"

namespace prn {

const char* PortKindName(PortKind kind) {
    switch (kind) {
        case PortKind::Usb:
            return "USB";
        case PortKind::Network:
            return "Network";
        case PortKind::Lpt:
            return "LPT";
        case PortKind::Com:
            return "COM";
        case PortKind::None:
            break;
    }
    // Any value outside the named cases also falls through to "None".
    return "None";
}

QueueEntry DescribeQueue(const LinkServices& services, const std::string& queue) {
    QueueEntry entry;
    entry.name = queue;
    entry.description = queue;
    // Sets usable to false and stores the reason, then returns a copy of the entry as filled so
    // far.
    auto refuse = [&](const char* reason) {
        entry.usable = false;
        entry.reason = reason;
        return entry;
    };
    if (services.spooler == nullptr) return refuse(queue_reason::kQueueUnreadable);
    const auto info = services.spooler->GetQueueInfo(queue);
    if (!info) return refuse(queue_reason::kQueueUnreadable);
    entry.portName = info->portName;

    entry.kind = ClassifyPortPrefix(info->portName);
    if (entry.kind == PortKind::None) {
        std::vector<PortRecord> records;
        // Unlike OpenLink, a failure to enumerate ports is reported as an unlisted port rather
        // than an error.
        if (!services.spooler->EnumPorts(records)) return refuse(queue_reason::kPortNotListed);
        const auto listed = ClassifyListedPort(records, info->portName);
        if (!listed) return refuse(queue_reason::kOtherMonitor);
        entry.kind = *listed;
    }

    switch (entry.kind) {
        case PortKind::Usb:
            if (services.usb == nullptr || !FindUsbInterface(*services.usb, info->portName))
                return refuse(queue_reason::kNoUsbDevice);
            break;
        case PortKind::Network:
            if (!ReadPortAddress(*services.spooler, info->portName, false, entry.address) ||
                entry.address.empty())
                return refuse(queue_reason::kNoAddress);
            break;
        case PortKind::Lpt:
            return refuse(queue_reason::kParallel);
        case PortKind::Com:
            return refuse(queue_reason::kSerial);
        case PortKind::None:
            // A port no record lists is refused here, though OpenLink reports success for it.
            return refuse(queue_reason::kPortNotListed);
    }
    entry.usable = true;
    return entry;
}

bool ListQueues(const LinkServices& services, std::vector<QueueEntry>& out) {
    out.clear();
    std::vector<QueueSummary> queues;
    if (services.spooler == nullptr || !services.spooler->EnumQueues(queues)) return false;
    out.reserve(queues.size());
    for (const auto& q : queues) {
        QueueEntry entry = DescribeQueue(services, q.name);
        // The spooler's description replaces the queue name DescribeQueue set.
        entry.description = q.description;
        out.push_back(std::move(entry));
    }
    return true;
}

}  // namespace prn
