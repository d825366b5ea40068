/*
 * Carries out a block read or write over one printer connection. TransferBlocks opens the link,
 * and Transfer::Run then walks kTransferOrder, running a step for each bit in the mask. A step
 * returns kContinue to go on, or a final code after closing the link itself. A write ends with a
 * final phase that sends EscI or a restart, as requested by the action bits. SwitchMode sends a
 * mode-select command on a given link or on its own. WaitForPrinter polls the device status after
 * a restart.
 */
#include "operations/transfer.h"

#include <mutex>
#include <vector>

#include "link/connection.h"
#include "link/packets.h"
#include "link/reply.h"
#include "link/status_query.h"

namespace prn {
namespace {

void ShowError(SetupWindow& window, const std::string& text) {
    window.MessageBox(msg::kErrorCaption, text, MessageIcon::Error, MessageButtons::Ok);
}

// One conversation of TransferBlocks: the open link and what the steps share.
class Transfer {
  public:
    Transfer(PrnSetupState& state, SetupWindow& window, TransferDirection direction,
             int replyDelayMs)
        : state_(state),
          window_(window),
          direction_(direction),
          replyDelayMs_(replyDelayMs),
          link_(state.Services) {}

    // A printer that answers the echo probe but takes no connection is no
    // link either: every step would fail, and nothing read would be true.
    bool Open(const std::string& queue) { return link_.OpenConnected(queue); }

    // Steps run in kTransferOrder, not in the mask's bit order. A head-serial write returns
    // kTransferDone itself, so FinalPhase is skipped and its restart is left to WaitAfterWrite.
    int Run(BlockMask mask) {
        for (BlockMask bit : kTransferOrder) {
            if ((mask & bit) == 0) continue;
            int result = Step(bit);
            if (result != kContinue) return result;
        }
        if (direction_ == TransferDirection::Write) return FinalPhase();
        return kTransferDone;
    }

    BlockMask Confirmed() const { return confirmed_; }

  private:
    static constexpr int kContinue = 2;

    bool Reading() const { return direction_ == TransferDirection::Read; }

    void Close() { link_.Close(); }

    // A bit of 0 marks no block. VersionStep uses it when a receive or the echo check fails.
    int Fail(BlockMask failedBit) {
        if (failedBit != 0) state_.AddFailedBlocks(failedBit);
        Close();
        return kTransferStepFailed;
    }

    int Step(BlockMask bit) {
        // The action bits carry no packet. In a write they only set WaitAfterWrite or EscIPending
        // for FinalPhase and the caller; a read skips them.
        if (bit == bits::RestartAfterWrite || bit == bits::EscIAfterWrite) {
            if (!Reading()) {
                std::lock_guard lock(state_.settingsMutex);
                if (bit == bits::RestartAfterWrite) state_.Settings.WaitAfterWrite = true;
                if (bit == bits::EscIAfterWrite) state_.Settings.EscIPending = true;
            }
            return kContinue;
        }
        if (bit == bits::VersionRecord) return Reading() ? VersionStep() : kContinue;
        if (bit == bits::HeadSerialBlock && !Reading()) return HeadSerialStep();

        const BlockInfo* info = FindBlock(bit);
        if (info == nullptr) return kContinue;
        std::vector<uint8_t> packet;
        // The status block's step reads in both directions.
        if (Reading() || bit == bits::StatusBlock) {
            packet = BuildPacket(info->readCommand, info->readType);
        } else {
            std::lock_guard lock(state_.settingsMutex);
            if (auto request = WriteRequestFor(state_.Settings, bit))
                packet = BuildPacket(request->command, request->type, request->payload);
        }
        // Blocks that are not written, and requests without a packet, send nothing.
        if (packet.empty()) return kContinue;
        return OrdinaryStep(bit, packet);
    }

