#include "operations/settings_workers.h"

#include <mutex>
#include <optional>
#include <vector>

#include "link/packets.h"
#include "operations/control_ids.h"
#include "operations/controls.h"
#include "operations/guarded_window.h"
#include "operations/transfer.h"
#include "params/config_file.h"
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
        // Blocks an earlier read never reached are read with the category.
        if (mask) *mask |= UnreadBlocks(state);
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

BlockMask UnreadBlocks(PrnSetupState& state) {
    std::lock_guard lock(state.settingsMutex);
    BlockMask unread = 0;
    for (BlockMask bit : kTransferOrder) {
        if ((state.Items.fullMask & bit) == 0 || BlocksKnown(state.Settings, bit)) continue;
        if ((state.Settings.FailedBlocks & bit) != 0) continue;
        // Only blocks a read has a request for can become known.
        const BlockInfo* info = FindBlock(bit);
        if (info == nullptr || BuildPacket(info->readCommand, info->readType).empty()) continue;
        unread |= bit;
    }
    return unread;
}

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

constexpr BlockMask kActionBits = bits::RestartAfterWrite | bits::EscIAfterWrite;

// The part of a write mask that may go out: its known blocks, and its
// after-write actions only when some block goes with them.
BlockMask KnownPart(PrnSetupState& state, BlockMask mask) {
    std::lock_guard lock(state.settingsMutex);
    const BlockMask blocks = mask & ~kActionBits & state.Settings.KnownBlocks;
    return blocks == 0 ? 0 : blocks | (mask & kActionBits);
}

BlockMask UnknownImported(PrnSetupState& state, BlockMask mask) {
    std::lock_guard lock(state.settingsMutex);
    return mask & ~kActionBits & ~state.Settings.KnownBlocks & ~state.Settings.FailedBlocks;
}

// An imported block that is not known is read first; the file's values are
// then laid over the printer's bytes again (a read after a failed write may
// also have replaced them). A block the printer does not answer (failed) is
// left out. False: a block could not be read, which has been reported; the
// import stays pending.
bool PrepareImportedBlocks(PrnSetupState& state, SetupWindow& window, BlockMask mask) {
    if (const BlockMask unknown = UnknownImported(state, mask); unknown != 0) {
        const int result =
            TransferBlocks(state, window, TransferDirection::Read, unknown, state.PrinterName, 0);
        if (result == kTransferRefused) {
            ShowError(window, msg::InterfaceBusy());
            return false;
        }
        if (result == kTransferNoLink || UnknownImported(state, mask) != 0) {
            ShowError(window, msg::ConnectionInterrupted());
            return false;
        }
    }
    std::lock_guard lock(state.settingsMutex);
    const ConfigKind kind = state.Settings.ServerMode ? ConfigKind::Server : ConfigKind::Client;
    const auto& record = state.ImportedRecords[kind == ConfigKind::Client ? 0 : 1];
    if (ValidConfig(record, kind)) {
        const BlockMask applied = ApplyConfig(state.Settings, record, kind, state.Items);
        state.Settings.KnownBlocks |= applied & bits::CardTypeBlock;
    }
    return true;
}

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
        {
            std::lock_guard settings(state.settingsMutex);
            mask = state.ImportedBlocks;
        }
        imported = true;
        if (!PrepareImportedBlocks(state, window, mask)) return;
    }
    if (!imported) {
        const size_t category = state.CurrentCategory.load();
        if (!ParseList(state, window, category)) return;
        mask = CurrentCategoryMask(state).value_or(0);
    }
    // Only blocks whose bytes came from this printer are sent.
    mask = KnownPart(state, mask);

    BlockMask confirmed = 0;
    const int result = TransferBlocks(state, window, TransferDirection::Write, mask,
                                      state.PrinterName, state.Waits.writeReplyDelayMs, &confirmed);
    if (imported) {
        // What the printer did not confirm stays pending for the next Write.
        std::lock_guard settings(state.settingsMutex);
        state.ImportedBlocks = result == kTransferDone ? 0 : state.ImportedBlocks & ~confirmed;
    }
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

    if (result == kTransferDone || !imported) ForgetImport(state, window);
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
    // An import the printer has not taken whole can be written again.
    if (state.ConfigImported.load()) {
        window.EnableControl(ctl::WritePresentConfig, true);
        window.EnableControl(ctl::WriteAllConfig, true);
    }
}

}  // namespace prn
