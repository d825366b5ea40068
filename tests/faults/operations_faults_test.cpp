// The fault matrix of PrnSetup's printer operations: every operation (row)
// against every fault of the simulated printer that can meet it (column),
// over USB and TCP. Each cell checks the message and result the operation
// owes for that failure, that it ends within its worst case, that a failed
// read leaves the failed block's image alone, that nothing follows a failure
// that ends the conversation, and that the controls come back.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "link/packets.h"
#include "operations/control_ids.h"
#include "operations/controls.h"
#include "operations/customer_chars.h"
#include "operations/messages.h"
#include "operations/password.h"
#include "operations/restore.h"
#include "operations/settings_workers.h"
#include "operations/state.h"
#include "operations/status_monitor.h"
#include "operations/transfer.h"
#include "params/blocks.h"
#include "tests/faults/faults_world.h"
#include "tests/operations/fake_window.h"

namespace prn::test {
namespace {

using sim::FaultKind;

enum class Op {
    ReadUser,         // the first read in User Mode (every block of the mode)
    ReadService,      // the first read in Service Mode
    WritePlain,       // block writes, reply read after each ("Printer Setup")
    WriteEscI,        // block writes and the EscI command after them ("Print Pos Set")
    WriteRestart,     // an option block: the printer restarts, the write waits ("Option")
    WriteHeadSerial,  // the item write of the print-head serial, which ends the write
    WriteNetwork,     // the interface blocks: address, gateway, mask ("Interface Setup")
    Restore,          // "Restore All" in User Mode
    PasswordCheck,    // the password dialog's check
    PasswordChange,   // the change dialog: check of the old password, then the write
    StatusPoll,       // one poll of the status monitor
    CharsRead,        // the customer-characters read
};

enum class Fault {
    Refuse,        // "E" instead of the reply
    Foreign,       // a reply that echoes no command sent
    Silence,       // no reply at all
    Drop,          // the printer closes the connection at the command
    DelayUnder,    // the reply at a fifth of the reply window
    DelayOver,     // the reply after the window and a margin
    Short,         // half the reply
    Oversize,      // the reply's length field claims 0x7FF0 bytes
    StayAway,      // the restart after the write never ends
    ModuleSilent,  // the network module answers nothing while the printer restarts
};

const char* FaultName(Fault f) {
    switch (f) {
        case Fault::Refuse:
            return "Refuse";
        case Fault::Foreign:
            return "Foreign";
        case Fault::Silence:
            return "Silence";
        case Fault::Drop:
            return "Drop";
        case Fault::DelayUnder:
            return "DelayUnder";
        case Fault::DelayOver:
            return "DelayOver";
        case Fault::Short:
            return "Short";
        case Fault::Oversize:
            return "Oversize";
        case Fault::StayAway:
            return "StayAway";
        case Fault::ModuleSilent:
            return "ModuleSilent";
    }
    return "?";
}

struct OpRow {
    const char* name;
    Op op;
    Via via;
    // The first command whose reply the operation reads: the reply faults land
    // there. Commands sent without reading a reply (ModeSelect 1 before a
    // restore, a password write) cannot meet a reply fault.
    int replyStep;
};

const OpRow kRows[] = {
    {"ReadUserUsb", Op::ReadUser, Via::Usb, 0},
    {"ReadUserTcp", Op::ReadUser, Via::Tcp, 0},
    {"ReadServiceUsb", Op::ReadService, Via::Usb, 0},
    {"WritePlainUsb", Op::WritePlain, Via::Usb, 0},
    {"WriteEscITcp", Op::WriteEscI, Via::Tcp, 0},
    {"WriteRestartUsb", Op::WriteRestart, Via::Usb, 0},
    {"WriteRestartTcp", Op::WriteRestart, Via::Tcp, 0},
    {"WriteHeadSerialUsb", Op::WriteHeadSerial, Via::Usb, 0},
    {"WriteNetworkTcp", Op::WriteNetwork, Via::Tcp, 0},
    {"RestoreUsb", Op::Restore, Via::Usb, 1},
    {"RestoreTcp", Op::Restore, Via::Tcp, 1},
    {"PasswordCheckUsb", Op::PasswordCheck, Via::Usb, 0},
    {"PasswordCheckTcp", Op::PasswordCheck, Via::Tcp, 0},
    {"PasswordChangeUsb", Op::PasswordChange, Via::Usb, 0},
    {"StatusPollUsb", Op::StatusPoll, Via::Usb, 0},
    {"StatusPollTcp", Op::StatusPoll, Via::Tcp, 0},
    {"CharsReadUsb", Op::CharsRead, Via::Usb, 0},
    {"CharsReadTcp", Op::CharsRead, Via::Tcp, 0},
};

// The operations that restart the printer and wait for it: the write of an
// option block and the restore. (The print-head serial write also waits, but
// nothing in it asks the printer to restart, so a restart that never ends
// cannot meet it.) The module is asked only for a printer on TCP.
const OpRow kRestartRows[] = {
    {"WriteRestartUsb", Op::WriteRestart, Via::Usb, 0},
    {"WriteRestartTcp", Op::WriteRestart, Via::Tcp, 0},
    {"RestoreUsb", Op::Restore, Via::Usb, 1},
    {"RestoreTcp", Op::Restore, Via::Tcp, 1},
};

void PrintTo(const OpRow& row, std::ostream* os) {
    *os << row.name;
}

bool IsRead(Op op) {
    return op == Op::ReadUser || op == Op::ReadService;
}
bool IsWrite(Op op) {
    return op == Op::WritePlain || op == Op::WriteEscI || op == Op::WriteRestart ||
           op == Op::WriteHeadSerial || op == Op::WriteNetwork;
}
bool IsWorker(Op op) {
    return op != Op::PasswordCheck && op != Op::PasswordChange;
}

// The category each settings row shows, and its mode.
struct Screen {
    bool server;
    size_t category;
};
Screen ScreenOf(Op op) {
    switch (op) {
        case Op::ReadService:
            return {true, 0};
        case Op::WritePlain:
            return {false, 3};  // "Printer Setup"
        case Op::WriteEscI:
            return {true, 0};  // "Print Pos Set"
        case Op::WriteRestart:
            return {true, 4};  // "Option"
        case Op::WriteHeadSerial:
            return {true, 3};  // "Head Info"
        case Op::WriteNetwork:
            return {false, 8};  // "Interface Setup"
        default:
            return {false, 3};
    }
}

// The block a read command asks for (nullopt: a mode switch or no block).
std::optional<BlockMask> BlockOfCommand(const Bytes& command) {
    for (BlockMask bit : kTransferOrder) {
        const BlockInfo* info = FindBlock(bit);
        if (info == nullptr || info->readCommand == 0) continue;
        const auto packet = BuildPacket(info->readCommand, info->readType);
        if (!packet.empty() && command == packet) return bit;
    }
    if (command == BuildPacket(cmd::ReadRecord, type::RecordVersion)) return bits::VersionRecord;
    return std::nullopt;
}

const std::string kPassword = "000000";
const std::string kNewPassword = "135790";

// What one run of an operation left behind.
struct RunResult {
    bool result = true;  // the password operations' result
    PrinterSettings before, after;
    size_t firstCommand = 0;  // commands of the preparation, before the operation
};

class OperationFaults : public ::testing::TestWithParam<OpRow> {
  protected:
    void SetUp() override {
        world_ = std::make_unique<FaultsPrinterWorld>(GetParam().via, kSetupAddress);
        ASSERT_TRUE(world_->Ok()) << world_->Error();
        services_ = world_->Services(UsbShare::Shared);
        usb_ = std::make_unique<OrderedUsbDevices>(MakeDefaultUsbPrinterDevices(), [this] {
            size_t n = 0;
            for (const auto& p : world_->Printer().Packets())
                n += p.transport == sim::Transport::Usb;
            return n;
        });
        services_.usb = usb_.get();
        // The kernel answers echo on all of 127/8, so the probe is modelled:
        // a printer answers while it is on line, not while it restarts.
        services_.echo = [this](const std::string&) { return world_->Printer().Online(); };
    }
    void TearDown() override {
        EndState();
        world_.reset();
    }
    void EndState() {
        if (state_) {
            state_->BeginClosing();
            state_->RefreshEvent.Set();
            state_->JobEndEvent.Set();
            state_->Workers.JoinAll();
        }
        window_.reset();
        state_.reset();
    }
    // A fresh printer and window for one cell.
    void Fresh() {
        EndState();
        world_.reset();
        world_ = std::make_unique<FaultsPrinterWorld>(GetParam().via, kSetupAddress);
        ASSERT_TRUE(world_->Ok()) << world_->Error();
    }

