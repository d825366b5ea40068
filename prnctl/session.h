#pragma once
// One printer as a command sees it: the operations' state for its queue and
// mode, with the command line's window, and the steps the commands share.

#include <memory>
#include <string>
#include <vector>

#include "link/context.h"
#include "operations/state.h"
#include "prnctl/cli_window.h"
#include "prnctl/item_names.h"

namespace prn::ctl_line {

class Session {
  public:
    Session(const std::string& queue, const LinkServices& services, const OperationTiming& waits,
            bool serviceMode, LineSink sink);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    PrnSetupState& State() { return *state_; }
    CliWindow& Window() { return *window_; }

    // The printer's service password, checked as the verification dialog
    // does. False with the reason in error.
    bool VerifyPassword(const std::string& password, std::string& error);

    // Reads every block of the mode, as the window's first read does. False
    // with the reason in error.
    bool ReadAll(std::string& error);

    // Every row of every category, from the values held.
    std::vector<NamedRow> Rows() const;

    // Writes the blocks of mask from the values held, with the window's
    // write sequence (after-write restart and EscI, the wait for a printer
    // that restarts, the read afterwards). False with the reason in error.
    bool WriteBlocks(BlockMask mask, std::string& error);

    // The error shown since the last call, or fallback when none was.
    std::string ErrorOr(const std::string& fallback) const;

  private:
    std::unique_ptr<PrnSetupState> state_;
    std::unique_ptr<CliWindow> window_;
};

}  // namespace prn::ctl_line
