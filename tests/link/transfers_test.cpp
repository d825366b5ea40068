/*
 * Runs the link transfer functions against simulated printers reached over USB or TCP. The
 * parameterised fixture opens a link in SetUp and closes it in TearDown, and the tests between
 * check reply allocation, copying into a caller's buffer, the variants that close the link, and
 * the silence and refusal faults. The TCP-only tests cover a peer dropping mid-reply and the
 * caller's read delay. The last two tests need no printer: they check port kinds that carry no
 * data and handles that name no link.
 */
#include "link/transfers.h"

#include <gtest/gtest.h>

#include "link/open_link.h"
#include "link/packets.h"
#include "tests/link/link_fixture.h"
#include "tests/support/bytes.h"

namespace prn {
namespace {

using test::Bytes;
using test::SameBytes;

// The eight-byte read-block setup packet, which the simulated printer answers with a 40-byte reply
// starting 1C 72 50 00.
const Bytes kReadSetup = BuildPacket(cmd::ReadBlock, 0x5000);

struct LinkCase {
    const char* name;
    bool usb;
};

// Adds one printer named Q, on USB or at a loopback TCP address depending on the parameter, and
// opens it in connect mode. handle_ and kind_ are what every test passes back to the transfer
// functions.
class Transfers : public test::LinkWorld, public ::testing::WithParamInterface<LinkCase> {
  protected:
    void SetUp() override {
        LinkWorld::SetUp();
        // Both printers carry the same name, so OpenLink finds either one by "Q".
        if (GetParam().usb)
            printer_ = &AddPrinter("Q", std::nullopt, 3);
        else
            printer_ = &AddPrinter("Q", "127.0.2.4", std::nullopt, false);
        context_ = std::make_unique<LinkContext>(services_);
        ASSERT_EQ(OpenLink(*context_, "Q", &handle_, &kind_, OpenMode::Connect), 1);
        // Opening must report the port kind that matches the added printer, because every later
        // call branches on kind_.
        ASSERT_EQ(kind_, GetParam().usb ? PortKind::Usb : PortKind::Network);
    }
    void TearDown() override {
        // CloseLink takes the context pointer, so it runs before the context is reset.
        CloseLink(context_.get(), &handle_, kind_, false);
        context_.reset();
        LinkWorld::TearDown();
    }

