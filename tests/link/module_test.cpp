#include "link/module.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <thread>

#include "link/status_query.h"
#include "tests/link/link_fixture.h"
#include "tests/support/bytes.h"

namespace prn {
namespace {

using test::Bytes;

// A module of the test's own on the module port: answers the first request
// it receives with the given datagrams, in order.
class ScriptedModule {
  public:
    // The socket is bound before the thread starts, so Ok() reports the bind result. SO_REUSEADDR
    // lets the next test's module bind the same port right after this one closes.
    explicit ScriptedModule(std::vector<Bytes> answers) : answers_(std::move(answers)) {
        fd_.Reset(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        const int on = 1;
        ::setsockopt(fd_.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(test::kLinkTestModulePort);
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        ok_ = ::bind(fd_.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        // The thread starts even when the bind failed; poll then waits out its 2000 ms and Run
        // returns, so the destructor's join still ends.
        thread_ = std::thread([this] { Run(); });
    }
    // Joining here holds the test until Run returns: at most about two seconds of waiting plus 20
    // ms for each answer sent.
    ~ScriptedModule() { thread_.join(); }
    bool Ok() const { return ok_; }
    // Returns a copy of the first datagram received, empty if none came in time; read it only
    // after the client has finished its exchange.
    Bytes Request() const { return request_; }

  private:
    void Run() {
        pollfd p{fd_.Get(), POLLIN, 0};
        // Any result other than one ready socket (timeout or error) ends the thread without
        // answering.
        if (::poll(&p, 1, 2000) != 1) return;
        // A request longer than 128 bytes would be cut to 128 by recvfrom.
        uint8_t buf[128];
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n =
            ::recvfrom(fd_.Get(), buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n <= 0) return;
        request_.assign(buf, buf + n);
        // Answers go to the sender's address and port. The 20 ms pause lets each one arrive as its
        // own datagram before the next is sent.
        for (const auto& a : answers_) {
            ::sendto(fd_.Get(), a.data(), a.size(), 0, reinterpret_cast<sockaddr*>(&from), len);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    std::vector<Bytes> answers_;
    UniqueFd fd_;
    bool ok_ = false;
    Bytes request_;
    // Started in the constructor body, after every other member exists, and joined in the
    // destructor before any member is destroyed.
    std::thread thread_;
};

class Module : public test::LinkWorld {};

// A 20-byte datagram leaves 16 of the 36 record bytes missing; the next one brings 36, more than
// the 16, so the assembler reports Invalid and no record is kept. The request is FF 01 01 plus the
// checksum 0x01 + 0x01 = 0x02.
TEST_F(Module, DatagramLargerThanTheMissingPartEndsTheDiscovery) {
    ScriptedModule m({Bytes(20, 0x11), Bytes(36, 0x22)});
    ASSERT_TRUE(m.Ok());
    ModuleClient client(services_.modulePort, services_.timing);
    client.SetLocalAddress("127.0.2.1");
    ASSERT_EQ(client.StartDiscovery(), DiscoveryResult::Started);
    while (client.Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ModuleRecord r;
    EXPECT_FALSE(client.NextRecord(r));
    EXPECT_EQ(m.Request(), (Bytes{0xFF, 0x01, 0x01, 0x02}));
}

// The record arrives as 16 + 20 bytes. Bytes 5 to 8 hold the address lowest octet first (20, 1,
// 168, 192), which reads as 192.168.1.20.
TEST_F(Module, RecordInTwoDatagramsIsJoined) {
    Bytes whole(36, 0);
    whole[5] = 20;
    whole[6] = 1;
    whole[7] = 168;
    whole[8] = 192;
    ScriptedModule m(
        {Bytes(whole.begin(), whole.begin() + 16), Bytes(whole.begin() + 16, whole.end())});
    ASSERT_TRUE(m.Ok());
    ModuleClient client(services_.modulePort, services_.timing);
    client.SetLocalAddress("127.0.2.1");
    ASSERT_EQ(client.StartDiscovery(), DiscoveryResult::Started);
    while (client.Busy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ModuleRecord r;
    ASSERT_TRUE(client.NextRecord(r));
    EXPECT_EQ(ModuleRecordAddress(r), "192.168.1.20");
}

// Of the 10-byte reply, bytes 3 to 8 are the status (1 to 6) and the trailing 0x77 is dropped.
// out[6] staying 0 shows that only six bytes were written, and length starting at -5 shows it was
// overwritten.
TEST_F(Module, TenByteStatusReplyGivesSixStatusBytes) {
    ScriptedModule m({Bytes{0xFF, 0x13, 0x86, 1, 2, 3, 4, 5, 6, 0x77}});
    ASSERT_TRUE(m.Ok());
    ModuleClient client(services_.modulePort, services_.timing);
    client.SetLocalAddress("127.0.2.1");
    ModuleRecord record{};
    // Record bytes 9 to 14 are the identity that the request carries in its bytes 3 to 8.
    for (size_t i = 0; i < 6; ++i) record[9 + i] = static_cast<uint8_t>(0xA0 + i);
    uint8_t out[40] = {};
    int length = -5;
    ASSERT_EQ(client.QueryStatus(record, out, sizeof out, length), QueryResult::Answered);
    EXPECT_EQ(length, 6);
    EXPECT_TRUE(test::SameBytes({out, 7}, Bytes{1, 2, 3, 4, 5, 6, 0}));
    // The request: header, identity, login and password fields, checksum.
    const Bytes q = m.Request();
    // 22 bytes: 3 of header, 6 of identity, 12 of login and password fields and 1 checksum
    // computed over the first 21.
    ASSERT_EQ(q.size(), 22u);
    EXPECT_TRUE(test::SameBytes({q.data(), 9},
                                Bytes{0xFF, 0x13, 0x06, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}));
    EXPECT_TRUE(test::SameBytes({q.data() + 9, 12},
                                Bytes{'k', 'o', 'v', 'e', 'x', 0, 'k', 'o', 'v', 'e', 'x', 0}));
    EXPECT_EQ(q[21], ModuleChecksum(q.data(), 21));
}

// No module listens, so the first query gets NoAnswer. The discovery started next has nobody to
// answer it and stays busy, so both a query and a second discovery during it get Busy.
TEST_F(Module, StatusQueryWithoutAnswerAndWhileBusy) {
    ModuleClient client(services_.modulePort, services_.timing);
    client.SetLocalAddress("127.0.2.1");
    ModuleRecord record{};
    uint8_t out[40];
    int length = 0;
    EXPECT_EQ(client.QueryStatus(record, out, sizeof out, length), QueryResult::NoAnswer);
    ASSERT_EQ(client.StartDiscovery(), DiscoveryResult::Started);
    EXPECT_EQ(client.QueryStatus(record, out, sizeof out, length), QueryResult::Busy);
    EXPECT_EQ(client.StartDiscovery(), DiscoveryResult::Busy);
}

TEST_F(Module, BindFailureFailsTheDiscovery) {
    ModuleClient client(services_.modulePort, services_.timing);
    client.SetLocalAddress("192.0.2.1");  // not an address of this host: bind fails, nothing sent
    EXPECT_EQ(client.StartDiscovery(), DiscoveryResult::Failed);
    // A failed start leaves no receive thread running, so the client is idle at once.
    EXPECT_FALSE(client.Busy());
}

TEST_F(Module, ContextDestroyedWhileItsDiscoveryRuns) {
    auto context = std::make_unique<LinkContext>(services_);
    context->module.SetLocalAddress("127.0.2.1");
    ASSERT_EQ(context->module.StartDiscovery(), DiscoveryResult::Started);
    context.reset();  // joins the receive thread; must not crash or hang
    SUCCEED();
}

// 0x14, 0x01, 0xA8, 0xC0 are 20, 1, 168, 192; read last octet first they give 192.168.1.20. The
// checksum leaves out byte 0 (0xFF): 0x01 + 0x01 = 0x02.
TEST(ModuleBytes, RecordAddressIsLastOctetFirstAndChecksumSkipsByteZero) {
    ModuleRecord r{};
    r[5] = 0x14;
    r[6] = 0x01;
    r[7] = 0xA8;
    r[8] = 0xC0;
    EXPECT_EQ(ModuleRecordAddress(r), "192.168.1.20");
    const uint8_t discovery[] = {0xFF, 0x01, 0x01};
    EXPECT_EQ(ModuleChecksum(discovery, 3), 0x02);
}

class DeviceStatus : public test::LinkWorld {};

// The first query runs in its own scope, so that context is gone before the refuse rule is added.
// With the USB vendor transport refused the query returns 0 and resets length from 9 to 0.
TEST_F(DeviceStatus, UsbVendorRequestAcceptedAndRefused) {
    auto& p = AddPrinter("USBQ", std::nullopt, 2);
    {
        LinkContext context(services_);
        uint8_t status[40] = {};
        int length = 0;
        EXPECT_EQ(QueryDeviceStatus(context, "USBQ", status, &length), 1);
        EXPECT_GT(length, 0);
        EXPECT_LE(length, 40);
    }
    sim::FaultRule refuse;
    refuse.kind = sim::FaultKind::Refuse;
    refuse.transport = sim::Transport::UsbVendor;
    refuse.per_connection = true;
    p.AddFault(refuse);
    LinkContext context(services_);
    uint8_t status[40] = {};
    int length = 9;
    EXPECT_EQ(QueryDeviceStatus(context, "USBQ", status, &length), 0);
    EXPECT_EQ(length, 0);
}

// 1 when the module answers; when the module is silent, -1 if the echo still answers and 0 if it
// does not. A fresh context in each pass keeps results from carrying over.
TEST_F(DeviceStatus, NetworkModuleAnsweredSilentAndAbsent) {
    auto& p = AddPrinter("LAN", "127.0.2.7", std::nullopt);
    struct Case {
        const char* name;
        bool silent;
        bool echo;
        int result;
    } cases[] = {
        {"answered", false, false, 1},
        {"silent module, echo answered", true, true, -1},
        {"silent module, no echo", true, false, 0},
    };
    for (const auto& c : cases) {
        p.SetModuleSilent(c.silent);
        echoAnswers_ = c.echo;
        LinkContext context(services_);
        uint8_t status[40] = {};
        int length = 0;
        EXPECT_EQ(QueryDeviceStatus(context, "LAN", status, &length), c.result) << c.name;
        if (c.result == 1) {
            EXPECT_GT(length, 0) << c.name;
        }
    }
}

TEST_F(DeviceStatus, OtherKindsAndUnknownQueuesFail) {
    // The queue names USB009 but no printer is there. Both this queue and an unknown name give 0,
    // and length is cleared.
    AddQueue("Nowhere", std::nullopt, 9);  // no printer on USB009
    LinkContext context(services_);
    uint8_t status[40];
    int length = 3;
    EXPECT_EQ(QueryDeviceStatus(context, "Nowhere", status, &length), 0);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(QueryDeviceStatus(context, "no such queue", status, &length), 0);
}

}  // namespace
}  // namespace prn