    PrnSetupState& MakeState(bool server) {
        state_ = std::make_unique<PrnSetupState>(kFaultQueue, services_, FaultsTiming().ops);
        {
            std::lock_guard lock(state_->settingsMutex);
            state_->Settings.ServerMode = server;
        }
        state_->BuildItemTables(server,
                                GetParam().via == Via::Tcp ? PortKind::Network : PortKind::Usb);
        state_->UiReady.store(true);
        window_ = std::make_unique<FakeWindow>(*state_);
        return *state_;
    }

    size_t RowOf(size_t category, const std::string& label) {
        const auto rows = window_->Rows(category);
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].label == label) return i;
        ADD_FAILURE() << "no row " << label;
        return 0;
    }

    // Prepares the operation (a first read before a write), then applies the
    // fault and runs the operation under the watchdog.
    RunResult RunOp(const std::optional<sim::FaultRule>& rule, std::function<void()> before = {}) {
        const OpRow& row = GetParam();
        RunResult run;
        const Screen screen = ScreenOf(row.op);
        auto& state = MakeState(screen.server);
        state.CurrentCategory = screen.category;
        if (IsWrite(row.op)) {
            ReadThread(state, *window_);
            EXPECT_TRUE(state.ValuesValid());
            if (row.op == Op::WriteHeadSerial)
                window_->EditCell(screen.category, RowOf(screen.category, "Print Head S/N"),
                                  "HS-FAULT-7");
        }
        if (row.op == Op::StatusPoll || row.op == Op::CharsRead) state.SetValuesValid(true);
        window_->ClearRecord();
        world_->Printer().ClearPackets();
        {
            std::lock_guard lock(state.settingsMutex);
            run.before = state.Settings;
        }
        if (before) before();
        if (rule) world_->Printer().AddFault(*rule);
        WithinBound(BoundMs(), [&] { run.result = Body(); });
        world_->Settle();
        {
            std::lock_guard lock(state.settingsMutex);
            run.after = state.Settings;
        }
        return run;
    }

