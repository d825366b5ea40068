// The programs' spooler: which one answers is decided on every call, so a
// process follows PRNSETUP_SPOOLER as it changes.

#include "platform/settings.h"
#include "platform/spooler_cups.h"
#include "platform/spooler_file.h"

namespace prn {
namespace {

// Forwards every query to whichever spooler Current picks at that moment. Both spoolers are
// members built once, so each keeps its own error text between calls.
class DefaultSpooler : public Spooler {
  public:
    std::optional<QueueInfo> GetQueueInfo(const std::string& queue) override {
        return Current().GetQueueInfo(queue);
    }
    bool EnumQueues(std::vector<QueueSummary>& out) override { return Current().EnumQueues(out); }
    bool EnumPorts(std::vector<PortRecord>& out) override { return Current().EnumPorts(out); }
    bool XcvGetConfig(const std::string& portName, bool serverAccess, uint8_t* out,
                      uint32_t& error) override {
        return Current().XcvGetConfig(portName, serverAccess, out, error);
    }
    bool EnumJobStatuses(const std::string& queue, std::vector<uint32_t>& out) override {
        return Current().EnumJobStatuses(queue, out);
    }

  private:
    // settings::SpoolerFileGiven() is asked on each query: true selects the description file,
    // false the CUPS scheduler.
    Spooler& Current() {
        if (settings::SpoolerFileGiven()) return file_;
        return cups_;
    }

    SpoolerFile file_;
    CupsSpooler cups_;
};

}  // namespace

// Each call builds its own DefaultSpooler, with a CUPS spooler owning the default USB devices and
// a file spooler that reads its path from settings.
std::unique_ptr<Spooler> MakeDefaultSpooler() {
    return std::make_unique<DefaultSpooler>();
}

}  // namespace prn
