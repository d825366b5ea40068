// The same operations against a printer behind the maker's TCP/IP port:
// commands over TCP, the restart wait through the network module.

#include <gtest/gtest.h>

#include "operations/messages.h"
#include "operations/password.h"
#include "operations/settings_workers.h"
#include "operations/status_monitor.h"
#include "tests/operations/operations_world.h"

namespace prn::test {
namespace {

class NetworkTest : public OperationsWorld {};

TEST_F(NetworkTest, ReadWriteWithRestartAndPasswordOverTcp) {
    auto& printer = AddPrinter(kQueue, std::string(kNetAddress), std::nullopt);
    auto& state = MakeState(true);
    state.CurrentCategory = 4;  // "Option"
    ReadThread(state, Window());
    EXPECT_TRUE(state.ValuesValid());
    EXPECT_EQ(Commands(printer).size(), 22u);
    printer.ClearPackets();

    WriteThread(state, Window());
    // TCP is a stream: packets sent back to back may arrive in one piece.
    Bytes stream;
    for (const auto& c : Commands(printer)) stream = Concat(stream, c);
    const auto block = *printer.Block(sim::BlockSpace::Setting, 0x4D04);
    Bytes expected = Concat(pkt::WriteBlockHeader(0x4D04), Bytes(block.begin(), block.end()));
    expected =
        Concat(Concat(Concat(expected, pkt::Mode(1)), pkt::kRestart), pkt::ReadBlock(0x4D04));
    EXPECT_TRUE(SameBytes(stream, expected));
    EXPECT_EQ(printer.Restarts(), 1);
    // The wait asked the network module for the printer's status.
    bool moduleAsked = false;
    for (const auto& p : printer.Packets()) moduleAsked |= p.transport == sim::Transport::Udp;
    EXPECT_TRUE(moduleAsked);
    EXPECT_TRUE(Window().Messages().empty());

    EXPECT_TRUE(VerifyServicePassword(Window(), services_, kQueue, "000000", msg::kWrongPassword));
}

TEST_F(NetworkTest, PrinterThatDoesNotAnswerTheEchoIsNoLink) {
    AddQueue(kQueue, std::string(kNetAddress), std::nullopt);
    echoAnswers_ = false;
    auto& state = MakeState();
    ReadThread(state, Window());
    EXPECT_EQ(Window().Messages(),
              std::vector<std::string>{"Error|The connection is interrupted. Check the cable and "
                                       "printer, then try again later. |error|ok"});
}

}  // namespace
}  // namespace prn::test