    bool Body() {
        auto& state = *state_;
        auto& window = *window_;
        switch (GetParam().op) {
            case Op::ReadUser:
            case Op::ReadService:
                ReadThread(state, window);
                return true;
            case Op::WritePlain:
            case Op::WriteEscI:
            case Op::WriteRestart:
            case Op::WriteHeadSerial:
            case Op::WriteNetwork:
                WriteThread(state, window);
                return true;
            case Op::Restore:
                RestoreThread(state, window);
                return true;
            case Op::PasswordCheck:
                return VerifyServicePassword(window, services_, kFaultQueue, kPassword,
                                             msg::kWrongPassword);
            case Op::PasswordChange:
                return VerifyServicePassword(window, services_, kFaultQueue, kPassword,
                                             msg::kWrongOldPassword) &&
                       WriteServicePassword(window, services_, kFaultQueue, kNewPassword);
            case Op::StatusPoll:
                return OnePoll();
            case Op::CharsRead:
                CharsReadThread(state, window);
                return true;
        }
        return false;
    }

    // Runs the monitor until its first poll has been shown, then closes it.
    bool OnePoll() {
        auto& state = *state_;
        state.RefreshEvent.Set();
        state.Workers.Start([this] { StatusThread(*state_, *window_); });
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(BoundMs());
        while (window_->Count("Timer " + std::to_string(DisplayDelays{}.afterPollMs)) == 0 &&
               std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state.BeginClosing();
        state.RefreshEvent.Set();
        state.JobEndEvent.Set();
        state.Workers.JoinAll();
        return !state.StatusRunning.load();
    }

    // The worst case of one run: every command of the operation waiting out
    // its reply window and late reply, the restart wait, and the slack.
    int BoundMs() const {
        const TestTiming f = FaultsTiming();
        const LinkTiming& t = f.link;
        const OperationTiming& o = f.ops;
        const int perCommand = o.blockStepMs + o.writeReplyDelayMs + t.tcpConnectMs +
                               std::max(t.usbStepMs, t.tcpReplyWindowMs + t.tcpPollMs) +
                               kLateMarginMs;
        const int restartWait =
            o.waitForPrinterFirstMs +
            o.waitForPrinterTries * (o.waitForPrinterRetryMs + 4 * t.moduleReplyMs);
        int commands = 4;
        if (IsRead(GetParam().op) || GetParam().op == Op::Restore) commands = 26;
        if (IsWrite(GetParam().op)) commands = 12;
        const bool restarts = GetParam().op == Op::WriteRestart ||
                              GetParam().op == Op::WriteHeadSerial || GetParam().op == Op::Restore;
        return commands * perCommand + (restarts ? restartWait : 0) + kBoundSlackMs;
    }

    // Whether the printer received anything after the command with this
    // index on the same connection, in a later receive (commands that came
    // in the same receive had been sent before the failure could be seen).
    bool SentAfterOn(size_t index) const {
        const auto commands = world_->Commands();
        if (index >= commands.size()) return false;
        for (size_t i = index + 1; i < commands.size(); ++i)
            if (commands[i].connection == commands[index].connection &&
                commands[i].time != commands[index].time)
                return true;
        return false;
    }

    // The restore's closing ModeSelect 2 races the restart the accepted
    // request begins; after an accepted request its failure is no lost link
    // and shows nothing (a run without texts must match exactly). After a
    // failed request the texts match expected, or expected and the mode
    // switch's connection message when ModeSelect 2 did not reach the printer.
    bool TextsMatch(const std::vector<std::string>& expected) {
        const auto texts = Texts();
        if (texts == expected) return true;
        if (GetParam().op != Op::Restore || expected.empty()) return false;
        // The closing read switches modes too: look only before it.
        bool modeTwoArrived = false;
        for (const auto& c : world_->Commands()) {
            if (BlockOfCommand(c.bytes)) break;
            modeTwoArrived |= c.bytes == BuildPacket(cmd::ModeSelect2, 0);
        }
        if (modeTwoArrived || texts.size() != expected.size() + 1) return false;
        // Its place: after a failed request's message, before the wait's.
        for (size_t at = 0; at < texts.size(); ++at) {
            auto with = expected;
            with.insert(with.begin() + static_cast<std::ptrdiff_t>(at),
                        msg::ConnectionInterrupted());
            if (texts == with) return true;
        }
        return false;
    }
    std::string TextsAndTrace() {
        std::string out = "texts:";
        for (const auto& t : Texts()) out += " [" + t + "]";
        return out + "\n" + world_->Trace();
    }

    void ExpectControlsBack() {
        if (!IsWorker(GetParam().op)) return;
        EXPECT_EQ(window_->Enabled(ctl::Read), true);
        EXPECT_EQ(window_->Enabled(ctl::Tree), true);
        EXPECT_EQ(window_->Enabled(ctl::List), true);
        EXPECT_EQ(window_->Enabled(ctl::RestoreAll), true);
        EXPECT_EQ(window_->Enabled(ctl::Write), state_->ValuesValid());
        EXPECT_FALSE(state_->MonitorPaused.load());
        std::unique_lock lock(state_->LinkLock, std::try_to_lock);
        EXPECT_TRUE(lock.owns_lock()) << "LinkLock still held";
    }

    std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (const auto& m : window_->Messages()) {
            // "caption|text|icon|buttons": the text alone.
            const auto a = m.find('|');
            const auto b = m.find('|', a + 1);
            out.push_back(m.substr(a + 1, b - a - 1));
        }
        return out;
    }

