#pragma once
// A main window that records what the workers do to it, one line per call
// ("Enable 1004 1", "Message Error|The printer's interface is busy.|error|ok"),
// keeps the state of its controls and its list, and answers message boxes
// from a script (OK when the script is empty). The monitor messages run the
// real handlers, as the window would on its own thread.

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "operations/controls.h"
#include "operations/setup_window.h"
#include "operations/state.h"

namespace prn::test {

// The two link messages as the fake window records them
// ("caption|text|icon|buttons"), written out as the user reads them.
inline const std::string kBusy = "Error|The printer's interface is busy.|error|ok";
inline const std::string kConnection =
    "Error|The connection is interrupted. Check the cable and printer, then try again later. "
    "|error|ok";

class FakeWindow : public SetupWindow {
  public:
    explicit FakeWindow(PrnSetupState& state) : state_(state) {}

    MessageAnswer MessageBox(const std::string& caption, const std::string& text, MessageIcon icon,
                             MessageButtons buttons) override {
        std::lock_guard lock(mutex_);
        const char* iconName = icon == MessageIcon::Error     ? "error"
                               : icon == MessageIcon::Warning ? "warning"
                                                              : "none";
        const char* buttonNames = buttons == MessageButtons::Ok ? "ok" : "okcancel";
        const std::string line = caption + "|" + text + "|" + iconName + "|" + buttonNames;
        calls_.push_back("Message " + line);
        messages_.push_back(line);
        if (answers_.empty()) return MessageAnswer::Ok;
        const MessageAnswer answer = answers_.front();
        answers_.pop_front();
        return answer;
    }
    void EnableControl(int id, bool enable) override {
        std::lock_guard lock(mutex_);
        enabled_[id] = enable;
        calls_.push_back(EnableCall(id, enable));
    }
    void ShowControl(int id, bool show) override {
        std::lock_guard lock(mutex_);
        shown_[id] = show;
        calls_.push_back("Show " + std::to_string(id) + " " + std::to_string(show));
    }
    void SetControlText(int id, const std::string& text) override {
        std::lock_guard lock(mutex_);
        texts_[id] = text;
        calls_.push_back("Text " + std::to_string(id) + " " + text);
    }
    std::string ControlText(int id) override {
        std::lock_guard lock(mutex_);
        return texts_[id];
    }
    void SetReadOnly(int id, bool readOnly) override {
        std::lock_guard lock(mutex_);
        readOnly_[id] = readOnly;
        calls_.push_back("ReadOnly " + std::to_string(id) + " " + std::to_string(readOnly));
    }
    void SelectListEntry(int id, int index) override {
        std::lock_guard lock(mutex_);
        selected_[id] = index;
        calls_.push_back("Select " + std::to_string(id) + " " + std::to_string(index));
    }
    int SelectedListEntry(int id) override {
        std::lock_guard lock(mutex_);
        auto it = selected_.find(id);
        return it == selected_.end() ? -1 : it->second;
    }
    void FillList(size_t category, const std::vector<ListRow>& rows) override {
        std::lock_guard lock(mutex_);
        rows_[category] = rows;
        calls_.push_back("Fill " + std::to_string(category) + " " + std::to_string(rows.size()));
    }
    std::optional<std::vector<std::string>> ListValueCells(size_t category) override {
        std::lock_guard lock(mutex_);
        auto it = rows_.find(category);
        if (it == rows_.end()) return std::nullopt;
        std::vector<std::string> cells;
        for (const auto& row : it->second) cells.push_back(row.value);
        return cells;
    }
    void SendPauseMonitor() override {
        Record("Pause");
        // The window retries until the lock is free, as its timer would.
        while (!TryPauseMonitor(state_, *this))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void SendResumeMonitor() override {
        Record("Resume");
        ResumeMonitor(state_, *this);
    }
    // Recorded with the documented delay of the reason ("Timer 200").
    void ArmDisplayTimer(DisplayTimer why) override {
        Record("Timer " + std::to_string(DisplayDelays{}.For(why)));
    }

    // --- for the tests -----------------------------------------------------
    // The record line of EnableControl(id, enable).
    static std::string EnableCall(int id, bool enable) {
        return "Enable " + std::to_string(id) + " " + std::to_string(enable);
    }
    void Answer(MessageAnswer answer) {
        std::lock_guard lock(mutex_);
        answers_.push_back(answer);
    }
    // Types text into a value cell of a category's rows.
    void EditCell(size_t category, size_t row, const std::string& value) {
        std::lock_guard lock(mutex_);
        rows_.at(category).at(row).value = value;
    }
    std::vector<ListRow> Rows(size_t category) {
        std::lock_guard lock(mutex_);
        return rows_[category];
    }
    std::vector<std::string> Messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }
    std::vector<std::string> Calls() {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    size_t Count(const std::string& call) {
        std::lock_guard lock(mutex_);
        size_t n = 0;
        for (const auto& c : calls_) n += c == call;
        return n;
    }
    void ClearRecord() {
        std::lock_guard lock(mutex_);
        calls_.clear();
        messages_.clear();
    }
    // Whether the control is enabled; nullopt when nothing set it yet.
    std::optional<bool> Enabled(int id) {
        std::lock_guard lock(mutex_);
        auto it = enabled_.find(id);
        if (it == enabled_.end()) return std::nullopt;
        return it->second;
    }
    std::optional<bool> Shown(int id) {
        std::lock_guard lock(mutex_);
        auto it = shown_.find(id);
        if (it == shown_.end()) return std::nullopt;
        return it->second;
    }
    std::optional<bool> ReadOnly(int id) {
        std::lock_guard lock(mutex_);
        auto it = readOnly_.find(id);
        if (it == readOnly_.end()) return std::nullopt;
        return it->second;
    }
    void PutText(int id, const std::string& text) {
        std::lock_guard lock(mutex_);
        texts_[id] = text;
    }
    void PutSelection(int id, int index) {
        std::lock_guard lock(mutex_);
        selected_[id] = index;
    }

  private:
    void Record(std::string call) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }

    PrnSetupState& state_;
    std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::string> messages_;
    std::deque<MessageAnswer> answers_;
    std::map<int, bool> enabled_, shown_, readOnly_;
    std::map<int, std::string> texts_;
    std::map<int, int> selected_;
    std::map<size_t, std::vector<ListRow>> rows_;
};

}  // namespace prn::test
