/*
 * Switches groups of main-window controls on and off for the worker threads and for the two
 * monitor messages. The pause handler takes LinkLock only if it is free. On success it disables
 * the controls that start work, resets JobEndEvent and sets MonitorPaused, and it releases
 * LinkLock again on return. The resume handler re-enables those controls, with Write following
 * ValuesValid and Factory EDS following Server Mode, then clears MonitorPaused and sets the event.
 */
#include "operations/controls.h"

#include "operations/control_ids.h"

namespace prn {

void DisableControls(SetupWindow& window) {
    // Exit is not in this list and keeps whatever state it had.
    for (int id : {ctl::Read, ctl::Write, ctl::Tree, ctl::List, ctl::ClientMode, ctl::ServerMode,
                   ctl::UserEds, ctl::FactoryEds, ctl::RestoreAll, ctl::ImportConfig,
                   ctl::ExportConfig, ctl::Refresh, ctl::WritePresentConfig, ctl::WriteAllConfig})
        window.EnableControl(id, false);
}

void EnableControls(const PrnSetupState& state, SetupWindow& window) {
    for (int id : {ctl::Read, ctl::Tree, ctl::List, ctl::ClientMode, ctl::ServerMode, ctl::UserEds,
                   ctl::RestoreAll, ctl::Exit, ctl::Refresh, ctl::ImportConfig})
        window.EnableControl(id, true);
    window.EnableControl(ctl::FactoryEds, state.ServerMode());
}

void EnableWriteByValues(const PrnSetupState& state, SetupWindow& window) {
    const bool valid = state.ValuesValid();
    window.EnableControl(ctl::Write, valid);
    window.EnableControl(ctl::ExportConfig, valid);
}

void ForgetImport(PrnSetupState& state, SetupWindow& window) {
    state.ConfigImported.store(false);
    {
        // The stored path is cleared under settingsMutex, like the other settings shared with the
        // workers.
        std::lock_guard lock(state.settingsMutex);
        state.ImportedFileText.clear();
    }
    window.SetControlText(ctl::ImportedFile, "");
    window.EnableControl(ctl::WritePresentConfig, false);
    window.EnableControl(ctl::WriteAllConfig, false);
}

bool TryPauseMonitor(PrnSetupState& state, SetupWindow& window) {
    // The window thread may hold LinkLock for a password dialog, so the
    // re-entrant lock alone would let a pause in during its exchange.
    if (state.PasswordExchange.load()) return false;
    std::unique_lock lock(state.LinkLock, std::try_to_lock);
    if (!lock.owns_lock()) return false;
    // Unlike DisableControls, this leaves Import and Export Config and the two write-config radios
    // as they are.
    for (int id : {ctl::Read, ctl::Write, ctl::Tree, ctl::List, ctl::ClientMode, ctl::ServerMode,
                   ctl::UserEds, ctl::FactoryEds, ctl::RestoreAll, ctl::Refresh})
        window.EnableControl(id, false);
    // The event tells waiters that this pause has ended; an earlier pause's
    // signal must not let them through.
    state.JobEndEvent.Reset();
    // MonitorPaused is set only after the event reset, so a worker that sees it true and waits on
    // JobEndEvent waits for ResumeMonitor's Set.
    state.MonitorPaused.store(true);
    return true;
}

void ResumeMonitor(PrnSetupState& state, SetupWindow& window) {
    window.EnableControl(ctl::Read, true);
    EnableWriteByValues(state, window);
    for (int id : {ctl::Tree, ctl::List, ctl::ClientMode, ctl::ServerMode, ctl::UserEds})
        window.EnableControl(id, true);
    window.EnableControl(ctl::FactoryEds, state.ServerMode());
    for (int id : {ctl::RestoreAll, ctl::Exit, ctl::Refresh}) window.EnableControl(id, true);
    // Cleared before the event is set, so a worker released by the event no longer sees the
    // monitor as paused.
    state.MonitorPaused.store(false);
    state.JobEndEvent.Set();
}

// Shows Confirm and Abandon in place of Modify and unlocks the placement list, the visibility list
// and the text edit. LeaveCharsEditing undoes these steps, except that it only hides Confirm and
// Abandon without disabling them.
void EnterCharsEditing(SetupWindow& window) {
    window.ShowControl(ctl::CharsConfirm, true);
    window.EnableControl(ctl::CharsConfirm, true);
    window.ShowControl(ctl::CharsAbandon, true);
    window.EnableControl(ctl::CharsAbandon, true);
    window.ShowControl(ctl::Modify, false);
    window.EnableControl(ctl::CharsPlacement, true);
    window.EnableControl(ctl::CharsVisibility, true);
    window.SetReadOnly(ctl::CharsText, false);
}

void LeaveCharsEditing(SetupWindow& window) {
    window.ShowControl(ctl::CharsConfirm, false);
    window.ShowControl(ctl::CharsAbandon, false);
    window.ShowControl(ctl::Modify, true);
    window.EnableControl(ctl::CharsPlacement, false);
    window.EnableControl(ctl::CharsVisibility, false);
    window.SetReadOnly(ctl::CharsText, true);
}

}  // namespace prn