    std::unique_ptr<FaultsPrinterWorld> world_;
    LinkServices services_;
    std::unique_ptr<OrderedUsbDevices> usb_;
    std::unique_ptr<PrnSetupState> state_;
    std::unique_ptr<FakeWindow> window_;
};

bool SameImage(const PrinterSettings& a, const PrinterSettings& b, BlockMask bit) {
    auto x = BlockImage(a, bit);
    auto y = BlockImage(b, bit);
    return std::equal(x.begin(), x.end(), y.begin(), y.end());
}

// --- The faults at the first command that reads a reply -------------------

struct Expect {
    std::vector<std::string> texts;  // the messages, in order
    std::optional<bool> result;      // the password operations' result
    std::optional<bool> valuesValid;
    bool stops = false;      // nothing more on the faulted command's connection
    bool blockKept = false;  // a read: the faulted block keeps its old image
};

Expect Expected(const OpRow& row, Fault fault) {
    const std::string& busy = msg::InterfaceBusy();
    const std::string& lost = msg::ConnectionInterrupted();
    const bool lostReply = fault == Fault::Silence || fault == Fault::DelayOver;
    Expect e;
    switch (row.op) {
        case Op::ReadUser:
        case Op::ReadService:
            // A refusal is reported; a lost reply ends the read without a
            // message and only hides the failed block.
            if (fault == Fault::Refuse) {
                e.texts = {busy};
                e.valuesValid = false;
            } else {
                e.valuesValid = true;
            }
            e.stops = fault == Fault::Refuse || lostReply;
            e.blockKept = fault == Fault::Refuse || fault == Fault::Foreign || lostReply;
            break;
        case Op::WritePlain:
        case Op::WriteEscI:
        case Op::WriteRestart:
        case Op::WriteHeadSerial:
        case Op::WriteNetwork:
            // A refusal is reported and the values stay; a lost reply is a
            // failed step, which the re-read hides without a message.
            if (fault == Fault::Refuse) e.texts = {busy};
            e.valuesValid = true;
            e.stops = fault == Fault::Refuse || lostReply;
            break;
        case Op::Restore:
            if (fault == Fault::Refuse) {
                e.texts = {busy};
                e.valuesValid = false;
            } else if (lostReply) {
                e.texts = {lost};
            } else {
                e.valuesValid = true;  // accepted, waited for, read again
            }
            break;
        case Op::PasswordCheck:
        case Op::PasswordChange: {
            const std::string wrong =
                row.op == Op::PasswordCheck ? msg::kWrongPassword : msg::kWrongOldPassword;
            if (fault == Fault::Refuse) {
                e.texts = {busy};
                e.result = false;
            } else if (lostReply) {
                e.texts = {lost};
                e.result = false;
            } else if (fault == Fault::Short) {
                // Half of the reply holds the length but no password byte.
                e.texts = {wrong};
                e.result = false;
            } else {
                // A length that claims more than arrived takes what arrived.
                e.result = true;
            }
            e.stops = e.result == false;
            break;
        }
        case Op::StatusPoll:
        case Op::CharsRead:
            // Neither shows a message; their texts tell (checked below).
            break;
    }
    return e;
}

