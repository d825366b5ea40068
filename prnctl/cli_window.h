#pragma once
// The main window as the command line has it: no controls to show, so it
// keeps what the workers set (texts, selections, the list of each category)
// and turns every message box into a line on the error stream. Nothing
// waits for a click: a box with only OK is answered OK, a question
// (OK/Cancel) Cancel, so no step that asks first is ever taken unasked.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fwloader/update_window.h"
#include "operations/setup_window.h"
#include "operations/state.h"

namespace prn::ctl_line {

// One message a worker showed.
struct ShownMessage {
    std::string caption;
    std::string text;
    bool error = false;  // caption "Error" or the error icon
};

// Where message lines go: called with the whole line, without a line end.
using LineSink = std::function<void(const std::string&)>;

class CliWindow : public SetupWindow {
  public:
    CliWindow(PrnSetupState& state, LineSink sink);

    MessageAnswer MessageBox(const std::string& caption, const std::string& text, MessageIcon icon,
                             MessageButtons buttons) override;
    void EnableControl(int, bool) override {}
    void ShowControl(int, bool) override {}
    void SetControlText(int id, const std::string& text) override;
    std::string ControlText(int id) override;
    void SetReadOnly(int, bool) override {}
    void SelectListEntry(int id, int index) override;
    int SelectedListEntry(int id) override;
    void FillList(size_t category, const std::vector<ListRow>& rows) override;
    std::optional<std::vector<std::string>> ListValueCells(size_t category) override;
    void SendPauseMonitor() override;
    void SendResumeMonitor() override;
    void ArmDisplayTimer(DisplayTimer) override {}

    // Replaces the value cells of a category's list, as typing would.
    void SetValueCells(size_t category, std::vector<std::string> cells);

    std::vector<ShownMessage> Messages() const;
    // The first error message shown since the last ClearMessages; empty when none.
    std::string FirstError() const;
    void ClearMessages();

  private:
    PrnSetupState& state_;
    LineSink sink_;
    mutable std::mutex mutex_;
    std::map<int, std::string> texts_;
    std::map<int, int> selected_;
    std::map<size_t, std::vector<std::string>> cells_;
    std::vector<ShownMessage> messages_;
};

// FwLoader's window on the command line: the progress as a bar on a
// terminal or one line per 10 %, the closing message as a line.
class CliUpdateWindow : public UpdateWindow {
  public:
    // progress: called with a whole line or, on a terminal, with "\r" bars.
    CliUpdateWindow(LineSink messages, std::function<void(const std::string&)> progress,
                    bool terminal);

    void ShowProgress(bool) override {}
    void ShowHelp(bool) override {}
    void SetProgressRange(int lower, int upper) override;
    void SetProgressPosition(int position) override;
    void SetProgressStep(int step) override;
    void StepProgress() override;
    void SetPercentText(const std::string&) override {}
    void EnableControls(bool) override {}
    void MessageBox(const std::string& title, const std::string& text, UpdateIcon icon) override;

    // The closing message and whether it was an error.
    std::string LastMessage() const { return last_; }
    bool LastWasError() const { return lastError_; }

  private:
    void Report();

    LineSink messages_;
    std::function<void(const std::string&)> progress_;
    bool terminal_;
    int lower_ = 0, upper_ = 100, position_ = 0, step_ = 1;
    int lastTenth_ = -1;
    int lastPercent_ = -1;
    std::string last_;
    bool lastError_ = false;
};

}  // namespace prn::ctl_line
