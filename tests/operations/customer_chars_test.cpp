// The customer characters: reading and showing the record, the length check
// of the confirm button, the write procedure and the editing controls.

#include "operations/customer_chars.h"

#include <gtest/gtest.h>

#include <string>

#include "operations/control_ids.h"
#include "operations/controls.h"
#include "tests/operations/operations_world.h"

namespace prn::test {
namespace {

// The exact line FakeWindow records when the text is too long: caption, text, icon none and an OK
// button.
const std::string kTooLong = "PrnSetup|Length of customer characters can not more than 26|none|ok";

// Builds a 28-byte customer characters record: a visibility byte, a placement byte, then the text
// from offset 2 with the rest left zero. Callers keep the text within the 26 bytes that remain.
Bytes Record(uint8_t visibility, uint8_t placement, const std::string& text) {
    Bytes record(28, 0);
    record[0] = visibility;
    record[1] = placement;
    std::copy(text.begin(), text.end(), record.begin() + 2);
    return record;
}

class CharsTest : public OperationsWorld {
  protected:
    // Runs the read on the calling thread. Afterwards the exit event must be set and the running
    // flag cleared, including on the paths that end early.
    void ReadChars() {
        CharsReadThread(State(), Window());
        EXPECT_TRUE(State().CharsExitEvent.IsSet());
        EXPECT_FALSE(State().CharsRunning.load());
    }
};

TEST_F(CharsTest, ReadShowsTextPlacementAndVisibility) {
    auto& printer = AddUsbPrinter();
    // Item 0x74 holds the record that the read fetches with the kReadChars packet.
    printer.SetItem(0x74, Record(1, 2, "HELLO"));
    MakeState();
    State().SetValuesValid(true);
    ReadChars();

    EXPECT_EQ(Commands(printer), std::vector<Bytes>{pkt::kReadChars});
    EXPECT_EQ(Window().ControlText(ctl::CharsText), "HELLO");
    EXPECT_EQ(Window().SelectedListEntry(ctl::CharsPlacement), 2);   // "Scroll"
    EXPECT_EQ(Window().SelectedListEntry(ctl::CharsVisibility), 1);  // "Show"
    EXPECT_EQ(Window().Enabled(ctl::Read), true);
    EXPECT_EQ(Window().Enabled(ctl::Write), true);
    EXPECT_TRUE(Window().Messages().empty());
    std::lock_guard lock(State().settingsMutex);
    // The placement byte is kept in the shared settings, so it is read under settingsMutex.
    EXPECT_EQ(State().Settings.CustomerCharsRecord[1], 2);
}

TEST_F(CharsTest, FullTextFieldShowsTwentyFiveCharactersAndOddIndexesSelectNothing) {
    auto& printer = AddUsbPrinter();
    // The field shows only 25 of the 26 text bytes. Placement 3 and visibility 0xFF name no list
    // entry, so both lists stay unselected and read back as -1.
    printer.SetItem(0x74, Record(0xFF, 3, std::string(26, 'W')));
    MakeState();
    ReadChars();
    EXPECT_EQ(Window().ControlText(ctl::CharsText), std::string(25, 'W'));
    EXPECT_EQ(Window().SelectedListEntry(ctl::CharsPlacement), -1);
    EXPECT_EQ(Window().SelectedListEntry(ctl::CharsVisibility), -1);
}

TEST_F(CharsTest, NoPrinterLeavesTheRowEmptyAndResumes) {
    // A queue with no printer behind it: the read gets no link, clears ValuesValid, resumes the
    // monitor once, enables Read but not Write, and shows no message.
    AddQueue(kQueue, std::nullopt, 1);
    MakeState();
    State().SetValuesValid(true);
    ReadChars();
    EXPECT_EQ(Window().ControlText(ctl::CharsText), "");
    EXPECT_EQ(Window().Count("Resume"), 1u);
    EXPECT_FALSE(State().ValuesValid());
    EXPECT_EQ(Window().Enabled(ctl::Read), true);
    EXPECT_EQ(Window().Enabled(ctl::Write), false);
    EXPECT_TRUE(Window().Messages().empty());
}

TEST_F(CharsTest, LostExchangeMarksTheCharactersUnavailable) {
    auto& printer = AddUsbPrinter();
    sim::FaultRule drop;
    drop.kind = sim::FaultKind::Drop;
    // Only the read-item command for code 0x74 loses its reply, so CustomerChars is the only bit
    // recorded as failed.
    drop.command = sim::Cmd::ReadItem;
    drop.code = 0x74;
    printer.AddFault(drop);
    MakeState();
    ReadChars();
    EXPECT_EQ(State().FailedBlocks(), bits::CustomerChars);
    EXPECT_EQ(Window().Count("Resume"), 1u);
}

TEST_F(CharsTest, ConfirmChecksTheLengthInCodePageBytes) {
    auto& printer = AddUsbPrinter();
    MakeState();
    struct Case {
        const char* name;
        const char* codepage;
        std::string text;
        bool tooLong;
    };
    // The limit is 26 bytes in the code page that PRNSETUP_CODEPAGE sets. 26 'é' take 52 UTF-8
    // bytes but only 26 in CP1252, so they pass. 14 CJK characters take 2 bytes each in CP936, 28
    // in all, so they fail.
    const Case cases[] = {
        {"25 bytes", "CP1252", std::string(25, 'A'), false},
        {"26 bytes", "CP1252", std::string(26, 'A'), false},
        {"27 bytes", "CP1252", std::string(27, 'A'), true},
        {"26 characters of two bytes in UTF-8, one each in CP1252", "CP1252",
         [] {
             std::string s;
             for (int i = 0; i < 26; ++i) s += "\u00E9";
             return s;
         }(),
         false},
        {"14 double-byte characters", "CP936",
         [] {
             std::string s;
             for (int i = 0; i < 14; ++i) s += "\u4E2D";
             return s;
         }(),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // ScopedEnv sets the code page for this case only, so one case cannot leak it into the
        // next.
        ScopedEnv codepage("PRNSETUP_CODEPAGE", c.codepage);
        // Clearing the record for each case leaves only this case's message and calls to check.
        Window().ClearRecord();
        Window().PutText(ctl::CharsText, c.text);
        OnCharsConfirm(State(), Window());
        // Joining the workers ensures any thread the confirm started has finished before the
        // window is inspected.
        State().Workers.JoinAll();
        // The printer protocol has no packet for the write: nothing is sent;
        // a text that fits leaves editing and says so, one too long stays.
        EXPECT_EQ(
            Window().Messages(),
            std::vector<std::string>{c.tooLong ? kTooLong
                                               : std::string("PrnSetup|") +
                                                     msg::kCharsWriteUnsupported + "|none|ok"});
        EXPECT_TRUE(Commands(printer).empty());
        // A text that is too long records nothing but its message, so the row stays in editing.
        if (c.tooLong) {
            EXPECT_TRUE(Window().Calls().size() == Window().Messages().size());
        } else {
            EXPECT_EQ(Window().Shown(ctl::CharsConfirm), false);
            EXPECT_EQ(Window().Shown(ctl::CharsAbandon), false);
            EXPECT_EQ(Window().Shown(ctl::Modify), true);
            EXPECT_EQ(Window().Enabled(ctl::CharsPlacement), false);
        }
    }
}

TEST_F(CharsTest, WriteProcedureSendsTheRecordThenTheRestartAndLeavesEditing) {
    auto& printer = AddUsbPrinter();
    MakeState();
    State().SetValuesValid(true);
    // Editing is entered first so that the write's return to showing can be seen.
    EnterCharsEditing(Window());
    // A packet the printer accepts without a reply stands in for the write.
    const Bytes packet = {0x1D, 0x57, 0x01, 0x12, 0x34, 0xBB, 0x00};
    CharsWriteTransfer(State(), Window(), packet);

    // The restart sequence is mode 1, restart, then mode 2: 23 bytes in all, sent as the second
    // command after the record.
    const Bytes restart = Concat(Concat(pkt::Mode(1), pkt::kRestart), pkt::Mode(2));
    EXPECT_EQ(restart.size(), 23u);
    EXPECT_EQ(Commands(printer, 2), (std::vector<Bytes>{packet, restart}));
    EXPECT_EQ(printer.Restarts(), 1);
    EXPECT_TRUE(Window().Messages().empty());
    // Back to showing.
    EXPECT_EQ(Window().Shown(ctl::CharsConfirm), false);
    EXPECT_EQ(Window().Shown(ctl::CharsAbandon), false);
    EXPECT_EQ(Window().Shown(ctl::Modify), true);
    EXPECT_EQ(Window().ReadOnly(ctl::CharsText), true);
    EXPECT_EQ(Window().Enabled(ctl::CharsPlacement), false);
    EXPECT_EQ(Window().Enabled(ctl::Read), true);
    EXPECT_EQ(Window().Enabled(ctl::Write), true);
}

TEST_F(CharsTest, FailedWriteStaysInEditing) {
    // With no printer the write fails with the connection message. The row stays editable, with
    // Confirm, Abandon and placement enabled and Modify hidden.
    AddQueue(kQueue, std::nullopt, 1);
    MakeState();
    EnterCharsEditing(Window());
    const Bytes packet = {0x1D, 0x57, 0x01, 0x12, 0x34, 0xBB, 0x00};
    CharsWriteTransfer(State(), Window(), packet);
    EXPECT_EQ(Window().Messages(),
              std::vector<std::string>{"PrnSetup|The connection is interrupted. Check the cable "
                                       "and printer, then try again later. |none|ok"});
    EXPECT_EQ(Window().Enabled(ctl::CharsConfirm), true);
    EXPECT_EQ(Window().Enabled(ctl::CharsAbandon), true);
    EXPECT_EQ(Window().Enabled(ctl::CharsPlacement), true);
    EXPECT_EQ(Window().ReadOnly(ctl::CharsText), false);
    EXPECT_EQ(Window().Shown(ctl::Modify), false);
    EXPECT_EQ(Window().Enabled(ctl::Read), true);
}

// Entering and leaving editing needs no printer. It only swaps Confirm and Abandon for Modify,
// enables or disables the lists, and toggles the text field's read-only state.
TEST_F(CharsTest, ModifyAndAbandonSwitchTheRow) {
    MakeState();
    EnterCharsEditing(Window());
    EXPECT_EQ(Window().Shown(ctl::CharsConfirm), true);
    EXPECT_EQ(Window().Shown(ctl::CharsAbandon), true);
    EXPECT_EQ(Window().Shown(ctl::Modify), false);
    EXPECT_EQ(Window().Enabled(ctl::CharsPlacement), true);
    EXPECT_EQ(Window().Enabled(ctl::CharsVisibility), true);
    EXPECT_EQ(Window().ReadOnly(ctl::CharsText), false);
    LeaveCharsEditing(Window());
    EXPECT_EQ(Window().Shown(ctl::CharsConfirm), false);
    EXPECT_EQ(Window().Shown(ctl::Modify), true);
    EXPECT_EQ(Window().Enabled(ctl::CharsVisibility), false);
    EXPECT_EQ(Window().ReadOnly(ctl::CharsText), true);
}

}  // namespace
}  // namespace prn::test
