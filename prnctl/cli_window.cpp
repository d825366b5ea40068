#include "prnctl/cli_window.h"

#include <chrono>
#include <thread>

#include "operations/controls.h"

namespace prn::ctl_line {

CliWindow::CliWindow(PrnSetupState& state, LineSink sink) : state_(state), sink_(std::move(sink)) {}

MessageAnswer CliWindow::MessageBox(const std::string& caption, const std::string& text,
                                    MessageIcon icon, MessageButtons buttons) {
    // A message counts as an error if it has the error icon or the error caption. FirstError later
    // picks the first such message.
    ShownMessage shown{caption, text, icon == MessageIcon::Error || caption == msg::kErrorCaption};
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(shown);
    }
    if (sink_) sink_(text);
    // Only a box with OK alone is answered Ok. Every other button set is answered Cancel.
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Cancel;
}

void CliWindow::SetControlText(int id, const std::string& text) {
    std::lock_guard lock(mutex_);
    texts_[id] = text;
}

std::string CliWindow::ControlText(int id) {
    std::lock_guard lock(mutex_);
    const auto it = texts_.find(id);
    // An id never set reads as an empty string.
    return it == texts_.end() ? std::string() : it->second;
}

void CliWindow::SelectListEntry(int id, int index) {
    std::lock_guard lock(mutex_);
    selected_[id] = index;
}

int CliWindow::SelectedListEntry(int id) {
    std::lock_guard lock(mutex_);
    const auto it = selected_.find(id);
    // An id never selected reads as -1.
    return it == selected_.end() ? -1 : it->second;
}

void CliWindow::FillList(size_t category, const std::vector<ListRow>& rows) {
    std::vector<std::string> cells;
    cells.reserve(rows.size());
    // Only each row's value cell is kept, in row order, and it replaces the category's earlier
    // cells. The cells are built before taking the lock.
    for (const auto& row : rows) cells.push_back(row.value);
    std::lock_guard lock(mutex_);
    cells_[category] = std::move(cells);
}

std::optional<std::vector<std::string>> CliWindow::ListValueCells(size_t category) {
    std::lock_guard lock(mutex_);
    const auto it = cells_.find(category);
    if (it == cells_.end()) return std::nullopt;
    return it->second;
}

void CliWindow::SetValueCells(size_t category, std::vector<std::string> cells) {
    std::lock_guard lock(mutex_);
    cells_[category] = std::move(cells);
}

void CliWindow::SendPauseMonitor() {
    // No monitor polls here, but the pause also stands for "no one else
    // talks to the printer": take it the way the window does.
    while (!TryPauseMonitor(state_, *this))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void CliWindow::SendResumeMonitor() {
    ResumeMonitor(state_, *this);
}

std::vector<ShownMessage> CliWindow::Messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

std::string CliWindow::FirstError() const {
    std::lock_guard lock(mutex_);
    for (const auto& m : messages_)
        if (m.error) return m.text;
    return {};
}

void CliWindow::ClearMessages() {
    std::lock_guard lock(mutex_);
    messages_.clear();
}

CliUpdateWindow::CliUpdateWindow(LineSink messages,
                                 std::function<void(const std::string&)> progress, bool terminal)
    : messages_(std::move(messages)), progress_(std::move(progress)), terminal_(terminal) {}

void CliUpdateWindow::SetProgressRange(int lower, int upper) {
    lower_ = lower;
    upper_ = upper;
}

void CliUpdateWindow::SetProgressPosition(int position) {
    position_ = position;
    Report();
}

void CliUpdateWindow::SetProgressStep(int step) {
    step_ = step;
}

void CliUpdateWindow::StepProgress() {
    position_ += step_;
    // Clamping at upper_ keeps repeated steps from reporting more than 100 %.
    if (position_ > upper_) position_ = upper_;
    Report();
}

void CliUpdateWindow::Report() {
    // No progress sink or an empty range (upper <= lower) reports nothing, which also keeps the
    // division below from dividing by zero.
    if (!progress_ || upper_ <= lower_) return;
    // For example, a range of 0 to 200 at position 50 gives 100*50/200 = 25. The 100LL keeps the
    // product from overflowing int.
    const int percent =
        static_cast<int>(100LL * (position_ - lower_) / static_cast<long long>(upper_ - lower_));
    if (terminal_) {
        // The bar is redrawn only when the percent changes. At 25 %, 10 of the 40 cells are '#'.
        // The leading "\r" overwrites the previous bar, and a newline ends it at 100 %.
        if (percent == lastPercent_) return;
        lastPercent_ = percent;
        constexpr int kWidth = 40;
        const int filled = percent * kWidth / 100;
        std::string bar = "\r[" + std::string(static_cast<size_t>(filled), '#') +
                          std::string(static_cast<size_t>(kWidth - filled), ' ') + "] " +
                          std::to_string(percent) + "%";
        if (percent >= 100) bar += "\n";
        progress_(bar);
        return;
    }
    // One line per 10 % reached; nothing for the start at 0.
    const int tenth = percent / 10;
    // For example, positions giving 5, 17 and 23 % report "10%" at 17 and "20%" at 23. A jump from
    // 5 to 47 % reports only "40%".
    if (tenth <= 0 || tenth <= lastTenth_) return;
    lastTenth_ = tenth;
    progress_(std::to_string(tenth * 10) + "%");
}

void CliUpdateWindow::MessageBox(const std::string& /*title*/, const std::string& text,
                                 UpdateIcon icon) {
    // Each box replaces the last one kept.
    last_ = text;
    lastError_ = icon == UpdateIcon::Error;
    if (messages_) messages_(text);
}

}  // namespace prn::ctl_line
