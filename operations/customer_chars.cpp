/*
 * Reads and writes the printer's customer-characters record: a text plus a placement index and a
 * visibility index, shown in edit 1038 and two lists. The read worker disables controls and waits
 * out a paused monitor. It then exchanges a ReadItem packet under LinkLock, stores the record in
 * the settings and fills the controls. The confirm button checks the text length and starts a
 * write worker, which builds a WriteItem record from the controls and sends it. That worker then
 * sends a combined mode-select and service-restart packet and waits for the printer before leaving
 * editing. Each worker wraps the window in GuardedWindow.
 */
#include "operations/customer_chars.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "link/connection.h"
#include "link/packets.h"
#include "link/reply.h"
#include "operations/control_ids.h"
#include "operations/controls.h"
#include "operations/guarded_window.h"
#include "operations/transfer.h"
#include "params/format.h"
#include "platform/codepage.h"
#include "platform/settings.h"

namespace prn {
namespace {

// What the confirm button reads from edit 1038, at most.
constexpr size_t kCharsTextRead = 127;

void ShowAppMessage(SetupWindow& window, const std::string& text) {
    window.MessageBox(msg::kAppTitle, text, MessageIcon::None, MessageButtons::Ok);
}

// A list entry from a record byte taken as a signed number; -1 (no entry)
// for an index the list does not have.
int EntryIndex(uint8_t byte, size_t entries) {
    // Bytes 0x80 to 0xFF become negative, so 0xFF gives -1; 0x05 with three entries is also out of
    // range, and both give -1.
    const int index = static_cast<int8_t>(byte);
    return index >= 0 && static_cast<size_t>(index) < entries ? index : -1;
}

void ZeroRecord(PrnSetupState& state) {
    std::lock_guard lock(state.settingsMutex);
    state.Settings.CustomerCharsRecord.fill(0);
}

void ReadRecord(PrnSetupState& state, SetupWindow& window, const std::vector<uint8_t>& packet) {
    LinkConnection link(state.Services);
    std::unique_lock lock(state.LinkLock);
    if (link.Open(state.PrinterName) != 1) {
        // The link is closed even though opening failed, and LinkLock is released before the
        // record is zeroed and the window is asked to resume the monitor.
        link.Close();
        lock.unlock();
        ZeroRecord(state);
        state.SetValuesValid(false);
        window.SendResumeMonitor();
        return;
    }
    const auto [result, reply] = link.ExchangeOnce(packet);
    link.Close();
    // A transfer failure marks the customer-characters block as failed, whereas the open failure
    // above clears ValuesValid.
    if (result < 0) {
        lock.unlock();
        state.AddFailedBlocks(bits::CustomerChars);
        ZeroRecord(state);
        window.SendResumeMonitor();
        return;
    }
    // A refusal zeroes the stored record but leaves the controls and the monitor state as they
    // are.
    if (RefusalReply(reply.data(), reply.size())) {
        lock.unlock();
        ZeroRecord(state);
        return;
    }
    // An empty reply, such as a TCP peer that closed, keeps the previous record and controls;
    // LinkLock is released on return.
    if (reply.empty()) return;

    std::array<uint8_t, kCustomerCharsSize> record{};
    // The data starts after the 5-byte item header. A reply of 5 bytes or fewer leaves the record
    // all zero, and a short data part leaves the tail zero.
    if (reply.size() > reply::kItemData)
        std::copy_n(reply.begin() + reply::kItemData,
                    std::min(record.size(), reply.size() - reply::kItemData), record.begin());
    // The last byte is forced to 0, so the stored text ends in a zero byte even when the reply
    // filled the whole record.
    record.back() = 0;
    {
        std::lock_guard settings(state.settingsMutex);
        state.Settings.CustomerCharsRecord = record;
    }
    // The text runs from its field offset to the end of the record, including that forced zero
    // byte.
    const auto text = std::span<const uint8_t>(record).subspan(field::CustomerChars::Text);
    window.SetControlText(ctl::CharsText, PrinterText(text));
    // An out-of-range index passes -1, the no-entry index.
    window.SelectListEntry(ctl::CharsPlacement, EntryIndex(record[field::CustomerChars::Placement],
                                                           kPlacementNames.size()));
    window.SelectListEntry(
        ctl::CharsVisibility,
        EntryIndex(record[field::CustomerChars::Visibility], kVisibilityNames.size()));
}

void EnableAfter(PrnSetupState& state, SetupWindow& window) {
    EnableWriteByValues(state, window);
    EnableControls(state, window);
}

}  // namespace

void CharsReadThread(PrnSetupState& state, SetupWindow& target) {
    GuardedWindow window(state, target);
    // CharsRunning goes false only after the exit event has been set, so anyone that sees it false
    // can rely on the event.
    state.CharsRunning.store(true);
    const auto packet = BuildPacket(cmd::ReadItem, type::ItemCustomerChars);
    // An empty packet skips everything except the exit signal, so no control is disabled.
    if (!packet.empty()) {
        DisableControls(window);
        window.ArmDisplayTimer(DisplayTimer::Refresh);
        // The read waits until the monitor pause ends, and it does not run at all once the window
        // is closing.
        if (state.MonitorPaused.load()) state.WaitForJobEnd();
        if (!state.Closing.load()) {
            ReadRecord(state, window, packet);
            // While ReadBusy is set, the controls stay disabled here.
            if (!state.ReadBusy.load()) EnableAfter(state, window);
            window.ArmDisplayTimer(DisplayTimer::AfterPoll);
        }
    }
    state.CharsExitEvent.Set();
    state.CharsRunning.store(false);
}

void CharsWriteThread(PrnSetupState& state, SetupWindow& target) {
    GuardedWindow window(state, target);
    std::array<uint8_t, kCustomerCharsSize> record{};
    // A list with no selection (-1) is stored as entry 0.
    record[field::CustomerChars::Visibility] =
        static_cast<uint8_t>(std::max(0, window.SelectedListEntry(ctl::CharsVisibility)));
    record[field::CustomerChars::Placement] =
        static_cast<uint8_t>(std::max(0, window.SelectedListEntry(ctl::CharsPlacement)));
    const std::string text =
        Utf8ToCodePage(window.ControlText(ctl::CharsText), settings::CodePage());
    // The code-page text is cut at kCharsTextMax bytes, and the rest of the record stays zero.
    std::memcpy(&record[field::CustomerChars::Text], text.data(),
                std::min(text.size(), kCharsTextMax));
    const auto packet = BuildPacket(cmd::WriteItem, type::ItemCustomerChars, record);
    if (packet.empty()) {
        // Nothing can be sent: say so and leave editing rather than wait in it.
        LeaveCharsEditing(window);
        ShowAppMessage(window, msg::kCharsWriteUnsupported);
        return;
    }
    CharsWriteTransfer(state, window, packet);
}

void CharsWriteTransfer(PrnSetupState& state, SetupWindow& target,
                        std::span<const uint8_t> packet) {
    GuardedWindow window(state, target);
    DisableControls(window);
    for (int id : {ctl::CharsConfirm, ctl::CharsAbandon, ctl::CharsPlacement, ctl::CharsVisibility})
        window.EnableControl(id, false);
    window.SetReadOnly(ctl::CharsText, true);
    window.ArmDisplayTimer(DisplayTimer::Refresh);
    // This is the same pause wait as the read worker's, and it is taken before LinkLock.
    if (state.MonitorPaused.load()) state.WaitForJobEnd();

    bool written = false;
    {
        std::unique_lock lock(state.LinkLock);
        LinkConnection link(state.Services);
        if (link.Open(state.PrinterName) != 1) {
            ShowAppMessage(window, msg::ConnectionInterrupted());
        } else if (link.Send(packet) < 0) {
            link.Close();
            ShowAppMessage(window, msg::ConnectionInterrupted());
            lock.unlock();
            window.SendResumeMonitor();
        } else {
            // ModeSelect 1, ServiceCommand 0x130 and ModeSelect 2 in one transfer.
            std::vector<uint8_t> restart = BuildPacket(cmd::ModeSelect1, 0);
            // The three packets are joined so that SendAndClose sends them as one buffer and
            // closes the link afterwards.
            for (int32_t command : {cmd::ServiceRestart, cmd::ModeSelect2}) {
                const auto part = BuildPacket(command, 0);
                restart.insert(restart.end(), part.begin(), part.end());
            }
            if (link.SendAndClose(restart) < 0) {
                ShowAppMessage(window, msg::ConnectionInterrupted());
            } else {
                // Re-entrant: the wait takes LinkLock again on this thread.
                WaitForPrinter(state);
                // Editing is left only after the printer has been waited for.
                LeaveCharsEditing(window);
                EnableAfter(state, window);
                written = true;
            }
        }
    }
    // On any failure the editing controls are enabled again and the text becomes editable, so the
    // user can retry or abandon.
    if (!written) {
        for (int id :
             {ctl::CharsConfirm, ctl::CharsAbandon, ctl::CharsPlacement, ctl::CharsVisibility})
            window.EnableControl(id, true);
        window.SetReadOnly(ctl::CharsText, false);
        EnableAfter(state, window);
    }
    // The display timer is re-armed on every path, whether the write succeeded or not.
    window.ArmDisplayTimer(DisplayTimer::AfterPoll);
}

void OnCharsConfirm(PrnSetupState& state, SetupWindow& window) {
    std::string text = Utf8ToCodePage(window.ControlText(ctl::CharsText), settings::CodePage());
    // The text is first cut to the 127 bytes the button reads, then checked against
    // kCharsTextLimit. It is refused only when that limit is below 127. If the limit is 127 or
    // more, a 200-byte text becomes 127 bytes and passes.
    if (text.size() > kCharsTextRead) text.resize(kCharsTextRead);
    if (text.size() > kCharsTextLimit) {
        ShowAppMessage(window, msg::kCharsTooLong);
        return;
    }
    // The worker captures state and window by reference, so both must outlive it; it reads the
    // text from the control again itself.
    state.Workers.Start([&state, &window] { CharsWriteThread(state, window); });
}

}  // namespace prn