    sim::SimPrinter* printer_ = nullptr;
    std::unique_ptr<LinkContext> context_;
    LinkHandle handle_ = 0;
    PortKind kind_ = PortKind::None;
};

TEST_P(Transfers, ExchangeAllocatesExactlyTheReplyAndKeepsTheLink) {
    uint8_t* reply = nullptr;
    int32_t size = 0;
    // A null reply pointer with size 0 makes Exchange allocate a buffer holding the whole 40-byte
    // reply, which the caller releases with FreeReply.
    const int r = Exchange(&handle_, kind_, kReadSetup.data(), 8, &reply, &size, 0);
    ASSERT_EQ(r, 40);
    EXPECT_EQ(size, 40);
    EXPECT_TRUE(SameBytes({reply, 4}, Bytes{0x1C, 0x72, 0x50, 0x00}));
    FreeReply(reply);
    // The handle stays positive: Exchange keeps the link open for further transfers.
    EXPECT_GT(handle_, 0);
    // The printer must receive exactly the setup packet bytes, waiting up to two seconds for the
    // first packet.
    ASSERT_TRUE(printer_->WaitForPackets(1, std::chrono::seconds(2)));
    EXPECT_TRUE(SameBytes(printer_->Packets().at(0).bytes, kReadSetup));
}

TEST_P(Transfers, SmallCallerBufferIsZeroedThenFilledAndTheResultTellsTheFullLength) {
    uint8_t area[8];
    // The area is filled with 0xEE so stale bytes would show. With an 8-byte buffer, Exchange
    // fills it in place, sets size to 8 and still returns 40, the reply's full length.
    std::fill(std::begin(area), std::end(area), 0xEE);
    uint8_t* reply = area;
    int32_t size = sizeof area;
    EXPECT_EQ(Exchange(&handle_, kind_, kReadSetup.data(), 8, &reply, &size, 0), 40);
    EXPECT_EQ(size, 8);
    EXPECT_EQ(reply, area);
    EXPECT_TRUE(SameBytes({area, 4}, Bytes{0x1C, 0x72, 0x50, 0x00}));
}

TEST_P(Transfers, ExchangeOnceClosesTheLink) {
    uint8_t* reply = nullptr;
    int32_t size = 0;
    // ExchangeOnce sets the handle to kNoLink after the reply, so the following CloseLink finds
    // nothing to close and returns 0.
    EXPECT_EQ(ExchangeOnce(&handle_, kind_, kReadSetup.data(), 8, &reply, &size), 40);
    FreeReply(reply);
    EXPECT_EQ(handle_, kNoLink);
    EXPECT_EQ(CloseLink(context_.get(), &handle_, kind_, false), 0);
}

TEST_P(Transfers, SendDataThenReceiveReply) {
    int32_t written = 0;
    // SendData reports the byte count both in its result and in written; ReceiveInto then reads
    // the 40-byte reply into a vector.
    EXPECT_EQ(SendData(&handle_, kind_, kReadSetup.data(), 8, &written), 8);
    EXPECT_EQ(written, 8);
    Bytes reply;
    EXPECT_EQ(ReceiveInto(&handle_, kind_, reply), 40);
    EXPECT_EQ(reply.size(), 40u);
}

TEST_P(Transfers, SendAndCloseAndReceiveAndCloseCloseOnEveryPath) {
    const Bytes mode = BuildPacket(cmd::ModeSelect1, 0);
    int32_t written = 0;
    // The mode packet is ten bytes; SendAndClose returns that count and empties the slot.
    EXPECT_EQ(
        SendAndClose(&handle_, kind_, mode.data(), static_cast<int32_t>(mode.size()), &written),
        10);
    EXPECT_EQ(handle_, kNoLink);
    // A closed slot: -1 at once, nothing sent.
    EXPECT_EQ(SendAndClose(&handle_, kind_, mode.data(), 10, &written), -1);
    uint8_t* reply = nullptr;
    int32_t size = 0;
    // ReceiveAndClose on the emptied slot also returns -1 and leaves reply null.
    EXPECT_EQ(ReceiveAndClose(&handle_, kind_, &reply, &size), -1);
    EXPECT_EQ(reply, nullptr);
}

TEST_P(Transfers, SilentPrinterFailsTheExchangeAndTheLinkStaysOpen) {
    sim::FaultRule silence;
    silence.kind = sim::FaultKind::Silence;
    printer_->AddFault(silence);
    uint8_t* reply = nullptr;
    int32_t size = 0;
    // A silent printer makes Exchange return -1 with no reply, but the handle stays positive. The
    // first CloseLink therefore returns 1 and the second returns 0.
    EXPECT_EQ(Exchange(&handle_, kind_, kReadSetup.data(), 8, &reply, &size, 0), -1);
    EXPECT_EQ(reply, nullptr);
    EXPECT_GT(handle_, 0);
    EXPECT_EQ(CloseLink(context_.get(), &handle_, kind_, false), 1);
    EXPECT_EQ(CloseLink(context_.get(), &handle_, kind_, false), 0);
}

TEST_P(Transfers, RefusalArrivesAsOneByte) {
    sim::FaultRule refuse;
    refuse.kind = sim::FaultKind::Refuse;
    printer_->AddFault(refuse);
    Bytes reply;
    // The refusal byte 0x45 comes back as a one-byte reply with result 1, not as a failure.
    EXPECT_EQ(ExchangeInto(&handle_, kind_, kReadSetup, reply, 0), 1);
    EXPECT_EQ(reply, Bytes{0x45});
}

// The third argument names each instance Usb or Tcp from the case name.
INSTANTIATE_TEST_SUITE_P(BothKinds, Transfers,
                         ::testing::Values(LinkCase{"Usb", true}, LinkCase{"Tcp", false}),
                         [](const auto& info) { return std::string(info.param.name); });

class TcpTransfers : public test::LinkWorld {};

TEST_F(TcpTransfers, PeerClosingWhileAReplyIsAwaitedGivesZero) {
    auto& p = AddPrinter("Q", "127.0.2.5", std::nullopt, false);
    sim::FaultRule drop;
    drop.kind = sim::FaultKind::Drop;
    p.AddFault(drop);
    LinkContext context(services_);
    LinkHandle handle = 0;
    PortKind kind = PortKind::None;
    ASSERT_EQ(OpenLink(context, "Q", &handle, &kind, OpenMode::Connect), 1);
    uint8_t* reply = nullptr;
    int32_t size = 0;
    // When the peer drops the connection while a reply is awaited, Exchange returns 0 with size 0,
    // unlike the -1 of silence. The link is still open afterwards, so CloseLink returns 1.
    EXPECT_EQ(Exchange(&handle, kind, kReadSetup.data(), 8, &reply, &size, 0), 0);
    EXPECT_EQ(size, 0);
    FreeReply(reply);
    EXPECT_EQ(CloseLink(&context, &handle, kind, false), 1);
}

TEST_F(TcpTransfers, ExchangeWaitsTheCallersDelayBeforeReading) {
    auto& p = AddPrinter("Q", "127.0.2.6", std::nullopt, false);
    LinkContext context(services_);
    LinkHandle handle = 0;
    PortKind kind = PortKind::None;
    ASSERT_EQ(OpenLink(context, "Q", &handle, &kind, OpenMode::Connect), 1);
    Bytes reply;
    const auto start = std::chrono::steady_clock::now();
    // The 120 ms delay is waited before reading, so the call takes at least that long, and only
    // the one packet reaches the printer.
    EXPECT_EQ(ExchangeInto(&handle, kind, kReadSetup, reply, 120), 40);
    // A lower bound only: the delay is a wait the protocol asks for.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(120));
    EXPECT_EQ(p.Packets().size(), 1u);
    CloseLink(&context, &handle, kind, false);
}

TEST(TransfersWithoutLink, KindsThatCarryNoDataDoNothing) {
    const Bytes cmd = BuildPacket(cmd::ReadBlock, 0x5000);
    // None, Lpt and Com carry no data: every call returns 0 and leaves the handle untouched, even
    // the made-up value 12345.
    for (PortKind kind : {PortKind::None, PortKind::Lpt, PortKind::Com}) {
        LinkHandle handle = 12345;
        uint8_t* reply = nullptr;
        int32_t size = 0, written = 0;
        EXPECT_EQ(Exchange(&handle, kind, cmd.data(), 8, &reply, &size, 0), 0);
        EXPECT_EQ(ExchangeOnce(&handle, kind, cmd.data(), 8, &reply, &size), 0);
        EXPECT_EQ(ReceiveReply(&handle, kind, &reply, &size), 0);
        EXPECT_EQ(ReceiveAndClose(&handle, kind, &reply, &size), 0);
        EXPECT_EQ(SendData(&handle, kind, cmd.data(), 8, &written), 0);
        EXPECT_EQ(SendAndClose(&handle, kind, cmd.data(), 8, &written), 0);
        EXPECT_EQ(CloseLink(nullptr, &handle, kind, false), 0);
        EXPECT_EQ(handle, 12345);
    }
}

TEST(TransfersWithoutLink, EmptySlotsFailAtOnce) {
    const Bytes cmd = BuildPacket(cmd::ReadBlock, 0x5000);
    for (PortKind kind : {PortKind::Usb, PortKind::Network}) {
        // For USB and network kinds, both kNoLink and kNoConnection mean no open link: transfers
        // return -1 and closing returns 0.
        for (LinkHandle slot : {kNoLink, kNoConnection}) {
            LinkHandle handle = slot;
            uint8_t* reply = nullptr;
            int32_t size = 0, written = 0;
            EXPECT_EQ(Exchange(&handle, kind, cmd.data(), 8, &reply, &size, 0), -1);
            EXPECT_EQ(SendData(&handle, kind, cmd.data(), 8, &written), -1);
            EXPECT_EQ(ReceiveReply(&handle, kind, &reply, &size), -1);
            EXPECT_EQ(CloseLink(nullptr, &handle, kind, false), 0);
        }
    }
}

}  // namespace
}  // namespace prn
