#pragma once
// A window that records what the update procedure does to it, one line per
// call ("Step 10", "Percent 0%", "Message Error|Version update fail !").
// A hook may act at each step of the progress bar (to drop the printer
// mid-transfer).

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "fwloader/update_window.h"

namespace prn::test {

class RecordingWindow : public UpdateWindow {
  public:
    std::function<void(int steps)> onStep;

    void ShowProgress(bool show) override { Add("ShowProgress " + std::to_string(show)); }
    void ShowHelp(bool show) override { Add("ShowHelp " + std::to_string(show)); }
    void SetProgressRange(int lower, int upper) override {
        Add("Range " + std::to_string(lower) + " " + std::to_string(upper));
    }
    void SetProgressPosition(int position) override { Add("Position " + std::to_string(position)); }
    void SetProgressStep(int step) override { Add("Step " + std::to_string(step)); }
    void StepProgress() override {
        int steps;
        {
            std::lock_guard lock(mutex_);
            calls_.push_back("StepIt");
            steps = ++steps_;
        }
        if (onStep) onStep(steps);
    }
    void SetPercentText(const std::string& text) override { Add("Percent " + text); }
    void EnableControls(bool enable) override { Add("Enable " + std::to_string(enable)); }
    void MessageBox(const std::string& title, const std::string& text, UpdateIcon icon) override {
        Add(std::string("Message ") + (icon == UpdateIcon::Error ? "error " : "info ") + title +
            "|" + text);
    }

    std::vector<std::string> Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // The calls that start with prefix, in order.
    std::vector<std::string> Calls(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& c : Calls())
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
    int Steps() const {
        std::lock_guard lock(mutex_);
        return steps_;
    }

  private:
    void Add(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    int steps_ = 0;
};

}  // namespace prn::test
