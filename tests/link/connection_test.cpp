// The owning connection: replies as byte vectors, the link closed exactly
// once whichever way it ends.

#include "link/connection.h"

#include <gtest/gtest.h>

#include "link/packets.h"
#include "link/reply.h"
#include "tests/link/link_fixture.h"
#include "tests/support/bytes.h"

namespace prn {
namespace {

using test::Bytes;

// Built once and sent unchanged by each test, so every reply has the same size.
const Bytes kReadSetup = BuildPacket(cmd::ReadBlock, 0x5000);
constexpr size_t kBlockReply = 40;  // header and the 32-byte block

// The name becomes the suffix of each test's name, through the lambda given to
// INSTANTIATE_TEST_SUITE_P.
struct ConnectionCase {
    const char* name;
    bool usb;
};

class Connection : public test::LinkWorld, public ::testing::WithParamInterface<ConnectionCase> {
  protected:
    void SetUp() override {
        LinkWorld::SetUp();
        if (GetParam().usb)
            AddPrinter("Q", std::nullopt, 3);
        else
            AddPrinter("Q", "127.0.2.5", std::nullopt, false);
    }
    // The port kind that OpenConnected is expected to find for this case.
    PortKind Kind() const { return GetParam().usb ? PortKind::Usb : PortKind::Network; }
};

TEST_P(Connection, ExchangeKeepsTheLinkAndExchangeOnceClosesIt) {
    LinkConnection link(services_);
    ASSERT_TRUE(link.OpenConnected("Q"));
    EXPECT_EQ(link.Kind(), Kind());

    // Exchange leaves the link open, so the same request can go out again afterwards.
    const LinkReply first = link.Exchange(kReadSetup, 0);
    EXPECT_EQ(first.result, static_cast<int>(kBlockReply));
    ASSERT_EQ(first.bytes.size(), kBlockReply);
    EXPECT_TRUE(EchoesCommand(first.bytes.data(), first.bytes.size(), kReadSetup.data(),
                              kReadSetup.size()));
    EXPECT_TRUE(link.Connected());

    const LinkReply last = link.ExchangeOnce(kReadSetup);
    EXPECT_EQ(last.result, static_cast<int>(kBlockReply));
    EXPECT_EQ(last.bytes, first.bytes);
    // ExchangeOnce gives the same reply as Exchange but closes the link afterwards.
    EXPECT_FALSE(link.Connected());
    // Closed once: nothing more goes out, and closing again does nothing.
    EXPECT_EQ(link.Send(kReadSetup), -1);
    link.Close();
    EXPECT_FALSE(link.Connected());
}

TEST_P(Connection, SendAndCloseClosesAndOpenAgainReopens) {
    LinkConnection link(services_);
    ASSERT_TRUE(link.OpenConnected("Q"));
    // SendAndClose reports the number of bytes written, here the whole packet, and then closes.
    EXPECT_EQ(link.SendAndClose(kReadSetup), static_cast<int>(kReadSetup.size()));
    EXPECT_FALSE(link.Connected());
    // A closed connection object can be opened again and used as before.
    ASSERT_TRUE(link.OpenConnected("Q"));
    EXPECT_EQ(link.ExchangeOnce(kReadSetup).bytes.size(), kBlockReply);
}

TEST_P(Connection, AQueueWithoutAPrinterGivesNoConnection) {
    // Lists a queue at an address or USB port where no printer was started.
    AddQueue("Gone", GetParam().usb ? std::nullopt : std::optional<std::string>("127.0.2.6"),
             GetParam().usb ? std::optional<int>(7) : std::nullopt);
    // With echoAnswers_ false the services' echo probe reports no answer, so in the network case
    // the address does not show as alive either.
    echoAnswers_ = false;
    LinkConnection link(services_);
    EXPECT_FALSE(link.OpenConnected("Gone"));
    EXPECT_FALSE(link.Connected());
    // ExchangeOnce on a connection that never opened gives no bytes.
    EXPECT_TRUE(link.ExchangeOnce(kReadSetup).bytes.empty());
}

INSTANTIATE_TEST_SUITE_P(Links, Connection,
                         ::testing::Values(ConnectionCase{"usb", true},
                                           ConnectionCase{"tcp", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A connection that goes out of scope lets go of the printer: an exclusive
// open waits for nobody afterwards.
class ConnectionScope : public test::LinkWorld {};

// With exclusive USB sharing, a second open of the same printer fails while the first holder is
// open; once the holder's scope ends an open succeeds again, so its destructor released the link.
TEST_F(ConnectionScope, GoingOutOfScopeClosesTheLink) {
    AddPrinter("Q", std::nullopt, 3);
    services_.usbShare = UsbShare::Exclusive;
    {
        LinkConnection holder(services_);
        ASSERT_TRUE(holder.OpenConnected("Q"));
        LinkConnection other(services_);
        EXPECT_FALSE(other.OpenConnected("Q")) << "the printer is held";
    }
    LinkConnection after(services_);
    EXPECT_TRUE(after.OpenConnected("Q"));
}

}  // namespace
}  // namespace prn
