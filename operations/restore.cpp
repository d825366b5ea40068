#include "operations/restore.h"

#include <mutex>
#include <vector>

#include "link/connection.h"
#include "link/packets.h"
#include "link/reply.h"
#include "operations/control_ids.h"
#include "operations/controls.h"
#include "operations/guarded_window.h"
#include "operations/settings_workers.h"
#include "operations/transfer.h"

namespace prn {
namespace {

constexpr int kRunControls[] = {ctl::Read,       ctl::Write,      ctl::Tree,    ctl::List,
                                ctl::ClientMode, ctl::ServerMode, ctl::UserEds, ctl::FactoryEds,
                                ctl::RestoreAll, ctl::Exit};

void ShowError(SetupWindow& window, const std::string& text) {
    window.MessageBox(msg::kErrorCaption, text, MessageIcon::Error, MessageButtons::Ok);
}

void ReenableControls(PrnSetupState& state, SetupWindow& window) {
    window.EnableControl(ctl::Read, true);
    EnableWriteByValues(state, window);
    for (int id : {ctl::Tree, ctl::List, ctl::ClientMode, ctl::ServerMode, ctl::UserEds})
        window.EnableControl(id, true);
    window.EnableControl(ctl::FactoryEds, state.ServerMode());
    window.EnableControl(ctl::RestoreAll, true);
    window.EnableControl(ctl::Exit, true);
}

enum class Outcome { Accepted, Failed, NoPacket };

// Steps 2 to 7: everything under LinkLock, between the two mode switches.
Outcome SendRequest(PrnSetupState& state, SetupWindow& window, int32_t request) {
    std::lock_guard lock(state.LinkLock);
    if (!SwitchMode(state, window, nullptr, 1)) {
        state.SetValuesValid(false);
        return Outcome::Failed;
    }
    const auto packet = BuildPacket(request, 0);
    auto leave = [&](Outcome outcome) {
        // A printer that accepted the request is restarting and may well not
        // take the closing mode switch; that is no lost connection.
        SwitchMode(state, window, nullptr, 2, outcome != Outcome::Accepted);
        return outcome;
    };
    // Requests the printer protocol has no packet for send nothing.
    if (packet.empty()) return leave(Outcome::NoPacket);

    LinkConnection link(state.Services);
    if (link.Open(state.PrinterName) != 1) {
        ShowError(window, msg::ConnectionInterrupted());
        state.SetValuesValid(false);
        return leave(Outcome::Failed);
    }
    const auto [result, reply] = link.ExchangeOnce(packet);
    if (result < 0) {
        ShowError(window, msg::ConnectionInterrupted());
        return leave(Outcome::Failed);
    }
    if (RefusalReply(reply.data(), reply.size())) {
        ShowError(window, msg::InterfaceBusy());
        state.SetValuesValid(false);
        return leave(Outcome::Failed);
    }
    return leave(Outcome::Accepted);
}

void RunRequest(PrnSetupState& state, SetupWindow& target, int32_t request) {
    GuardedWindow window(state, target);
    for (int id : kRunControls) window.EnableControl(id, false);
    const Outcome outcome = SendRequest(state, window, request);
    // Said once LinkLock is free again. Clear Clean Info has no button.
    if (outcome == Outcome::NoPacket && request == cmd::RestoreVariant)
        window.MessageBox(msg::kAppTitle, msg::kServiceRestoreUnsupported, MessageIcon::None,
                          MessageButtons::Ok);
    if (outcome == Outcome::Accepted) {
        if (WaitForPrinter(state) != 0) {
            // Everything may have changed: a full read, which refreshes the
            // list and brings the controls back itself.
            state.FirstReadDone.store(false);
            ReadThread(state, window);
            return;
        }
        ShowError(window, msg::kNotReady);
        state.SetValuesValid(false);
    }
    ReenableControls(state, window);
}

}  // namespace

void RestoreThread(PrnSetupState& state, SetupWindow& window) {
    RunRequest(state, window, state.ServerMode() ? cmd::RestoreVariant : cmd::ServiceRestore);
}

void ClearCleanInfoThread(PrnSetupState& state, SetupWindow& window) {
    RunRequest(state, window, cmd::ClearCleanRecord);
}

}  // namespace prn
