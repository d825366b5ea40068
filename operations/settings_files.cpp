#include "operations/settings_files.h"

#include "operations/control_ids.h"
#include "operations/messages.h"
#include "operations/settings_workers.h"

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
            window.MessageBox(msg::kAppTitle, msg::kImportInvalid, MessageIcon::None, MessageButtons::Ok);
            return false;
        case ConfigReadResult::Valid:
            break;
    }
    {
        std::lock_guard lock(state.settingsMutex);
        state.ImportedBlocks = ApplyConfig(state.Settings, record, kind, state.Items);
        state.ImportedRecords[kind == ConfigKind::Client ? 0 : 1] = std::move(record);
    }
    state.ConfigImported.store(true);
    if (onApplied) onApplied();
    FillCategoryList(state, window, state.CurrentCategory.load());
    window.SetControlText(ctl::Description, "");
    window.EnableControl(ctl::WritePresentConfig, true);
    window.EnableControl(ctl::WriteAllConfig, true);
    return true;
}

bool ExportConfig(PrnSetupState& state, SetupWindow& window, const std::string& path) {
    const ConfigKind kind = CurrentConfigKind(state);  // takes settingsMutex itself
    std::vector<uint8_t> record;
    {
        std::lock_guard lock(state.settingsMutex);
        record = EncodeConfig(state.Settings, kind);
    }
    if (WriteConfigFile(path, record)) return true;
    window.MessageBox(msg::kAppTitle, msg::kExportFailed, MessageIcon::None, MessageButtons::Ok);
    return false;
}

}  // namespace prn
