// The fault matrix of FwLoader's update: Normal mode over USB and TCP, Root
// mode over USB, against the faults of the simulated printer that can meet
// them. Each cell checks the outcome and its message, that the update ends
// within its worst case, that nothing follows a failure that ends the
// conversation, and that the window is back in its idle state.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fwloader/texts.h"
#include "fwloader/update_thread.h"
#include "link/packets.h"
#include "tests/faults/faults_world.h"
#include "tests/fwloader/recording_window.h"

namespace prn::test {
namespace {

using sim::FaultKind;

struct UpdateRow {
    const char* name;
    Via via;
    UpdateMode mode;
};

void PrintTo(const UpdateRow& row, std::ostream* os) {
    *os << row.name;
}

const UpdateRow kNormalRows[] = {
    {"NormalUsb", Via::Usb, UpdateMode::Normal},
    {"NormalTcp", Via::Tcp, UpdateMode::Normal},
};

// The commands of a Normal-mode update: the status reads of the readiness
// check, then the firmware header (the image behind it is no command).
constexpr int kStatusStep = 0;
constexpr int kFirmwareStep = 1;

constexpr size_t kFirmwareSize = 20000;

std::string Message(const char* title, const char* text, bool error = true) {
    return std::string("Message ") + (error ? "error " : "info ") + title + "|" + text;
}
const std::vector<std::string> kEndStep = {"Position 0", "ShowProgress 0", "Enable 1",
                                           "ShowHelp 1"};

class UpdateFaults : public ::testing::TestWithParam<UpdateRow> {
  protected:
    void Fresh() {
        world_.reset();
        world_ = std::make_unique<FaultsPrinterWorld>(GetParam().via, kFwLoaderAddress);
        ASSERT_TRUE(world_->Ok()) << world_->Error();
        path_ = world_->Dir().Write("fw.mot", std::string(kFirmwareSize, '\x5A'));
        window_ = std::make_unique<RecordingWindow>();
    }
    void TearDown() override { world_.reset(); }

    UpdateOutcome Run(const std::optional<sim::FaultRule>& rule) {
        if (rule) world_->Printer().AddFault(*rule);
        LinkServices services = world_->Services(UsbShare::Exclusive);
        // The kernel answers echo on all of 127/8: a printer answers while on line.
        auto* world = world_.get();
        services.echo = [world](const std::string&) { return world->Printer().Online(); };
        UpdateOutcome outcome{};
        WithinBound(BoundMs(), [&] {
            outcome = UpdateThread({kFaultQueue, path_, GetParam().mode, FaultsTiming().ready},
                                   services, *window_);
        });
        world_->Settle();
        return outcome;
    }

    // The readiness attempts each waiting out a reply window and its retry
    // pause, every chunk its send window, the final reply its window.
    int BoundMs() const {
        const TestTiming f = FaultsTiming();
        const LinkTiming& t = f.link;
        const int window = std::max(t.usbStepMs, t.tcpReplyWindowMs + t.tcpPollMs) + kLateMarginMs;
        return f.ready.attempts * (window + f.ready.retryMs + f.ready.delayMs) + t.tcpConnectMs +
               2 * window + t.tcpSendWindowMs + kBoundSlackMs;
    }

    std::string LastMessage() const {
        const auto messages = window_->Calls("Message");
        return messages.empty() ? std::string() : messages.back();
    }

    void ExpectIdleWindow() {
        const auto calls = window_->Calls();
        ASSERT_GE(calls.size(), kEndStep.size());
        EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()), kEndStep);
        EXPECT_EQ(window_->Calls("Message").size(), 1u);
    }

    std::unique_ptr<FaultsPrinterWorld> world_;
    std::unique_ptr<RecordingWindow> window_;
    std::string path_;
};

const std::string kSentMessage = Message(fwtext::kTitleFinish, fwtext::kSent, false);
const std::string kNotReadyMessage = Message(fwtext::kNotReady, fwtext::kNotReady);
const std::string kSendFailedMessage = Message(fwtext::kTitleError, fwtext::kSendFailed);

struct StatusCell {
    const char* name;
    FaultKind kind;
    int delay;  // Delay: a fifth of the window (1), the window and a margin (2)
};

// One fault on the first status read: the readiness check tries again, so
// every one of them still ends with the image sent.
const StatusCell kStatusCells[] = {
    {"Refuse", FaultKind::Refuse, 0},
    {"Foreign", FaultKind::ForeignHeader, 0},
    {"Silence", FaultKind::Silence, 0},
    {"DelayUnder", FaultKind::Delay, 1},
    {"DelayOver", FaultKind::Delay, 2},
    {"Short", FaultKind::ShortReply, 0},
    {"Oversize", FaultKind::OversizedLength, 0},
};

TEST_P(UpdateFaults, FaultOnTheFirstStatusReadIsRetried) {
    for (const auto& cell : kStatusCells) {
        SCOPED_TRACE(cell.name);
        Fresh();
        auto rule = FaultAt(cell.kind, kStatusStep);
        if (cell.delay == 1) rule.delay_ms = ReplyWindowMs(GetParam().via) / 5;
        if (cell.delay == 2) rule.delay_ms = ReplyWindowMs(GetParam().via) + kLateMarginMs;
        EXPECT_EQ(Run(rule), UpdateOutcome::Sent) << world_->Trace();
        EXPECT_EQ(LastMessage(), kSentMessage);
        const auto firmware = world_->Printer().Firmware();
        EXPECT_TRUE(firmware.complete);
        EXPECT_EQ(firmware.image.size(), kFirmwareSize);
        ExpectIdleWindow();
    }
}

