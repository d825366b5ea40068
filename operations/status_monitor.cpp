/*
 * A worker thread polls the printer's status block, either every interval or as soon as
 * RefreshEvent fires. It stores the decoded reply in the shared settings, builds the four status
 * texts from it and arms the window's display timer. A cycle can start a refresh by disabling
 * controls. While the monitor is paused, the cycle waits for the job end. Otherwise it does one
 * exchange under LinkLock and then, under LinkLock again, publishes the texts unless a pause
 * arrived meanwhile. A lost link zeroes the image, whose main status then reads "No Printer".
 */
#include "operations/status_monitor.h"

#include <cstdio>
#include <mutex>
#include <vector>

#include "link/connection.h"
#include "link/packets.h"
#include "link/reply.h"
#include "operations/control_ids.h"
#include "operations/controls.h"
#include "operations/guarded_window.h"
#include "operations/lifecycle.h"
#include "params/status_text.h"

namespace prn {
namespace {

std::string Temperature(const Block32& image, size_t offset) {
    char text[32];
    // The field is a signed count of hundredths, so a raw 2534 becomes "25.34".
    std::snprintf(text, sizeof text, "%.2f", GetI16(image, offset) / 100.0);
    return text;
}

// "No Printer" when the code's first byte is 0; else its text, empty when
// the status strings do not know it.
std::string CodeText(const Block32& image, size_t offset) {
    if (image[offset] == 0) return msg::NoPrinter();
    std::string text;
    LookupStatusText(GetU32BE(image, offset), text);
    return text;
}

constexpr uint32_t kErrorShowsWarning = 0x45000000;

enum class Poll { Continue, End };

class Monitor {
  public:
    Monitor(PrnSetupState& state, SetupWindow& window)
        : state_(state),
          window_(window),
          packet_(BuildPacket(cmd::ReadStatusBlock, 0x5000)),
          link_(state.Services) {}

    void Run() {
        state_.StatusRunning.store(true);
        while (!state_.Closing.load())
            if (Cycle() == Poll::End) break;
        state_.StatusExitEvent.Set();
        state_.StatusRunning.store(false);
    }

  private:
    Poll Cycle() {
        // The wait ends early on a refresh request; otherwise the poll interval (3000 ms by
        // default) passes. refreshing_ keeps the controls disabled until a poll finishes while no
        // read is running.
        if (state_.RefreshEvent.Wait(state_.Waits.statusPollMs)) {
            state_.RefreshEvent.Reset();
            if (state_.Closing.load()) return Poll::End;
            DisableControls(window_);
            window_.ArmDisplayTimer(DisplayTimer::Refresh);
            refreshing_ = true;
        }
        if (state_.MonitorPaused.load()) {
            // No poll is made while paused. The cycle blocks until the job ends or the window
            // closes, then starts again.
            state_.WaitForJobEnd();
            return Poll::Continue;
        }
        bool busy = false;
        if (PollPrinter(busy) == Poll::End) return Poll::End;
        if (state_.Closing.load()) return Poll::End;

        // A pause takes effect once its handler has had LinkLock: holding the
        // lock here means a pause that arrived during the poll is seen, and the
        // pipe's texts and the paused controls are left alone.
        std::unique_lock link(state_.LinkLock);
        if (state_.MonitorPaused.load()) return Poll::Continue;
        Block32 image;
        {
            std::lock_guard lock(state_.settingsMutex);
            image = state_.Settings.StatusBlock;
        }
        state_.SetTexts(MakeStatusTexts(image, busy));
        if (refreshing_ && !state_.ReadBusy.load()) {
            EnableWriteByValues(state_, window_);
            EnableControls(state_, window_);
            refreshing_ = false;
        }
        link.unlock();
        window_.ArmDisplayTimer(DisplayTimer::AfterPoll);
        return Poll::Continue;
    }

    void ZeroImage() {
        std::lock_guard lock(state_.settingsMutex);
        state_.Settings.StatusBlock.fill(0);
    }

    // Steps 3 to 6: one exchange under LinkLock.
    Poll PollPrinter(bool& busy) {
        std::unique_lock lock(state_.LinkLock);
        if (state_.Closing.load()) return Poll::End;
        // Open must return exactly 1. Any other result closes the link and zeroes the image
        // without an exchange, so this cycle's texts show "No Printer".
        if (link_.Open(state_.PrinterName) != 1) {
            link_.Close();
            lock.unlock();
            ZeroImage();
            return Poll::Continue;
        }
        if (state_.Closing.load()) {
            link_.Close();
            return Poll::End;
        }
        const auto [result, reply] = link_.ExchangeOnce(packet_);
        link_.Close();
        lock.unlock();

        if (result < 0) {
            // A failed exchange also marks the held values invalid and has the window resume the
            // monitor, except while closing.
            state_.SetValuesValid(false);
            ZeroImage();
            if (state_.Closing.load()) return Poll::End;
            window_.SendResumeMonitor();
        } else if (RefusalReply(reply.data(), reply.size())) {
            // After a refusal, the next poll waits statusRefusalPauseMs (cut short by closing),
            // and busy makes the sub-status read as interface busy.
            state_.Pause(state_.Waits.statusRefusalPauseMs);
            ZeroImage();
            busy = true;
        } else if (reply.empty()) {
            // Nothing arrived: the image stays as it was.
        } else if (!EchoesCommand(reply.data(), reply.size(), packet_.data(), packet_.size())) {
            // A reply that does not echo the status request is not decoded; the image is cleared
            // instead.
            state_.SetValuesValid(false);
            ZeroImage();
        } else {
            std::lock_guard settings(state_.settingsMutex);
            DecodeReply(state_.Settings, bits::StatusBlock, reply.data(), reply.size());
        }
        return Poll::Continue;
    }

    PrnSetupState& state_;
    SetupWindow& window_;
    const std::vector<uint8_t> packet_;
    LinkConnection link_;
    bool refreshing_ = false;
};

}  // namespace

StatusTexts MakeStatusTexts(const Block32& image, bool busy) {
    StatusTexts texts;
    texts.headTemp = Temperature(image, field::Status::HeadTemp);
    texts.heaterTemp = Temperature(image, field::Status::HeaterTemp);
    texts.mainStatus = CodeText(image, field::Status::MainStatus);
    if (busy) {
        texts.subStatus = msg::InterfaceBusy();
    } else if (GetU32BE(image, field::Status::ErrorStatus) == kErrorShowsWarning) {
        texts.subStatus = CodeText(image, field::Status::WarningStatus);
    } else {
        texts.subStatus = CodeText(image, field::Status::ErrorStatus);
    }
    return texts;
}

void StatusThread(PrnSetupState& state, SetupWindow& target) {
    GuardedWindow window(state, target);
    Monitor(state, window).Run();
}

void OnRefresh(PrnSetupState& state, SetupWindow& window) {
    state.RefreshEvent.Set();
    StartCharsReadThread(state, window);
}

}  // namespace prn
