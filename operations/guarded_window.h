#pragma once
// The window as a worker sees it: every call goes through to the window
// unless the window is closing, in which case nothing reaches it (a message
// box then answers Cancel and the list holds no rows). Workers wrap the
// window in one of these before anything else.

#include "operations/setup_window.h"
#include "operations/state.h"

namespace prn {

class GuardedWindow : public SetupWindow {
  public:
    GuardedWindow(const PrnSetupState& state, SetupWindow& window)
        : state_(state), window_(window) {}

    MessageAnswer MessageBox(const std::string& caption, const std::string& text, MessageIcon icon,
                             MessageButtons buttons) override {
        if (Closed()) return MessageAnswer::Cancel;
        return window_.MessageBox(caption, text, icon, buttons);
    }
    void EnableControl(int id, bool enable) override {
        if (!Closed()) window_.EnableControl(id, enable);
    }
    void ShowControl(int id, bool show) override {
        if (!Closed()) window_.ShowControl(id, show);
    }
    void SetControlText(int id, const std::string& text) override {
        if (!Closed()) window_.SetControlText(id, text);
    }
    std::string ControlText(int id) override {
        return Closed() ? std::string() : window_.ControlText(id);
    }
    void SetReadOnly(int id, bool readOnly) override {
        if (!Closed()) window_.SetReadOnly(id, readOnly);
    }
    void SelectListEntry(int id, int index) override {
        if (!Closed()) window_.SelectListEntry(id, index);
    }
    int SelectedListEntry(int id) override { return Closed() ? -1 : window_.SelectedListEntry(id); }
    void FillList(size_t category, const std::vector<ListRow>& rows) override {
        if (!Closed()) window_.FillList(category, rows);
    }
    std::optional<std::vector<std::string>> ListValueCells(size_t category) override {
        if (Closed()) return std::nullopt;
        return window_.ListValueCells(category);
    }
    void SendPauseMonitor() override {
        if (!Closed()) window_.SendPauseMonitor();
    }
    void SendResumeMonitor() override {
        if (!Closed()) window_.SendResumeMonitor();
    }
    void ArmDisplayTimer(DisplayTimer why) override {
        if (!Closed()) window_.ArmDisplayTimer(why);
    }

  private:
    bool Closed() const { return state_.Closing.load(); }

    const PrnSetupState& state_;
    SetupWindow& window_;
};

}  // namespace prn