const Fault kReplyFaults[] = {Fault::Refuse,    Fault::Foreign, Fault::Silence, Fault::DelayUnder,
                              Fault::DelayOver, Fault::Short,   Fault::Oversize};

sim::FaultRule RuleFor(Fault fault, int step, Via via) {
    switch (fault) {
        case Fault::Refuse:
            return FaultAt(FaultKind::Refuse, step);
        case Fault::Foreign:
            return FaultAt(FaultKind::ForeignHeader, step);
        case Fault::Silence:
            return FaultAt(FaultKind::Silence, step);
        case Fault::Drop:
            return FaultAt(FaultKind::Drop, step);
        case Fault::DelayUnder: {
            auto r = FaultAt(FaultKind::Delay, step);
            r.delay_ms = ReplyWindowMs(via) / 5;
            return r;
        }
        case Fault::DelayOver: {
            auto r = FaultAt(FaultKind::Delay, step);
            r.delay_ms = ReplyWindowMs(via) + kLateMarginMs;
            return r;
        }
        case Fault::Short:
            return FaultAt(FaultKind::ShortReply, step);
        case Fault::Oversize:
            return FaultAt(FaultKind::OversizedLength, step);
        default:
            return FaultAt(FaultKind::Refuse, step);
    }
}

TEST_P(OperationFaults, ReplyFaultsAtTheFirstReply) {
    const OpRow& row = GetParam();
    for (Fault fault : kReplyFaults) {
        SCOPED_TRACE(FaultName(fault));
        Fresh();
        const RunResult run = RunOp(RuleFor(fault, row.replyStep, row.via));
        const Expect e = Expected(row, fault);
        const auto commands = world_->Commands();

        if (row.op != Op::StatusPoll && row.op != Op::CharsRead) {
            EXPECT_TRUE(TextsMatch(e.texts)) << TextsAndTrace();
        } else {
            EXPECT_TRUE(Texts().empty());
        }
        if (e.result) {
            EXPECT_EQ(run.result, *e.result);
        }
        if (e.valuesValid) {
            EXPECT_EQ(state_->ValuesValid(), *e.valuesValid);
        }
        if (e.stops) {
            EXPECT_FALSE(SentAfterOn(static_cast<size_t>(row.replyStep)))
                << "a command followed the failure on its connection\n"
                << world_->Trace();
        }
        if (e.blockKept && commands.size() > static_cast<size_t>(row.replyStep)) {
            const auto bit = BlockOfCommand(commands[row.replyStep].bytes);
            ASSERT_TRUE(bit);
            EXPECT_TRUE(SameImage(run.before, run.after, *bit)) << "block changed by a failed read";
        }
        ExpectControlsBack();

        if (row.op == Op::StatusPoll) {
            const StatusTexts t = state_->Texts();
            const bool answered = fault == Fault::DelayUnder || fault == Fault::Oversize;
            EXPECT_EQ(t.mainStatus, answered ? std::string("Ready to print") : msg::NoPrinter());
            if (fault == Fault::Refuse) {
                EXPECT_EQ(t.subStatus, msg::InterfaceBusy());
            }
            // A lost exchange invalidates the values and ends any pause.
            if (fault == Fault::Silence || fault == Fault::DelayOver) {
                EXPECT_FALSE(state_->ValuesValid());
                EXPECT_GE(window_->Count("Resume"), 1u);
            }
        }
        if (row.op == Op::CharsRead) {
            const bool lost = fault == Fault::Silence || fault == Fault::DelayOver;
            EXPECT_EQ((state_->FailedBlocks() & bits::CustomerChars) != 0, lost);
            EXPECT_EQ(window_->Count("Resume"), lost ? 1u : 0u);
        }
    }
}