TEST_P(UpdateFaults, StatusReadsThatAllFailLeaveTheImageUnsent) {
    // Every status read refused (or dropped): not ready, and no byte of the
    // image goes out.
    for (FaultKind kind : {FaultKind::Refuse, FaultKind::Silence, FaultKind::Drop}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Fresh();
        sim::FaultRule rule;
        rule.kind = kind;
        rule.command = sim::Cmd::ReadStatusBlock;
        EXPECT_EQ(Run(rule), UpdateOutcome::NotReady);
        EXPECT_EQ(LastMessage(), kNotReadyMessage);
        for (const auto& c : world_->Commands())
            EXPECT_EQ(c.bytes, BuildPacket(cmd::ReadStatusBlock, 0x5000)) << world_->Trace();
        EXPECT_EQ(world_->Printer().Firmware().mode, sim::FirmwareMode::None);
        ExpectIdleWindow();
    }
}

TEST_P(UpdateFaults, DroppedConnectionAtEachCommand) {
    // A drop at the status read ends the check's link: not ready. A drop at
    // the firmware header cuts the image: a chunk fails or, when every chunk
    // was taken before the printer hung up, the link is found closed instead
    // of answered. A closed link after the last byte is also what a printer
    // restarting into its new firmware shows, which is a success, so the
    // tool cannot tell the two apart on either link (known gap).
    for (int step : {kStatusStep, kFirmwareStep}) {
        SCOPED_TRACE("drop at command " + std::to_string(step));
        Fresh();
        const UpdateOutcome outcome = Run(FaultAt(FaultKind::Drop, step));
        if (step == kStatusStep) {
            EXPECT_EQ(outcome, UpdateOutcome::NotReady);
            EXPECT_EQ(LastMessage(), kNotReadyMessage);
        } else {
            EXPECT_TRUE(outcome == UpdateOutcome::SendFailed || outcome == UpdateOutcome::Sent);
            EXPECT_EQ(LastMessage(),
                      outcome == UpdateOutcome::Sent ? kSentMessage : kSendFailedMessage);
        }
        EXPECT_FALSE(world_->Printer().Firmware().complete);
        ExpectIdleWindow();
    }
}

TEST_P(UpdateFaults, ReplyToTheImage) {
    // The one reply after the image: late, short or foreign, it changes
    // nothing; a refusal means the printer did not take the image. (Silence
    // would have the printer ignore the header itself and take the image as
    // commands; a reply that never comes within the window is DelayOver.)
    struct Cell {
        const char* name;
        FaultKind kind;
        int delay;
        UpdateOutcome outcome;
    };
    const Cell cells[] = {
        {"Refuse", FaultKind::Refuse, 0, UpdateOutcome::SendFailed},
        {"DelayUnder", FaultKind::Delay, 1, UpdateOutcome::Sent},
        {"DelayOver", FaultKind::Delay, 2, UpdateOutcome::Sent},
        {"Short", FaultKind::ShortReply, 0, UpdateOutcome::Sent},
        {"Foreign", FaultKind::ForeignHeader, 0, UpdateOutcome::Sent},
        {"Oversize", FaultKind::OversizedLength, 0, UpdateOutcome::Sent},
    };
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.name);
        Fresh();
        auto rule = FaultAt(cell.kind, kFirmwareStep);
        if (cell.delay == 1) rule.delay_ms = ReplyWindowMs(GetParam().via) / 5;
        if (cell.delay == 2) rule.delay_ms = ReplyWindowMs(GetParam().via) + kLateMarginMs;
        EXPECT_EQ(Run(rule), cell.outcome) << world_->Trace();
        if (cell.outcome == UpdateOutcome::Sent) {
            EXPECT_EQ(LastMessage(), kSentMessage);
            EXPECT_TRUE(world_->Printer().Firmware().complete);
        } else {
            EXPECT_EQ(LastMessage(), kSendFailedMessage);
        }
        ExpectIdleWindow();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, UpdateFaults, ::testing::ValuesIn(kNormalRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Root mode sends raw bytes to a printer in its update mode and reads no
// reply, so only a lost device can meet it (the simulator's drop hangs up
// politely and drains what follows, which a raw write cannot notice): the
// printer goes away after the tenth chunk. The readiness faults and the reply
// faults have nothing to land on. Over TCP Root mode is refused before
// anything is sent, so no fault applies there either.
class RootUpdateFaults : public UpdateFaults {};

TEST_P(RootUpdateFaults, DeviceLostMidway) {
    Fresh();
    world_->Printer().SetUpdateMode(true);
    window_->onStep = [this](int steps) {
        if (steps == 10) world_->Printer().Stop();
    };
    EXPECT_EQ(Run(std::nullopt), UpdateOutcome::SendFailed);
    EXPECT_EQ(LastMessage(), kSendFailedMessage);
    EXPECT_EQ(window_->Steps(), 10);  // nothing after the failed chunk
    ExpectIdleWindow();
}

INSTANTIATE_TEST_SUITE_P(Rows, RootUpdateFaults,
                         ::testing::Values(UpdateRow{"RootUsb", Via::Usb, UpdateMode::Root}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace prn::test
