#pragma once
// One connection's conversation, independent of the transport: bytes in,
// replies out. Commands are decoded from the byte stream with the lengths
// the command table implies, so a packet may hold several commands and a
// command may arrive split over several reads.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "sim/engine.h"
#include "sim/print_job.h"

namespace prn::sim {

struct Step {
    int delay_ms = 0;  // wait before sending
    std::vector<uint8_t> bytes;
};

struct FeedResult {
    std::vector<Step> steps;
    bool close = false;     // close the connection after the steps
    bool restart = false;   // restart the printer after the steps
    bool job_data = false;  // the whole packet was print data (not recorded)
};

class Session {
  public:
    Session(Engine& engine, Transport transport, std::optional<FaultRule> connection_fault);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Whether the connection is to be closed at once (a per-connection Drop,
    // or TCP while the printer runs its update mode).
    bool CloseAtOnce() const { return close_at_once_; }
    FeedResult Feed(std::span<const uint8_t> packet);

  private:
    enum class State { Commands, FirmwareBody, Discard, RootImage, PrintData };

    void HandleCommand(const Command& c, FeedResult& out);
    void StartFirmware(const Command& c, const std::optional<FaultRule>& fault, FeedResult& out);
    void FinishFirmware(FeedResult& out);
    std::optional<FaultRule> FaultFor(const Command& c);
    void Reply(Response r, const std::optional<FaultRule>& fault, FeedResult& out) const;

    Engine& engine_;
    const Transport transport_;
    const std::optional<FaultRule> connection_fault_;
    bool close_at_once_ = false;
    State state_ = State::Commands;
    std::vector<uint8_t> pending_;
    // Normal-mode firmware under reception.
    std::vector<uint8_t> fw_header_;
    std::vector<uint8_t> fw_image_;
    std::size_t fw_announced_ = 0;
    std::optional<FaultRule> fw_fault_;
    // Print data: everything from the first byte that is not a command to
    // the end of the connection, when the printer keeps jobs.
    std::unique_ptr<PrintJob> job_;
};

}  // namespace prn::sim