// The version record is the one read reply that comes in pieces behind a
// length field: a short or over-long record ends the read there without a
// message; a refused one ends it as a refusal of any other step does (the
// busy message, values invalid). Either way the record stays as it was and
// the mode is not switched back on that link.
class ReadFaults : public OperationFaults {};

TEST_P(ReadFaults, VersionRecordFaults) {
    const OpRow& row = GetParam();
    for (Fault fault : {Fault::Refuse, Fault::Short, Fault::Oversize}) {
        SCOPED_TRACE(FaultName(fault));
        Fresh();
        auto rule = RuleFor(fault, 0, row.via);
        rule.command = sim::Cmd::ReadRecord;
        const RunResult run = RunOp(rule);
        const bool refused = fault == Fault::Refuse;
        EXPECT_TRUE(TextsMatch(refused ? std::vector<std::string>{msg::InterfaceBusy()}
                                       : std::vector<std::string>{}))
            << TextsAndTrace();
        EXPECT_EQ(state_->ValuesValid(), !refused);
        EXPECT_TRUE(SameImage(run.before, run.after, bits::VersionRecord));
        const auto commands = world_->Commands();
        for (size_t i = 0; i < commands.size(); ++i) {
            if (BlockOfCommand(commands[i].bytes) == bits::VersionRecord) {
                EXPECT_FALSE(SentAfterOn(i)) << world_->Trace();
            }
        }
        ExpectControlsBack();
    }
}

// The commands of a clean run that belong to the operation itself: a write's
// or a restore's closing read is the read rows' business.
size_t OwnCommands(Op op, const std::vector<sim::Packet>& clean) {
    if (op == Op::StatusPoll) return 1;  // the monitor polls on; one poll is the operation
    if (!IsWrite(op) && op != Op::Restore) return clean.size();
    for (size_t i = 1; i < clean.size(); ++i)
        if (BlockOfCommand(clean[i].bytes)) return i;
    return clean.size();
}

