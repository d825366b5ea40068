/*
 * Carries out each prnctl printer command against one queue and turns the outcome into a
 * PrinterResult: a table on success, or the reason on failure. Most commands open a Session, in
 * Service Mode only after its password check, and read every block. They then list or change the
 * named rows the session exposes. Writes send back only the blocks touched by the edited rows or
 * by an import. Status, restore, password and firmware commands drive their own operations instead
 * of the full read.
 */
#include "prnctl/commands.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <span>

#include "fwloader/update_thread.h"
#include "link/packets.h"
#include "operations/messages.h"
#include "operations/password.h"
#include "operations/restore.h"
#include "operations/settings_files.h"
#include "operations/status_monitor.h"
#include "operations/transfer.h"
#include "params/parse.h"
#include "prnctl/session.h"

namespace prn::ctl_line {
namespace {

// Without a message callback the sink is empty. The lambda holds env by reference, so env must
// outlive every session that uses the sink.
LineSink SinkFor(const CommandEnv& env, const std::string& queue) {
    if (!env.message) return {};
    return [&env, queue](const std::string& text) { env.message(queue, text); };
}

// The label part of a row's name ("Label" or "Label[N]").
std::string ItemPart(const NamedRow& row) {
    // Skips the category name and the one character after it. For example, with a 6-letter
    // category the label starts at index 7. A name shorter than that gives an empty label.
    return row.name.substr(std::min(row.name.size(), row.categoryName.size() + 1));
}

std::vector<std::string> ValueCells(const NamedRow& row) {
    // The four cells follow the column order of ValueTable.
    return {row.categoryName, ItemPart(row), row.list.value, row.list.unit};
}

// A session in the chosen mode, past the password when Service Mode asks
// for one. Null with the reason in error.
std::unique_ptr<Session> Open(const CommandEnv& env, const std::string& queue,
                              const ModeChoice& mode, std::string& error) {
    auto session = std::make_unique<Session>(queue, env.services, env.waits, mode.service,
                                             SinkFor(env, queue));
    // When the password check fails, error already holds the reason given by VerifyPassword.
    if (mode.service && !session->VerifyPassword(mode.password, error)) return nullptr;
    return session;
}

// Opens and reads every block of the mode.
std::unique_ptr<Session> OpenAndRead(const CommandEnv& env, const std::string& queue,
                                     const ModeChoice& mode, std::string& error) {
    auto session = Open(env, queue, mode, error);
    if (!session || !session->ReadAll(error)) return nullptr;
    return session;
}

bool Readable(const std::string& path) {
    // The test is only whether the file opens for reading. The stream is closed again at once.
    return static_cast<bool>(std::ifstream(path));
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    // For example, {"A", "B", "C"} gives "A, B, C".
    for (const auto& w : words) text += (text.empty() ? "" : ", ") + w;
    return text;
}

// Whether value may be typed into the row: a writable row, and for a
// drop-down one of its words. The reason when not.
std::optional<std::string> RowRefuses(const NamedRow& row, const std::string& value) {
    if (!row.list.editable) return row.name + " is read-only";
    // A drop-down row accepts only an exact match with one of its choices.
    if (row.list.editor == EditorKind::Choice &&
        std::find(row.list.choices.begin(), row.list.choices.end(), value) ==
            row.list.choices.end())
        return row.name + ": \"" + value + "\" is not one of: " + Joined(row.list.choices);
    return std::nullopt;
}

std::string UnknownItem(const std::string& name) {
    return "unknown item \"" + name + "\" (prnctl items lists the names)";
}

}  // namespace

Table ValueTable() {
    Table t;
    t.titles = {"Category", "Item", "Value", "Unit"};
    t.keys = {"category", "item", "value", "unit"};
    return t;
}

PrinterResult StatusCommand(const CommandEnv& env, const std::string& queue) {
    // Status runs in normal mode and transfers only the status block, without reading the other
    // blocks.
    Session session(queue, env.services, env.waits, false, SinkFor(env, queue));
    PrnSetupState& state = session.State();
    int result;
    {
        // LinkLock is held only for the transfer. settingsMutex is taken separately to copy the
        // block the transfer filled.
        std::lock_guard lock(state.LinkLock);
        result = TransferBlocks(state, session.Window(), TransferDirection::Read, bits::StatusBlock,
                                queue, 0);
    }
    // A refused transfer is reported as a busy interface. Any other result that is not done is
    // reported as an interrupted connection.
    if (result == kTransferRefused) return Failed(queue, msg::InterfaceBusy());
    if (result != kTransferDone) return Failed(queue, msg::ConnectionInterrupted());
    Block32 image;
    {
        std::lock_guard lock(state.settingsMutex);
        image = state.Settings.StatusBlock;
    }
    const StatusTexts texts = MakeStatusTexts(image, false);
    Table t;
    t.titles = {"Main Status", "Sub Status", "Head Temp", "Heater Temp"};
    t.keys = {"main_status", "sub_status", "head_temp", "heater_temp"};
    t.rows.push_back({texts.mainStatus, texts.subStatus, texts.headTemp, texts.heaterTemp});
    return Succeeded(queue, std::move(t));
}

PrinterResult ReadCommand(const CommandEnv& env, const std::string& queue, const ModeChoice& mode,
                          const std::string& category) {
    std::string error;
    auto session = OpenAndRead(env, queue, mode, error);
    if (!session) return Failed(queue, error);
    Table t = ValueTable();
    // An empty category lists every row. Otherwise only rows whose category name matches exactly
    // are listed.
    for (const auto& row : session->Rows())
        if (category.empty() || row.categoryName == category) t.rows.push_back(ValueCells(row));
    return Succeeded(queue, std::move(t));
}

PrinterResult GetCommand(const CommandEnv& env, const std::string& queue, const ModeChoice& mode,
                         const std::vector<std::string>& items) {
    std::string error;
    auto session = OpenAndRead(env, queue, mode, error);
    if (!session) return Failed(queue, error);
    const auto rows = session->Rows();
    Table t = ValueTable();
    // Rows come out in the order the items were named. The first unknown name fails the whole
    // command, with no partial table.
    for (const auto& name : items) {
        const NamedRow* row = FindRow(rows, name);
        if (row == nullptr) return Failed(queue, UnknownItem(name));
        t.rows.push_back(ValueCells(*row));
    }
    return Succeeded(queue, std::move(t));
}

// Checks assignments without a printer, using the mode's rows built from a fresh catalogue and
// item tables for no port. It covers names, writability and each ordinary value's parse. It
// returns the first problem found, or nothing when all pass.
std::optional<std::string> PrecheckAssignments(bool service,
                                               const std::vector<Assignment>& assignments) {
    const TextCatalogue catalogue;
    const auto rows = ModeRows(service, catalogue);
    const ItemTables tables = BuildItemTables(service, PortKind::None);
    for (const auto& a : assignments) {
        const NamedRow* row = FindRow(rows, a.item);
        if (row == nullptr) return UnknownItem(a.item);
        if (!row->list.editable) return row->name + " is read-only";
        // An ordinary row stands for one item: its rule reads the value
        // alone. The two tables are checked with the printer's values.
        const TextId categoryId = tables.CategoryId(row->category);
        const ItemTable* table = tables.TableFor(row->category);
        if (table == nullptr || categoryId == text::CardTypeConfig ||
            categoryId == text::CleanRecord)
            continue;
        // A row past the visible items has no item to parse against and is skipped. The value is
        // parsed into scratch settings that are then discarded, so only the status counts.
        const auto visible = VisibleItems(*table, 0);
        if (row->row >= visible.size()) continue;
        PrinterSettings scratch;
        const ParseStatus status = ParseParam(scratch, visible[row->row], a.value);
        if (status != ParseStatus::Ok) return MessageFor(status, row->list.label);
    }
    return std::nullopt;
}

PrinterResult SetCommand(const CommandEnv& env, const std::string& queue, const ModeChoice& mode,
                         const std::vector<Assignment>& assignments) {
    std::string error;
    auto session = OpenAndRead(env, queue, mode, error);
    if (!session) return Failed(queue, error);
    const auto rows = session->Rows();

    // The edits by category, then by row; and the blocks they touch.
    std::map<size_t, std::map<size_t, std::string>> edits;
    BlockMask mask = 0;
    for (const auto& a : assignments) {
        const NamedRow* row = FindRow(rows, a.item);
        if (row == nullptr) return Failed(queue, UnknownItem(a.item));
        if (auto refusal = RowRefuses(*row, a.value)) return Failed(queue, *refusal);
        edits[row->category][row->row] = a.value;
        // The mask gathers every edited row's blocks, and WriteBlocks sends only those.
        mask |= row->blockMask;
    }

    // Every edited category is read back as the Write button reads its
    // list, into a copy: a refused value leaves the printer untouched.
    PrnSetupState& state = session->State();
    {
        std::lock_guard lock(state.settingsMutex);
        // Parsing goes into a copy. Any category that fails returns before state.Settings is
        // assigned, so neither the held values nor the printer change.
        PrinterSettings edited = state.Settings;
        for (const auto& [category, cellsByRow] : edits) {
            std::vector<std::string> cells;
            // The category's whole list is rebuilt from the values read, in row order, and then
            // the edited cells are replaced. The list parse therefore sees every row, not only the
            // edits.
            for (const auto& row : rows)
                if (row.category == category) cells.push_back(row.list.value);
            for (const auto& [r, value] : cellsByRow)
                if (r < cells.size()) cells[r] = value;
            const ItemTable* table = state.Items.TableFor(category);
            if (table == nullptr) return Failed(queue, "the category cannot be written");
            const ListParse parse =
                ParseList(edited, state.Catalogue, *table, state.Items.CategoryId(category),
                          std::span<const std::string>(cells));
            if (!parse.ok)
                return Failed(queue,
                              parse.message.empty() ? "a value cannot be used" : parse.message);
        }
        // The edited settings are stored only after every category has parsed.
        state.Settings = edited;
    }
    if (!session->WriteBlocks(mask, error)) return Failed(queue, error);
    return Succeeded(queue);
}

PrinterResult ExportCommand(const CommandEnv& env, const std::string& queue, const ModeChoice& mode,
                            const std::string& path) {
    std::string error;
    auto session = OpenAndRead(env, queue, mode, error);
    if (!session) return Failed(queue, error);
    if (!ExportConfig(session->State(), session->Window(), path))
        return Failed(queue, session->ErrorOr(msg::kExportFailed));
    Table t;
    t.titles = {"File"};
    t.keys = {"file"};
    t.rows.push_back({path});
    return Succeeded(queue, std::move(t));
}

namespace {

// Reads the printer and applies the file to the values held.
std::unique_ptr<Session> ReadAndImport(const CommandEnv& env, const std::string& queue,
                                       const ModeChoice& mode, const std::string& path,
                                       std::vector<NamedRow>* before, std::string& error) {
    // A file that cannot be opened fails before any session reaches the printer.
    if (!Readable(path)) {
        error = "cannot read " + path;
        return nullptr;
    }
    auto session = OpenAndRead(env, queue, mode, error);
    if (!session) return nullptr;
    // The rows are copied before the import, so DiffCommand can compare old and new values.
    if (before) *before = session->Rows();
    // Messages from the read are cleared so that those kept afterwards are the import's own.
    session->Window().ClearMessages();
    if (!ImportConfig(session->State(), session->Window(), path)) {
        error = session->ErrorOr(msg::kImportInvalid);
        return nullptr;
    }
    return session;
}

}  // namespace

PrinterResult ImportCommand(const CommandEnv& env, const std::string& queue, const ModeChoice& mode,
                            const std::string& path) {
    std::string error;
    auto session = ReadAndImport(env, queue, mode, path, nullptr, error);
    if (!session) return Failed(queue, error);
    BlockMask mask;
    {
        std::lock_guard lock(session->State().settingsMutex);
        // ImportedBlocks, read under settingsMutex, names the blocks the import set. Only those
        // blocks are written.
        mask = session->State().ImportedBlocks;
    }
    if (!session->WriteBlocks(mask, error)) return Failed(queue, error);
    return Succeeded(queue);
}

PrinterResult DiffCommand(const CommandEnv& env, const std::string& queue, const ModeChoice& mode,
                          const std::string& path) {
    std::string error;
    std::vector<NamedRow> before;
    auto session = ReadAndImport(env, queue, mode, path, &before, error);
    if (!session) return Failed(queue, error);
    const auto after = session->Rows();
    Table t;
    t.titles = {"Category", "Item", "Printer", "File"};
    t.keys = {"category", "item", "printer", "file"};
    // Rows are matched by full name. Rows missing before the import and rows whose value is
    // unchanged are left out.
    for (const auto& row : after) {
        const NamedRow* old = FindRow(before, row.name);
        if (old != nullptr && old->list.value != row.list.value)
            t.rows.push_back({row.categoryName, ItemPart(row), old->list.value, row.list.value});
    }
    // The imported values stay in this process: nothing is written.
    return Succeeded(queue, std::move(t));
}

PrinterResult RestoreCommand(const CommandEnv& env, const std::string& queue, bool service) {
    // Service Mode's restore request has no packet: it would only switch
    // modes and send nothing, which is no restore.
    if (service && BuildPacket(cmd::RestoreVariant, 0).empty())
        return Failed(queue, kRestoreNotSupported);
    Session session(queue, env.services, env.waits, service, SinkFor(env, queue));
    RestoreThread(session.State(), session.Window());
    // Done when the printer took the request and was read again after its
    // restart. (The closing mode switch may meet a printer already gone
    // and say so; that is no failure of the restore.)
    if (!session.State().ValuesValid())
        return Failed(queue, session.ErrorOr(msg::ConnectionInterrupted()));
    return Succeeded(queue);
}

PrinterResult PasswordCommand(const CommandEnv& env, const std::string& queue,
                              const std::string& oldPassword, const std::string& newPassword) {
    Session session(queue, env.services, env.waits, false, SinkFor(env, queue));
    CliWindow& window = session.Window();
    // The old password is verified in a normal-mode session before the new one is written.
    if (!VerifyServicePassword(window, env.services, queue, oldPassword, msg::kWrongOldPassword))
        return Failed(queue, session.ErrorOr(msg::kWrongOldPassword));
    if (!WriteServicePassword(window, env.services, queue, newPassword))
        return Failed(queue, session.ErrorOr(msg::ConnectionInterrupted()));
    return Succeeded(queue);
}

PrinterResult FirmwareCommand(const CommandEnv& env, const std::string& queue,
                              const std::string& path, bool root) {
    UpdateRequest request;
    request.queue = queue;
    request.path = path;
    request.mode = root ? UpdateMode::Root : UpdateMode::Normal;
    request.readyCheck = env.readyCheck;
    // Nothing else may talk to the printer during an update.
    LinkServices services = env.services;
    // Only this command's copy of the services asks for exclusive USB access. env.services is left
    // as it was.
    services.usbShare = UsbShare::Exclusive;
    CliUpdateWindow window(
        SinkFor(env, queue),
        [&env, queue](const std::string& text) {
            if (env.progress) env.progress(queue, text);
        },
        env.progressBar);
    // Any outcome other than Sent fails with the text of the last message box the update showed.
    if (UpdateThread(request, services, window) != UpdateOutcome::Sent)
        return Failed(queue, window.LastMessage());
    return Succeeded(queue);
}

}  // namespace prn::ctl_line
