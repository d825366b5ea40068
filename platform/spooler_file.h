#pragma once
// The spooler description file: the first spooler of the tools on Linux.
//
//   # Lines starting with # or ; are comments; names are exact and case-sensitive.
//   [queue "Card Printer LAN"]
//   port = KVX_127.0.0.2
//   jobs = printing, queued
//
//   [port "KVX_127.0.0.2"]
//   monitor = Kelvrix TCP/IP Port Monitor
//   description = Kelvrix TCP/IP Port
//   address = 127.0.0.2
//
// A section name is everything between the first and the last double quote
// of its header (so it may itself hold quotes; there are no escapes). Keys
// and values lose their surrounding blanks. A queue needs a port and may
// list its jobs: job statuses separated by ',', each a word (queued,
// paused, error, deleting, spooling, printing, offline, paperout, printed,
// deleted, blocked, user-intervention, restart, complete, retained), several
// words joined by '+' ("printing+paused"), or a number ("0x10"). A port
// record has monitor, description and address (the text "GetConfig" answers
// at byte 520, at most 259 characters). Anything else (an unknown section or
// key, a key given twice, a name described twice, a queue without a port) is
// an error: the file then describes nothing and the error line names the
// file and line ("spooler.conf:7: ...").

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/spooler.h"

namespace prn {

struct SpoolerQueue {
    std::string name;
    std::string port;
    std::vector<uint32_t> jobs;
};

struct SpoolerPort {
    std::string name;
    std::string monitor;
    std::string description;
    std::string address;
};

struct SpoolerDescription {
    std::vector<SpoolerQueue> queues;
    std::vector<SpoolerPort> ports;
};

// Parses text, read from fileName (used only in the error line). True with
// out filled; false with out empty and error set to one line
// "<fileName>:<line>: <what is wrong>".
bool ParseSpoolerDescription(std::string_view text, const std::string& fileName,
                             SpoolerDescription& out, std::string& error);

// One job status ("printing", "printing+paused", "0x10"); nullopt when not
// understood.
std::optional<uint32_t> ParseJobStatus(std::string_view text);

class SpoolerFile : public Spooler {
  public:
    // path empty: the file named by settings::SpoolerFile() at each call.
    explicit SpoolerFile(std::string path = {});

    std::optional<QueueInfo> GetQueueInfo(const std::string& queue) override;
    bool EnumQueues(std::vector<QueueSummary>& out) override;
    bool EnumPorts(std::vector<PortRecord>& out) override;
    bool XcvGetConfig(const std::string& portName, bool serverAccess, uint8_t* out,
                      uint32_t& error) override;
    bool EnumJobStatuses(const std::string& queue, std::vector<uint32_t>& out) override;

    // The error line of the last reading of the file; empty when it was read
    // and understood. A new error line is also written once to stderr, so a
    // broken file does not pass unnoticed.
    std::string LastError() const;

  private:
    // Reads and parses the file afresh (it changes while the tools run).
    bool Load(SpoolerDescription& out);

    std::string path_;
    mutable std::mutex mutex_;
    std::string lastError_;
};

}  // namespace prn
