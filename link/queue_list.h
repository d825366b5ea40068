#pragma once
// The spooler's queues as a chooser or `prnctl list` shows them: each with
// the kind of its port, resolved as OpenLink would (without opening or
// probing anything), and why a queue cannot be used when it cannot.

#include <string>
#include <vector>

#include "link/context.h"
#include "link/port.h"

namespace prn {

struct QueueEntry {
    std::string name;
    std::string description;
    std::string portName;  // empty when the queue could not be read
    // Usb, Network, Lpt, Com; None for a port no record lists or a queue
    // that could not be read.
    PortKind kind = PortKind::None;
    // Network: the printer's address from the port monitor.
    std::string address;
    // Whether an operation can open the printer: false with a reason.
    bool usable = false;
    std::string reason;
};

// The texts of the reasons (one home for each).
namespace queue_reason {
inline constexpr const char* kQueueUnreadable = "the queue cannot be read";
inline constexpr const char* kParallel = "a parallel port is not supported";
inline constexpr const char* kSerial = "a serial port is not supported";
inline constexpr const char* kPortNotListed = "the port is not listed by the spooler";
inline constexpr const char* kOtherMonitor = "the port belongs to another port monitor";
inline constexpr const char* kNoAddress = "the port monitor gives no printer address";
inline constexpr const char* kNoUsbDevice = "no USB printer is connected on this port";
}  // namespace queue_reason

// Every queue of the spooler, in its order. False (out emptied) when the
// spooler cannot list its queues.
bool ListQueues(const LinkServices& services, std::vector<QueueEntry>& out);

// One queue's entry (the name need not be listed by EnumQueues).
QueueEntry DescribeQueue(const LinkServices& services, const std::string& queue);

// "USB", "Network", "LPT", "COM" or "None".
const char* PortKindName(PortKind kind);

}  // namespace prn
