// The service password: the check against the printer's stored password,
// its failures, and the change.

#include "operations/password.h"

#include <gtest/gtest.h>

#include "operations/messages.h"
#include "tests/operations/operations_world.h"

namespace prn::test {
namespace {

// The whole record the fake window keeps for msg::kWrongPassword: title, text, icon and button
// joined by bars.
const std::string kWrong = "Error|Input a wrong password. Input again please !|error|ok";

class PasswordTest : public OperationsWorld {
  protected:
    void SetUp() override {
        OperationsWorld::SetUp();
        // The password calls take services_ and the queue name directly, so the state exists only
        // to back the recording window.
        MakeState();  // only for the recording window
    }
    // Shows msg::kWrongPassword on a mismatch; TheCallersWrongTextIsShown passes another text
    // instead.
    bool Verify(const std::string& typed) {
        return VerifyServicePassword(Window(), services_, kQueue, typed, msg::kWrongPassword);
    }
};

TEST_F(PasswordTest, TypedTextMustEqualTheStoredPasswordExactly) {
    auto& printer = AddUsbPrinter();
    printer.SetItem(0x82, {'A', 'b', '1', '2', 'c', 'd'});
    struct Case {
        const char* typed;
        bool accepted;
    };
    // A prefix, a longer text and changed letter case are all rejected, so the comparison is exact
    // and case-sensitive.
    for (const Case c : {Case{"Ab12cd", true}, Case{"Ab12c", false}, Case{"AB12CD", false},
                         Case{"ab12cd", false}, Case{"Ab12cde", false}}) {
        SCOPED_TRACE(c.typed);
        Window().ClearRecord();
        printer.ClearPackets();
        EXPECT_EQ(Verify(c.typed), c.accepted);
        // Each check reads the stored password once, whether or not it matches.
        EXPECT_EQ(Commands(printer), std::vector<Bytes>{pkt::kReadPassword});
        EXPECT_EQ(Window().Messages(),
                  c.accepted ? std::vector<std::string>{} : std::vector<std::string>{kWrong});
    }
}

TEST_F(PasswordTest, TheCallersWrongTextIsShown) {
    AddUsbPrinter();
    EXPECT_FALSE(
        VerifyServicePassword(Window(), services_, kQueue, "999999", msg::kWrongOldPassword));
    EXPECT_EQ(Window().Messages(),
              std::vector<std::string>{
                  "Error|The old password inputed is wrong. Input again please.|error|ok"});
}

// With nothing stored, even the printer's usual "000000" is rejected with the wrong-password
// message.
TEST_F(PasswordTest, EmptyStoredPasswordNeverMatches) {
    auto& printer = AddUsbPrinter();
    printer.SetItem(0x82, {});
    EXPECT_FALSE(Verify("000000"));
    EXPECT_EQ(Window().Messages(), std::vector<std::string>{kWrong});
}

TEST_F(PasswordTest, EmptyTypedPasswordIsRefusedSilently) {
    auto& printer = AddUsbPrinter();
    // Refused before any packet is sent and without a message.
    EXPECT_FALSE(Verify(""));
    EXPECT_TRUE(Commands(printer).empty());
    EXPECT_TRUE(Window().Messages().empty());
}

TEST_F(PasswordTest, RefusalShowsOnlyTheBusyMessage) {
    auto& printer = AddUsbPrinter();
    sim::FaultRule refuse;
    refuse.kind = sim::FaultKind::Refuse;
    refuse.command = sim::Cmd::ReadItem;
    refuse.code = 0x82;
    printer.AddFault(refuse);
    // A refused read reports busy only; the wrong-password text is not added.
    EXPECT_FALSE(Verify("000000"));
    EXPECT_EQ(Window().Messages(), std::vector<std::string>{kBusy});
}

TEST_F(PasswordTest, SwitchedOffPrinterShowsTheConnectionMessage) {
    // The queue is listed but no printer answers on USB port 1, so both the check and the change
    // report the lost connection once each.
    AddQueue(kQueue, std::nullopt, 1);
    EXPECT_FALSE(Verify("000000"));
    EXPECT_FALSE(WriteServicePassword(Window(), services_, kQueue, "123456"));
    EXPECT_EQ(Window().Messages(), (std::vector<std::string>{kConnection, kConnection}));
}

TEST_F(PasswordTest, PrinterClosingTheLinkUnansweredShowsTheConnectionMessage) {
    // Here the printer is on TCP and closes the link after the read request without replying.
    auto& printer = AddPrinter(kQueue, kNetAddress, std::nullopt);
    sim::FaultRule drop;
    drop.kind = sim::FaultKind::Drop;
    drop.command = sim::Cmd::ReadItem;
    drop.code = 0x82;
    printer.AddFault(drop);
    EXPECT_FALSE(Verify("000000"));
    EXPECT_EQ(Window().Messages(), std::vector<std::string>{kConnection});
}

TEST_F(PasswordTest, ChangeSendsTheNewPasswordAndTheCheckThenAcceptsIt) {
    auto& printer = AddUsbPrinter();
    ASSERT_TRUE(Verify("000000"));
    printer.ClearPackets();
    EXPECT_TRUE(WriteServicePassword(Window(), services_, kQueue, "1234"));
    // Six bytes zero-filled, then the 16-bit sum of the bytes before it.
    const Bytes expected = {0x1D, 0x57, 0x0D, '1', '2', '3', '4', 0, 0, 0x4B, 0x01};
    // Worked sum: 0x1D+0x57+0x0D+0x31+0x32+0x33+0x34 = 0x14B, sent low byte first as 0x4B, 0x01;
    // waiting for one packet covers a write that reads no reply.
    EXPECT_EQ(Commands(printer, 1), std::vector<Bytes>{expected});
    EXPECT_EQ(printer.ServicePassword(), "1234");
    EXPECT_TRUE(Verify("1234"));
    EXPECT_TRUE(Window().Messages().empty());
}

TEST_F(PasswordTest, PasswordTooLongForSixBytesIsRefused) {
    auto& printer = AddUsbPrinter();
    // Under CP936 each of these four characters takes two bytes, eight in all, more than the six
    // the packet holds.
    ScopedEnv codepage("PRNSETUP_CODEPAGE", "CP936");
    EXPECT_FALSE(WriteServicePassword(Window(), services_, kQueue, "\u4E2D\u6587\u5B57\u7B26"));
    EXPECT_TRUE(Commands(printer).empty());
    EXPECT_EQ(Window().Messages(), std::vector<std::string>{std::string("Error|") +
                                                            msg::kPasswordTooLong + "|error|ok"});
    // The printer keeps the password it had before the refused change.
    EXPECT_EQ(printer.ServicePassword(), "000000");
    // An empty new password is refused as well.
    EXPECT_FALSE(WriteServicePassword(Window(), services_, kQueue, ""));
}

}  // namespace
}  // namespace prn::test
