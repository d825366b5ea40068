#pragma once
// A main window for the read benchmarks that shows nothing and remembers
// whether a message came up (a read that shows one has failed).

#include <optional>
#include <string>
#include <vector>

#include "operations/setup_window.h"

namespace prn::bench {

class QuietWindow : public SetupWindow {
  public:
    MessageAnswer MessageBox(const std::string&, const std::string& text, MessageIcon,
                             MessageButtons) override {
        message = text;
        return MessageAnswer::Ok;
    }
    void EnableControl(int, bool) override {}
    void ShowControl(int, bool) override {}
    void SetControlText(int, const std::string&) override {}
    std::string ControlText(int) override { return {}; }
    void SetReadOnly(int, bool) override {}
    void SelectListEntry(int, int) override {}
    int SelectedListEntry(int) override { return -1; }
    void FillList(size_t, const std::vector<ListRow>& rows) override { filled = rows.size(); }
    std::optional<std::vector<std::string>> ListValueCells(size_t) override { return {}; }
    void SendPauseMonitor() override {}
    void SendResumeMonitor() override {}
    void ArmDisplayTimer(DisplayTimer) override {}

    std::string message;
    size_t filled = 0;
};

}  // namespace prn::bench
