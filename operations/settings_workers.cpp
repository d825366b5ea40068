#include "operations/settings_workers.h"

#include <mutex>
#include <optional>
#include <vector>

#include "link/timing.h"
#include "operations/control_ids.h"
#include "operations/controls.h"
#include "operations/guarded_window.h"
#include "operations/transfer.h"
#include "params/parse.h"
#include "params/rows.h"

namespace prn {
namespace {

void ShowError(SetupWindow& window, const std::string& text) {
    window.MessageBox(msg::kErrorCaption, text, MessageIcon::Error, MessageButtons::Ok);
}

BlockMask CategoryMask(const ItemTable& table) {
    BlockMask mask = 0;
    for (const auto& item : table.Items()) mask |= item.blockMask;
    return mask;
}

// The mask of the current category; nullopt when it has no item table.
std::optional<BlockMask> CurrentCategoryMask(PrnSetupState& state) {
    std::lock_guard lock(state.settingsMutex);
    const ItemTable* table = state.Items.TableFor(state.CurrentCategory.load());
    if (table == nullptr) return std::nullopt;
    return CategoryMask(*table);
}

void ReadLocked(PrnSetupState& state, SetupWindow& window) {
    std::optional<BlockMask> mask;
    if (state.FirstReadDone.load()) {
        mask = CurrentCategoryMask(state);
        if (!mask) state.SetValuesValid(false);
    } else {
        std::lock_guard lock(state.settingsMutex);
        mask = state.Items.fullMask;
        state.FirstReadDone.store(true);
    }
    if (mask) {
        const int result =
            TransferBlocks(state, window, TransferDirection::Read, *mask, state.PrinterName, 0);
        if (result == kTransferRefused) {
            ShowError(window, msg::InterfaceBusy());
            state.SetValuesValid(false);
        } else if (result == kTransferNoLink) {
            ShowError(window, msg::ConnectionInterrupted());
            state.SetValuesValid(false);
        } else {
            // A step that failed is not reported: its blocks are hidden.
            state.SetValuesValid(true);
            window.EnableControl(ctl::Write, true);
            window.EnableControl(ctl::ExportConfig, true);
        }
    }
    FillCategoryList(state, window, state.CurrentCategory.load());
    state.ReadDoneEvent.Set();
    EnableControls(state, window);
    state.ReadBusy.store(false);
    if (!state.ValuesValid()) state.FirstReadDone.store(false);
}

}  // namespace

void FillCategoryList(PrnSetupState& state, SetupWindow& window, size_t category) {
    std::vector<ListRow> rows;
    {
        std::lock_guard lock(state.settingsMutex);
        if (const ItemTable* table = state.Items.TableFor(category))
            rows = CategoryRows(state.Settings, state.Catalogue, *table,
                                state.Items.CategoryId(category));
    }
    window.FillList(category, rows);
}

void ReadThread(PrnSetupState& state, SetupWindow& target) {
    GuardedWindow window(state, target);
    DisableControls(window);
    state.ReadBusy.store(true);
    std::lock_guard lock(state.LinkLock);
    ReadLocked(state, window);
}

bool ParseList(PrnSetupState& state, SetupWindow& window, size_t category) {
    const auto cells = window.ListValueCells(category);
    ListParse parse;
    {
        std::lock_guard lock(state.settingsMutex);
        const ItemTable* table = state.Items.TableFor(category);
        if (table == nullptr) return false;
        std::optional<std::span<const std::string>> view;
        if (cells) view = std::span<const std::string>(*cells);
        parse = prn::ParseList(state.Settings, state.Catalogue, *table,
                               state.Items.CategoryId(category), view);
    }
    if (!parse.message.empty())
        window.MessageBox(msg::kErrorCaption, parse.message, MessageIcon::None, MessageButtons::Ok);
    return parse.ok;
}

namespace {

// Steps 2 to 8 of a write; returns with LinkLock released.
void WriteLocked(PrnSetupState& state, SetupWindow& window) {
    std::unique_lock lock(state.LinkLock);
    if (state.FactoryEds() &&
        window.MessageBox(msg::kWarningCaption, msg::kFactoryEdsWarning, MessageIcon::Warning,
                          MessageButtons::OkCancel) != MessageAnswer::Ok)
        return;

    BlockMask mask = 0;
    bool imported = false;
    if (state.ConfigImported.load() && !state.WritePresentOnly.load()) {
        std::lock_guard settings(state.settingsMutex);
        mask = state.ImportedBlocks;
        state.ImportedBlocks = 0;
        imported = true;
    }
    if (!imported) {
        const size_t category = state.CurrentCategory.load();
        if (!ParseList(state, window, category)) return;
        mask = CurrentCategoryMask(state).value_or(0);
    }

    const int result = TransferBlocks(state, window, TransferDirection::Write, mask,
                                      state.PrinterName, CurrentTiming().writeReplyDelayMs);
    if (result == kTransferRefused || result == kTransferNoLink) {
        // Nothing of this write is to follow it: a later transfer must not
        // restart the printer or send EscI for blocks never written.
        {
            std::lock_guard settings(state.settingsMutex);
            state.Settings.WaitAfterWrite = false;
            state.Settings.EscIPending = false;
        }
        if (result == kTransferRefused) {
            ShowError(window, msg::InterfaceBusy());
        } else {
            ShowError(window, msg::ConnectionInterrupted());
            state.SetValuesValid(false);
        }
        return;
    }

    ForgetImport(state, window);
    lock.unlock();
    bool restarting;
    {
        std::lock_guard settings(state.settingsMutex);
        restarting = state.Settings.WaitAfterWrite;
    }
    if (restarting) {
        WaitForPrinter(state);
        std::lock_guard settings(state.settingsMutex);
        state.Settings.WaitAfterWrite = false;
    }
    ReadThread(state, window);
    state.ReadDoneEvent.Wait(-1);
    state.ReadDoneEvent.Reset();
}

}  // namespace

void WriteThread(PrnSetupState& state, SetupWindow& target) {
    GuardedWindow window(state, target);
    DisableControls(window);
    window.SendPauseMonitor();
    WriteLocked(state, window);
    window.SendResumeMonitor();
    EnableWriteByValues(state, window);
    EnableControls(state, window);
}

}  // namespace prn
