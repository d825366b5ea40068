#pragma once
// Writes the spooler description of the queues the simulated printers
// serve, in the file format the spooler stand-in reads:
//
//   [queue "Card Printer LAN"]
//   port = KVX_127.0.0.2
//
//   [port "KVX_127.0.0.2"]
//   monitor = Kelvrix TCP/IP Port Monitor
//   description = Kelvrix TCP/IP Port
//   address = 127.0.0.2

#include <optional>
#include <string>
#include <vector>

namespace prn::sim {

inline constexpr const char* kPortMonitorName = "Kelvrix TCP/IP Port Monitor";
inline constexpr const char* kPortDescription = "Kelvrix TCP/IP Port";
inline constexpr const char* kNetworkPortPrefix = "KVX_";

struct SpoolerQueue {
    std::string name;
    std::optional<int> usb_port;             // port USB%03d
    std::optional<std::string> tcp_address;  // port KVX_<address> with its port record
    std::vector<std::string> jobs;           // job statuses, e.g. "printing", "queued"
};

// The port name a queue uses: "USB001" or "KVX_127.0.0.2"; empty when the
// queue has neither.
std::string SpoolerPortName(const SpoolerQueue& queue);

// The text of the sections of these queues (and their port records). False
// with a reason for a name the format cannot hold (empty, or with '"',
// '[', ']' or a line break) or a queue without exactly one port.
bool FormatSpoolerSections(const std::vector<SpoolerQueue>& queues, std::string* text,
                           std::string* error);

// Writes the queues into `path`, keeping every other section of an existing
// file and replacing sections of the same names. Writers on the same file
// take turns (flock), and the file is replaced whole (rename).
bool WriteSpoolerFile(const std::string& path, const std::vector<SpoolerQueue>& queues,
                      std::string* error);

}  // namespace prn::sim