    int OrdinaryStep(BlockMask bit, const std::vector<uint8_t>& packet) {
        // Each block step first waits blockStepMs (200 ms by default). Closing only shortens this
        // wait; the step still runs.
        state_.Pause(state_.Waits.blockStepMs);
        const auto [result, reply] = link_.Exchange(packet, replyDelayMs_);
        if (result < 0) return Fail(bit);
        const bool echoed = EchoesCommand(reply.data(), reply.size(), packet.data(), packet.size());
        // A reply without the echo marks the block failed even when it is not a refusal. Such a
        // reply is neither decoded in a read nor confirmed in a write.
        if (!echoed) state_.AddFailedBlocks(bit);
        // A refusal ends the whole run, not just this block.
        if (RefusalReply(reply.data(), reply.size())) {
            Close();
            return kTransferRefused;
        }
        // A reply that is not this block's answer is not copied: the block
        // keeps its image, so a later write cannot send foreign bytes back.
        if (Reading() && echoed) {
            std::lock_guard lock(state_.settingsMutex);
            DecodeReply(state_.Settings, bit, reply.data(), reply.size());
            // A block the printer refused before and now answers is shown again.
            state_.Settings.FailedBlocks &= ~bit;
        }
        if (!Reading() && echoed) confirmed_ |= bit;
        return kContinue;
    }

    // The print-head serial number ends the write: the printer restarts.
    int HeadSerialStep() {
        std::vector<uint8_t> packet;
        {
            std::lock_guard lock(state_.settingsMutex);
            // Only an edited serial is sent. WaitAfterWrite is set before sending, so even a
            // failed send leaves the restart wait requested.
            if (!state_.Settings.HeadSerialEdited) return kContinue;
            state_.Settings.HeadSerialEdited = false;
            state_.Settings.WaitAfterWrite = true;
            if (auto request = WriteRequestFor(state_.Settings, bits::HeadSerialBlock))
                packet = BuildPacket(request->command, request->type, request->payload);
        }
        state_.Pause(state_.Waits.headSerialWaitMs);
        if (link_.Send(packet) < 0) return Fail(bits::HeadSerialBlock);
        confirmed_ |= bits::HeadSerialBlock;
        Close();
        return kTransferDone;
    }

    // The version record is served in mode 0 and may arrive in pieces.
    int VersionStep() {
        // The version record is read after switching this link to mode 0, and mode 2 is selected
        // once the record is decoded.
        SwitchMode(state_, window_, &link_, 0);
        const auto packet = BuildPacket(cmd::ReadRecord, type::RecordVersion);
        if (link_.Send(packet) < 0) return Fail(bits::VersionRecord);
        RecordGatherer record;
        bool echoChecked = false;
        do {
            // A receive that brings nothing would never complete the record.
            const auto [received, piece] = link_.Receive();
            if (received <= 0) return Fail(0);
            // A refusal ends the read as in every other step, at once.
            if (record.Kept() == 0 && RefusalReply(piece.data(), piece.size())) {
                Close();
                return kTransferRefused;
            }
            record.Append(piece.data(), piece.size());
            // The echo is checked once kEchoLength bytes have gathered, possibly across pieces. A
            // record that completes shorter than that fails after the loop.
            if (!echoChecked && record.Kept() >= kEchoLength) {
                if (!EchoesCommand(record.Data(), record.Kept(), packet.data(), packet.size()))
                    return Fail(0);
                echoChecked = true;
            }
        } while (!record.Complete());
        if (!echoChecked) return Fail(0);
        {
            std::lock_guard lock(state_.settingsMutex);
            DecodeReply(state_.Settings, bits::VersionRecord, record.Data(), record.Kept());
        }
        SwitchMode(state_, window_, &link_, 2);
        return kContinue;
    }

