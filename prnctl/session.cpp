#include "prnctl/session.h"

#include <mutex>

#include "operations/messages.h"
#include "operations/password.h"
#include "operations/settings_workers.h"
#include "operations/spooler_checks.h"
#include "prnsetup/password_input.h"

namespace prn::ctl_line {

Session::Session(const std::string& queue, const LinkServices& services,
                 const OperationTiming& waits, bool serviceMode, LineSink sink)
    : state_(std::make_unique<PrnSetupState>(queue, services, waits)),
      window_(std::make_unique<CliWindow>(*state_, std::move(sink))) {
    {
        std::lock_guard lock(state_->settingsMutex);
        state_->Settings.ServerMode = serviceMode;
    }
    const auto kind = services.spooler ? QueryPortKind(*services.spooler, queue) : std::nullopt;
    state_->BuildItemTables(serviceMode, kind.value_or(PortKind::None));
    state_->UiReady.store(true);
}

Session::~Session() {
    state_->BeginClosing();
    state_->Workers.JoinAll();
}

bool Session::VerifyPassword(const std::string& password, std::string& error) {
    if (const char* input = CheckVerifyInput(password)) {
        error = input;
        return false;
    }
    window_->ClearMessages();
    if (VerifyServicePassword(*window_, state_->Services, state_->PrinterName, password,
                              msg::kWrongPassword))
        return true;
    error = ErrorOr(msg::kWrongPassword);
    return false;
}

bool Session::ReadAll(std::string& error) {
    window_->ClearMessages();
    state_->FirstReadDone.store(false);
    state_->CurrentCategory.store(0);
    ReadThread(*state_, *window_);
    if (!state_->ValuesValid()) {
        error = ErrorOr(msg::ConnectionInterrupted());
        return false;
    }
    // The window hides the items of blocks that failed and carries on; a
    // read in which every block failed has nothing to show and is a failure
    // here (a printer that answers the echo but takes no connection).
    BlockMask wanted, failed;
    {
        std::lock_guard lock(state_->settingsMutex);
        wanted = state_->Items.fullMask & ~(bits::RestartAfterWrite | bits::EscIAfterWrite);
        failed = state_->Settings.FailedBlocks;
    }
    if (wanted != 0 && (failed & wanted) == wanted) {
        error = ErrorOr(msg::ConnectionInterrupted());
        return false;
    }
    return true;
}

std::vector<NamedRow> Session::Rows() const {
    std::lock_guard lock(state_->settingsMutex);
    return NameRows(state_->Settings, state_->Catalogue, state_->Items);
}

bool Session::WriteBlocks(BlockMask mask, std::string& error) {
    window_->ClearMessages();
    // The write of a pending import writes exactly the blocks it names from
    // the values held: the same write sequence, for the blocks the command
    // changed.
    {
        std::lock_guard lock(state_->settingsMutex);
        state_->ImportedBlocks = mask;
    }
    state_->WritePresentOnly.store(false);
    state_->ConfigImported.store(true);
    WriteThread(*state_, *window_);
    const std::string shown = window_->FirstError();
    if (shown.empty() && state_->ValuesValid()) return true;
    error = shown.empty() ? msg::ConnectionInterrupted() : shown;
    return false;
}

std::string Session::ErrorOr(const std::string& fallback) const {
    const std::string shown = window_->FirstError();
    return shown.empty() ? fallback : shown;
}

}  // namespace prn::ctl_line
