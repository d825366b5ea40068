/*
 * Moves settings between files and the held blocks. ImportConfig reads a file of the current
 * mode's kind and applies it to state.Settings under settingsMutex. It then sets ConfigImported,
 * which stops category changes from starting reads. ExportConfig holds LinkLock while it reads the
 * unknown blocks the file needs. It writes no file while any block stays unread for a reason other
 * than a printer refusal, and otherwise encodes the held settings. ExportThread brackets
 * ExportConfig with disabling and re-enabling the controls, all through a GuardedWindow.
 */
#include "operations/settings_files.h"

#include "operations/control_ids.h"
#include "operations/controls.h"
#include "operations/guarded_window.h"
#include "operations/messages.h"
#include "operations/settings_workers.h"
#include "operations/transfer.h"

namespace prn {

ConfigKind CurrentConfigKind(const PrnSetupState& state) {
    return state.ServerMode() ? ConfigKind::Server : ConfigKind::Client;
}

std::string SuggestedConfigName(const PrnSetupState& state) {
    return state.PrinterName + "." + ConfigExtension(CurrentConfigKind(state));
}

bool ImportConfig(PrnSetupState& state, SetupWindow& window, const std::string& path,
                  const std::function<void()>& onApplied) {
    const ConfigKind kind = CurrentConfigKind(state);
    {
        std::lock_guard lock(state.settingsMutex);
        // The path is stored, shown and ConfigImported cleared before the path is checked. So even
        // an empty or failing import drops an import that was pending.
        state.ImportedFileText = path;
    }
    window.SetControlText(ctl::ImportedFile, path);
    state.ConfigImported.store(false);
    if (path.empty()) return false;

    std::vector<uint8_t> record;
    switch (ReadConfigFile(path, kind, record)) {
        case ConfigReadResult::CannotOpen:
            return false;
        case ConfigReadResult::Invalid:
            window.MessageBox(msg::kAppTitle, msg::kImportInvalid, MessageIcon::None,
                              MessageButtons::Ok);
            return false;
        case ConfigReadResult::Valid:
            break;
    }
    {
        std::lock_guard lock(state.settingsMutex);
        state.ImportedBlocks = ApplyConfig(state.Settings, record, kind, state.Items);
        // The file fills the card-type block whole, so its bytes are all known.
        state.Settings.KnownBlocks |= state.ImportedBlocks & bits::CardTypeBlock;
        // Client records go in slot 0 and Server records in slot 1, so an import of one kind
        // leaves the other kind's record in place.
        state.ImportedRecords[kind == ConfigKind::Client ? 0 : 1] = std::move(record);
    }
    // Set only after the record is stored and applied, so a reader of the flag finds the imported
    // values in place.
    state.ConfigImported.store(true);
    if (onApplied) onApplied();
    FillCategoryList(state, window, state.CurrentCategory.load());
    window.SetControlText(ctl::Description, "");
    window.EnableControl(ctl::WritePresentConfig, true);
    window.EnableControl(ctl::WriteAllConfig, true);
    return true;
}

namespace {

// The blocks of the file's kind that are not known, leaving out those the
// printer refuses (failed) unless `withFailed`.
BlockMask UnknownConfigBlocks(PrnSetupState& state, ConfigKind kind, bool withFailed) {
    std::lock_guard lock(state.settingsMutex);
    BlockMask unknown = 0;
    // Walks the blocks in ConfigBlockOrder for the kind and collects the bit of each that is
    // neither known nor, unless withFailed, refused.
    for (BlockMask bit : ConfigBlockOrder(kind)) {
        if (BlocksKnown(state.Settings, bit)) continue;
        if (!withFailed && (state.Settings.FailedBlocks & bit) != 0) continue;
        unknown |= bit;
    }
    return unknown;
}

// Names come in BlockTable order, joined by ", "; a mask with two bits gives "first, second".
std::string BlockNames(BlockMask mask) {
    std::string names;
    for (const BlockInfo& info : BlockTable()) {
        if ((mask & info.bit) == 0) continue;
        if (!names.empty()) names += ", ";
        names += info.name;
    }
    return names;
}

// Reads the blocks of the file that are not known yet. A refusal of one
// block ends a read; the others are then read again without it (a refused
// block does not echo, so it has joined the failed blocks).
void ReadUnknownConfigBlocks(PrnSetupState& state, SetupWindow& window, ConfigKind kind) {
    BlockMask unknown = UnknownConfigBlocks(state, kind, false);
    while (unknown != 0) {
        const int result =
            TransferBlocks(state, window, TransferDirection::Read, unknown, state.PrinterName, 0);
        if (result != kTransferRefused) return;
        // For example, unknown holds A, B and C and B is refused. B joins FailedBlocks, so left
        // holds A and C and the next round reads those. An unchanged mask ends the loop so a
        // refusal cannot repeat forever.
        const BlockMask left = UnknownConfigBlocks(state, kind, false);
        if (left == unknown) return;
        unknown = left;
    }
}

}  // namespace

bool ExportConfig(PrnSetupState& state, SetupWindow& window, const std::string& path) {
    const ConfigKind kind = CurrentConfigKind(state);  // takes settingsMutex itself
    // LinkLock is held for the whole export, reads and encoding included.
    std::lock_guard link(state.LinkLock);
    ReadUnknownConfigBlocks(state, window, kind);
    // With withFailed true, refused blocks count again; failed then holds those, and the rest are
    // blocks that simply could not be read.
    const BlockMask unknown = UnknownConfigBlocks(state, kind, true);
    BlockMask failed;
    {
        std::lock_guard lock(state.settingsMutex);
        failed = unknown & state.Settings.FailedBlocks;
    }
    // Any block unknown for a reason other than refusal stops the export before a file is written.
    if (const BlockMask unread = unknown & ~failed; unread != 0) {
        window.MessageBox(msg::kAppTitle, msg::ExportUnread(BlockNames(unread)), MessageIcon::None,
                          MessageButtons::Ok);
        return false;
    }
    std::vector<uint8_t> record;
    {
        std::lock_guard lock(state.settingsMutex);
        record = EncodeConfig(state.Settings, kind);
    }
    if (!WriteConfigFile(path, record)) {
        window.MessageBox(msg::kAppTitle, msg::kExportFailed, MessageIcon::None,
                          MessageButtons::Ok);
        return false;
    }
    // The refused blocks are named only after the file was written; their bytes in the file are
    // the held ones.
    if (failed != 0)
        window.MessageBox(msg::kAppTitle, msg::ExportRefusedKept(BlockNames(failed)),
                          MessageIcon::None, MessageButtons::Ok);
    return true;
}

}  // namespace prn

namespace prn {

bool ExportThread(PrnSetupState& state, SetupWindow& target, const std::string& path) {
    GuardedWindow window(state, target);
    // The controls are re-enabled whether or not the file was written, and the list is refilled so
    // blocks read during the export show their values.
    DisableControls(window);
    const bool written = ExportConfig(state, window, path);
    FillCategoryList(state, window, state.CurrentCategory.load());
    EnableWriteByValues(state, window);
    EnableControls(state, window);
    return written;
}

}  // namespace prn