    int FinalPhase() {
        bool escI = false, restart = false;
        {
            std::lock_guard lock(state_.settingsMutex);
            PrinterSettings& s = state_.Settings;
            // EscI goes only when no restart is pending, and its flag is cleared here. Otherwise a
            // restart is sent and WaitAfterWrite stays set so the caller waits. Example: a write
            // with both action bits sends only the restart, and EscIPending stays true.
            if (s.EscIPending && !s.WaitAfterWrite) {
                s.EscIPending = false;
                escI = true;
            } else {
                restart = s.WaitAfterWrite;
            }
        }
        if (escI) {
            const auto packet = BuildPacket(cmd::EscICommand, 0);
            const auto [result, reply] = link_.Exchange(packet, replyDelayMs_);
            if (result < 0) return Fail(bits::EscIAfterWrite);
            if (RefusalReply(reply.data(), reply.size())) {
                Close();
                return kTransferRefused;
            }
        } else if (restart) {
            SwitchMode(state_, window_, &link_, 1);
            const auto packet = BuildPacket(cmd::ServiceRestart, 0);
            if (link_.Send(packet) < 0) return Fail(bits::RestartAfterWrite);
        }
        Close();
        return kTransferDone;
    }

    PrnSetupState& state_;
    SetupWindow& window_;
    const TransferDirection direction_;
    const int replyDelayMs_;
    LinkConnection link_;
    // The blocks of a write whose step the printer answered with its echo.
    BlockMask confirmed_ = 0;
};

int32_t ModeCommand(int mode) {
    switch (mode) {
        case 0:
            return cmd::ModeSelect0;
        case 1:
            return cmd::ModeSelect1;
        default:
            return cmd::ModeSelect2;
    }
}

}  // namespace

int TransferBlocks(PrnSetupState& state, SetupWindow& window, TransferDirection direction,
                   BlockMask mask, const std::string& queue, int replyDelayMs,
                   BlockMask* confirmed) {
    Transfer transfer(state, window, direction, replyDelayMs);
    // confirmed is zeroed before opening, so a caller sees 0 when the link cannot be opened.
    if (confirmed != nullptr) *confirmed = 0;
    if (!transfer.Open(queue)) return kTransferNoLink;
    const int result = transfer.Run(mask);
    if (confirmed != nullptr) *confirmed = transfer.Confirmed();
    return result;
}

bool SwitchMode(PrnSetupState& state, SetupWindow& window, LinkConnection* link, int mode,
                bool report) {
    auto fail = [&](const std::string& text) {
        if (report) ShowError(window, text);
        return false;
    };
    const auto packet = BuildPacket(ModeCommand(mode), 0);
    LinkReply reply;
    // On a connected link, mode 0 waits for a reply and the other modes only send. Otherwise a
    // one-off connection to the printer is opened for this command. With report false, failures
    // return false without a message.
    if (link != nullptr && link->Connected()) {
        if (mode == 0)
            reply = link->Exchange(packet, 0);
        else
            reply.result = link->Send(packet);
    } else {
        LinkConnection own(state.Services);
        if (own.Open(state.PrinterName) != 1) return fail(msg::ConnectionInterrupted());
        if (mode == 0)
            reply = own.ExchangeOnce(packet);
        else
            reply.result = own.SendAndClose(packet);
    }
    if (reply.result < 0) return fail(msg::ConnectionInterrupted());
    if (RefusalReply(reply.bytes.data(), reply.bytes.size())) return fail(msg::InterfaceBusy());
    return true;
}

int WaitForPrinter(PrnSetupState& state) {
    const OperationTiming& t = state.Waits;
    auto query = [&state] {
        LinkContext context(state.Services);
        uint8_t status[kDeviceStatusSize] = {};
        int length = 0;
        return QueryDeviceStatus(context, state.PrinterName, status, &length);
    };
    // The first query comes after waitForPrinterFirstMs (5000 ms by default), outside LinkLock,
    // and its result is returned if no later query gives nonzero. Then up to waitForPrinterTries
    // queries (11 by default) run under LinkLock, waitForPrinterRetryMs apart, and the first
    // nonzero one returns 1. With the defaults that is at most about 5 + 10 × 2 = 25 s plus the
    // query time.
    state.Pause(t.waitForPrinterFirstMs);
    const int first = query();
    std::lock_guard lock(state.LinkLock);
    for (int attempt = 1; attempt <= t.waitForPrinterTries; ++attempt) {
        if (state.Closing.load()) break;
        if (query() != 0) return 1;
        if (attempt < t.waitForPrinterTries) state.Pause(t.waitForPrinterRetryMs);
    }
    return first;
}

}  // namespace prn