TEST_P(OperationFaults, DroppedConnectionAtEachCommand) {
    const OpRow& row = GetParam();
    RunOp(std::nullopt);
    ASSERT_TRUE(TextsMatch({})) << TextsAndTrace();
    const auto clean = world_->Commands();
    const size_t own = OwnCommands(row.op, clean);
    ASSERT_GT(own, 0u);

    // A dropped connection is a lost link or, over TCP, an empty reply
    // (which reads as a foreign one); never a refusal or a wrong password.
    std::set<std::string> allowed = {msg::ConnectionInterrupted()};
    if (row.op == Op::Restore) {
        allowed.insert(msg::kNotReady);
        // ModeSelect 1 goes without a reply: a printer that dropped it is
        // still in its normal mode and refuses the restore that follows.
        allowed.insert(msg::InterfaceBusy());
    }
    for (size_t step = 0; step < own; ++step) {
        SCOPED_TRACE("drop at command " + std::to_string(step));
        Fresh();
        const RunResult run = RunOp(RuleFor(Fault::Drop, static_cast<int>(step), row.via));
        for (const auto& text : Texts())
            EXPECT_TRUE(allowed.count(text)) << text << "\n" << world_->Trace();
        EXPECT_FALSE(SentAfterOn(step)) << world_->Trace();
        if (IsRead(row.op)) {
            if (const auto bit = BlockOfCommand(clean[step].bytes)) {
                EXPECT_TRUE(SameImage(run.before, run.after, *bit))
                    << "block changed by a lost read";
            }
        }
        if (row.op == Op::PasswordCheck || (row.op == Op::PasswordChange && step == 0)) {
            // Over TCP the closed connection is an empty reply, which is
            // told as the interrupted connection it is.
            EXPECT_FALSE(run.result);
            EXPECT_EQ(Texts(), std::vector<std::string>{msg::ConnectionInterrupted()});
        }
        ExpectControlsBack();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, OperationFaults, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Only the reads take the version record.
const OpRow kReadRows[] = {kRows[0], kRows[1], kRows[2]};
INSTANTIATE_TEST_SUITE_P(Rows, ReadFaults, ::testing::ValuesIn(kReadRows),
                         [](const auto& info) { return std::string(info.param.name); });

// --- A printer that does not come back, a module that never answers ------

class RestartFaults : public OperationFaults {};

TEST_P(RestartFaults, RestartThatNeverEnds) {
    const OpRow& row = GetParam();
    RunOp(std::nullopt, [this] { world_->Printer().SetStayAway(true); });
    if (row.op == Op::Restore) {
        EXPECT_TRUE(TextsMatch({msg::kNotReady})) << TextsAndTrace();
    } else {
        // The wait ends after its tries and the write reads again, which
        // finds no printer.
        EXPECT_EQ(Texts(), std::vector<std::string>{msg::ConnectionInterrupted()})
            << world_->Trace();
    }
    EXPECT_FALSE(state_->ValuesValid());
    // Nothing after the restart command on its connection.
    const auto commands = world_->Commands();
    for (size_t i = 0; i < commands.size(); ++i) {
        if (commands[i].bytes == BuildPacket(cmd::ServiceRestart, 0)) {
            EXPECT_FALSE(SentAfterOn(i));
        }
    }
    ExpectControlsBack();
}

TEST_P(RestartFaults, ModuleThatNeverAnswers) {
    const OpRow& row = GetParam();
    // Over USB the wait asks the vendor channel; there is no module to fall silent.
    if (row.via != Via::Tcp) return;
    RunOp(std::nullopt, [this] { world_->Printer().SetModuleSilent(true); });
    // A printer that answers the echo again counts as back even when its
    // module stays silent, so the closing read finds it.
    EXPECT_TRUE(TextsMatch({})) << TextsAndTrace();
    EXPECT_TRUE(state_->ValuesValid());
    ExpectControlsBack();
}

INSTANTIATE_TEST_SUITE_P(Rows, RestartFaults, ::testing::ValuesIn(kRestartRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace prn::test
