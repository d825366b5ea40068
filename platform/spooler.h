#pragma once
// The print spooler as the tools see it: a queue's port and jobs, the port
// records, and a port monitor's "GetConfig" block. Kept free of how the
// answers are found, so a file-backed, a CUPS-backed and a test spooler can
// stand behind it. Names are compared exactly and case-sensitively.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace prn {

// The maker's TCP/IP port monitor: a port of it (recognised by this monitor
// name, or failing that by the description) is a network printer.
inline constexpr const char* kKelvrixMonitorName = "Kelvrix TCP/IP Port Monitor";
inline constexpr const char* kKelvrixPortDescription = "Kelvrix TCP/IP Port";

// A queue's level-2 information, the parts the tools use.
struct QueueInfo {
    std::string portName;
    uint32_t jobCount = 0;
};

// A queue as the spooler lists it: the name the tools take, and the human
// description (the name again where the spooler keeps none).
struct QueueSummary {
    std::string name;
    std::string description;
};

// A local port record (level 2).
struct PortRecord {
    std::string name;
    std::string monitor;
    std::string description;
};

// The port monitor's "GetConfig" block: its size, and where the printer's
// address starts (NUL-terminated UTF-16LE text).
inline constexpr size_t kXcvConfigSize = 1040;
inline constexpr size_t kXcvAddressOffset = 520;

// Error codes of a failed XcvGetConfig, with the spooler's values.
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorOutOfMemory = 14;
inline constexpr uint32_t kErrorBadNetName = 67;
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorCanNotComplete = 1003;

// Job status bits (the spooler's values); a job is printing when
// kJobStatusPrinting is set. A queued job has no bit set.
inline constexpr uint32_t kJobStatusPaused = 0x1;
inline constexpr uint32_t kJobStatusError = 0x2;
inline constexpr uint32_t kJobStatusDeleting = 0x4;
inline constexpr uint32_t kJobStatusSpooling = 0x8;
inline constexpr uint32_t kJobStatusPrinting = 0x10;
inline constexpr uint32_t kJobStatusOffline = 0x20;
inline constexpr uint32_t kJobStatusPaperOut = 0x40;
inline constexpr uint32_t kJobStatusPrinted = 0x80;
inline constexpr uint32_t kJobStatusDeleted = 0x100;
inline constexpr uint32_t kJobStatusBlocked = 0x200;
inline constexpr uint32_t kJobStatusUserIntervention = 0x400;
inline constexpr uint32_t kJobStatusRestart = 0x800;
inline constexpr uint32_t kJobStatusComplete = 0x1000;
inline constexpr uint32_t kJobStatusRetained = 0x2000;

class Spooler {
  public:
    virtual ~Spooler() = default;

    // The queue's port name and job count; nullopt when the queue cannot be
    // opened (unknown name, or the spooler itself unavailable).
    virtual std::optional<QueueInfo> GetQueueInfo(const std::string& queue) = 0;

    // Replaces out with the spooler's queues, in its order. False (out
    // emptied) when the spooler is unavailable.
    virtual bool EnumQueues(std::vector<QueueSummary>& out) = 0;

    // Replaces out with the local port records, in the spooler's order.
    // False (out emptied) when the spooler is unavailable.
    virtual bool EnumPorts(std::vector<PortRecord>& out) = 0;

    // Sends "GetConfig" to the monitor of portName through its configuration
    // handle (serverAccess: opened with the server-management access right).
    // out must hold kXcvConfigSize bytes; it is zero-filled first. True with
    // the block in out and error 0; false with error set: kErrorCanNotComplete
    // when the configuration handle cannot be opened (unknown port, spooler
    // unavailable), kErrorInvalidParameter for a null out, or the monitor's
    // own status.
    virtual bool XcvGetConfig(const std::string& portName, bool serverAccess, uint8_t* out,
                              uint32_t& error) = 0;

    // Replaces out with the status bits of each of the queue's jobs, in queue
    // order (empty when it has none). False (out emptied) when the queue cannot
    // be opened.
    virtual bool EnumJobStatuses(const std::string& queue, std::vector<uint32_t>& out) = 0;
};

// The spooler the programs use, chosen on every call: the spooler
// description file (settings::SpoolerFile()) when PRNSETUP_SPOOLER is set,
// else the CUPS scheduler libcups finds (CUPS_SERVER, then the system's).
std::unique_ptr<Spooler> MakeDefaultSpooler();

}  // namespace prn
