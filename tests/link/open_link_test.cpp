/*
 * Tests how OpenLink classifies a queue's port and what it leaves in the handle, the kind and the
 * LinkContext. The parameterized cases use FakeSpooler and FakeUsb: queue "Q" maps to a port name,
 * a port record with monitor and description may be listed, and the fake USB offers interfaces
 * with port numbers. Each case checks the result, kind and handle, then calls CloseLink. The
 * UsbLookup and PortAddress tests cover the interface scan and the stored address. The NetworkOpen
 * tests use the LinkWorld fixture's loopback printers for the TCP connect, the echo fallback and
 * the module lookup, and TimingTable fixes the LinkTiming defaults.
 */
#include "link/open_link.h"

#include <gtest/gtest.h>

#include "link/transfers.h"
#include "tests/link/fakes.h"
#include "tests/link/link_fixture.h"

namespace prn {
namespace {

using test::FakeSpooler;
using test::FakeUsb;

// One classification case: the port a queue names, its optional port record and the result, kind
// and handle OpenLink must leave.
struct ClassifyCase {
    const char* name;
    std::string port;
    bool listed;              // the port has a port record
    std::string monitor;      // its monitor name
    std::string description;  // its description
    int expectedResult;
    PortKind expectedKind;
    LinkHandle expectedHandle;  // -2: any opened handle
};

class Classification : public ::testing::TestWithParam<ClassifyCase> {};

TEST_P(Classification, ResultKindAndHandle) {
    const auto& c = GetParam();
    FakeSpooler spooler;
    FakeUsb usb;
    // Interfaces numbered 1 to 10, so USB001 and USB010 find a match and USB011 does not.
    for (uint32_t n = 1; n <= 10; ++n) usb.interfaces.push_back({"dev" + std::to_string(n), n, {}});
    spooler.queuePorts["Q"] = c.port;
    if (c.listed) spooler.ports.push_back({c.port, c.monitor, c.description});
    spooler.addresses[c.port] = u"127.0.2.1";
    LinkServices services{
        &spooler, &usb, UsbShare::Shared, [](const std::string&) { return true; }, {}, kModulePort};
    services.timing = test::LinkWorldOptions().timing.link;
    LinkContext context(services);
    // The handle starts at 77, so a case expecting 77 shows that OpenLink left it alone. A case
    // expecting -1 (LPT, COM) shows that it was overwritten.
    LinkHandle handle = 77;
    PortKind kind = PortKind::None;
    EXPECT_EQ(OpenLink(context, "Q", &handle, &kind, OpenMode::AddressOnly), c.expectedResult);
    EXPECT_EQ(kind, c.expectedKind);
    if (c.expectedHandle == -2)
        EXPECT_GT(handle, 0);
    else
        EXPECT_EQ(handle, c.expectedHandle);
    CloseLink(&context, &handle, kind, false);
}

// Upper-case USB ports open a device. Lower-case "usb001" is kind None: it passes with result 1
// when no port record lists it and is refused when one does. The maker's monitor is recognised by
// exact monitor name or by description; the name comparison is case-sensitive.
const ClassifyCase kClassify[] = {
    {"usb001", "USB001", false, "", "", 1, PortKind::Usb, -2},
    {"usb010_needs_port_number_10", "USB010", false, "", "", 1, PortKind::Usb, -2},
    {"lower_case_usb_unlisted_is_none", "usb001", false, "", "", 1, PortKind::None, 77},
    {"lower_case_usb_listed_elsewhere_refused", "usb001", true, "Local Port", "Local Port", 0,
     PortKind::None, 77},
    {"lpt", "LPT1:", false, "", "", 0, PortKind::None, -1},
    {"com", "COM3:", false, "", "", 0, PortKind::None, -1},
    {"unlisted", "FILE:", false, "", "", 1, PortKind::None, 77},
    {"other_monitor_refused", "IP_10.0.0.5", true, "Standard TCP/IP Port", "Standard TCP/IP Port",
     0, PortKind::None, 77},
    {"maker_monitor_by_name", "KVX_1", true, "Kelvrix TCP/IP Port Monitor", "x", 1,
     PortKind::Network, 77},
    {"maker_monitor_by_description", "KVX_2", true, "x", "Kelvrix TCP/IP Port", 1,
     PortKind::Network, 77},
    {"monitor_name_is_case_sensitive", "KVX_3", true, "kelvrix TCP/IP Port Monitor", "x", 0,
     PortKind::None, 77},
    {"usb_without_matching_interface", "USB011", false, "", "", 0, PortKind::None, 77},
};

// The case name becomes the gtest suffix, so each row reports under its own name.
INSTANTIATE_TEST_SUITE_P(Ports, Classification, ::testing::ValuesIn(kClassify),
                         [](const auto& info) { return std::string(info.param.name); });

// With eleven interfaces, USB011 fails without opening anything because only the first ten are
// looked at. USB010 then opens "dev10", and CloseLink returns 1.
TEST(UsbLookup, OnlyTheFirstTenInterfacesAreExamined) {
    FakeSpooler spooler;
    FakeUsb usb;
    for (uint32_t n = 1; n <= 11; ++n) usb.interfaces.push_back({"dev" + std::to_string(n), n, {}});
    spooler.queuePorts["Q10"] = "USB010";
    spooler.queuePorts["Q11"] = "USB011";
    LinkServices services{&spooler, &usb, UsbShare::Shared, {}, {}, kModulePort};
    LinkContext context(services);
    LinkHandle handle = 0;
    PortKind kind = PortKind::None;
    EXPECT_EQ(OpenLink(context, "Q11", &handle, &kind, OpenMode::Connect), 0);
    EXPECT_TRUE(usb.opened.empty());
    EXPECT_EQ(OpenLink(context, "Q10", &handle, &kind, OpenMode::Connect), 1);
    EXPECT_EQ(usb.opened, std::vector<std::string>{"dev10"});
    EXPECT_EQ(CloseLink(&context, &handle, kind, false), 1);
}

// An interface without a port number is passed over, and the scan goes on to "dev1".
TEST(UsbLookup, InterfacesWithoutPortNumberAreSkipped) {
    FakeSpooler spooler;
    FakeUsb usb;
    usb.interfaces.push_back({"nameless", std::nullopt, {}});
    usb.interfaces.push_back({"dev1", 1, {}});
    spooler.queuePorts["Q"] = "USB001";
    LinkServices services{&spooler, &usb, UsbShare::Shared, {}, {}, kModulePort};
    LinkContext context(services);
    LinkHandle handle = 0;
    PortKind kind = PortKind::None;
    EXPECT_EQ(OpenLink(context, "Q", &handle, &kind, OpenMode::Connect), 1);
    EXPECT_EQ(usb.opened, std::vector<std::string>{"dev1"});
    CloseLink(&context, &handle, kind, false);
}

// A 40-character address comes back cut to 31 characters in context.networkAddress, read here as a
// terminated string.
TEST(PortAddress, CutAtThirtyOneCharactersAndStoredInTheContext) {
    FakeSpooler spooler;
    FakeUsb usb;
    spooler.queuePorts["Q"] = "KVX";
    spooler.ports.push_back({"KVX", kMonitorName, kMonitorDescription});
    spooler.addresses["KVX"] = std::u16string(40, u'7');
    LinkServices services{
        &spooler, &usb,       UsbShare::Shared, [](const std::string&) { return false; },
        {},       kModulePort};
    LinkContext context(services);
    LinkHandle handle = 0;
    PortKind kind = PortKind::None;
    EXPECT_EQ(OpenLink(context, "Q", &handle, &kind, OpenMode::AddressOnly), 1);
    EXPECT_EQ(std::string(context.networkAddress.data()), std::string(31, '7'));
}

// The port is the maker's, but no address is set for it, so the open fails. An empty name and an
// unknown queue also give 0.
TEST(PortAddress, MonitorFailureFailsTheOpen) {
    FakeSpooler spooler;
    FakeUsb usb;
    spooler.queuePorts["Q"] = "KVX";
    spooler.ports.push_back({"KVX", kMonitorName, kMonitorDescription});
    LinkServices services{
        &spooler, &usb, UsbShare::Shared, [](const std::string&) { return true; }, {}, kModulePort};
    LinkContext context(services);
    LinkHandle handle = 0;
    PortKind kind = PortKind::None;
    EXPECT_EQ(OpenLink(context, "Q", &handle, &kind, OpenMode::Connect), 0);
    EXPECT_EQ(OpenLink(context, "", &handle, &kind, OpenMode::Connect), 0);
    EXPECT_EQ(OpenLink(context, "unknown queue", &handle, &kind, OpenMode::Connect), 0);
}

class NetworkOpen : public test::LinkWorld {};

// A real open of a loopback printer: kind Network, a positive handle and the monitor's address
// copied into the context.
TEST_F(NetworkOpen, ConnectsToPort9100OfTheMonitorsAddress) {
    AddPrinter("LAN", "127.0.2.2", std::nullopt);
    LinkContext context(services_);
    LinkHandle handle = 0;
    PortKind kind = PortKind::None;
    ASSERT_EQ(OpenLink(context, "LAN", &handle, &kind, OpenMode::Connect), 1);
    EXPECT_EQ(kind, PortKind::Network);
    EXPECT_GT(handle, 0);
    EXPECT_EQ(std::string(context.networkAddress.data()), "127.0.2.2");
    EXPECT_EQ(CloseLink(&context, &handle, kind, false), 1);
}

TEST_F(NetworkOpen, ClosedPortGivesTheEchoResult) {
    AddQueue("LAN", "127.0.2.9", std::nullopt);  // nothing listens there
    struct Case {
        bool echo;
        int result;
        PortKind kind;
    } cases[] = {{true, 1, PortKind::Network}, {false, 0, PortKind::None}};
    for (const auto& c : cases) {
        echoAnswers_ = c.echo;
        LinkContext context(services_);
        LinkHandle handle = 0;
        PortKind kind = PortKind::None;
        EXPECT_EQ(OpenLink(context, "LAN", &handle, &kind, OpenMode::Connect), c.result);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(handle, kNoConnection);
        EXPECT_EQ(CloseLink(&context, &handle, kind, false), 0);
    }
}

TEST_F(NetworkOpen, ModuleLookupKeepsOnlyTheMatchingModule) {
    AddPrinter("Other", "127.0.2.2", std::nullopt);
    AddPrinter("LAN", "127.0.2.3", std::nullopt);
    echoAnswers_ = false;
    LinkContext context(services_);
    LinkHandle handle = 0;
    PortKind kind = PortKind::None;
    ASSERT_EQ(OpenLink(context, "LAN", &handle, &kind, OpenMode::ModuleLookup), 1);
    EXPECT_EQ(kind, PortKind::Network);
    EXPECT_EQ(handle, kNoConnection);
    EXPECT_EQ(ModuleRecordAddress(context.moduleRecord), "127.0.2.3");
}

// A silent module leaves the record all zero; the result then follows the echo, 1 or 0.
TEST_F(NetworkOpen, ModuleLookupWithoutAnswerGivesTheEchoResult) {
    auto& p = AddPrinter("LAN", "127.0.2.2", std::nullopt);
    p.SetModuleSilent(true);
    for (bool echo : {true, false}) {
        echoAnswers_ = echo;
        LinkContext context(services_);
        LinkHandle handle = 0;
        PortKind kind = PortKind::None;
        EXPECT_EQ(OpenLink(context, "LAN", &handle, &kind, OpenMode::ModuleLookup), echo ? 1 : 0);
        EXPECT_EQ(context.moduleRecord, ModuleRecord{});
    }
}

// The record is filled with 0xAB first; AddressOnly clears it to zeros even though nothing listens
// at the address.
TEST_F(NetworkOpen, AddressOnlyClearsTheModuleRecord) {
    AddQueue("LAN", "127.0.2.9", std::nullopt);
    echoAnswers_ = false;
    LinkContext context(services_);
    context.moduleRecord.fill(0xAB);
    LinkHandle handle = 0;
    PortKind kind = PortKind::None;
    EXPECT_EQ(OpenLink(context, "LAN", &handle, &kind, OpenMode::AddressOnly), 1);
    EXPECT_EQ(kind, PortKind::Network);
    EXPECT_EQ(context.moduleRecord, ModuleRecord{});
}

// The default timing values, and the copy of them and the module port that a default LinkServices
// carries.
TEST(TimingTable, DefaultsAreTheDocumentedWaits) {
    const LinkTiming t;
    EXPECT_EQ(t.usbExchangeStepMs, 3000);
    EXPECT_EQ(t.usbStepMs, 5000);
    EXPECT_EQ(t.tcpReplyWindowMs, 5000);
    EXPECT_EQ(t.tcpPollMs, 200);
    EXPECT_EQ(t.tcpConnectMs, 5000);
    EXPECT_EQ(t.tcpSendWindowMs, 5000);
    EXPECT_EQ(t.echoAttempts, 4);
    EXPECT_EQ(t.echoTimeoutMs, 1000);
    EXPECT_EQ(t.echoSliceMs, 100);
    EXPECT_EQ(t.moduleReplyMs, 500);
    EXPECT_EQ(t.moduleThreadStartMs, 3000);
    EXPECT_EQ(t.moduleLookupPauseMs, 100);
    EXPECT_EQ(t.moduleLockRetryMs, 5);
    // What a program's services carry unless it sets its own.
    EXPECT_EQ(LinkServices{}.timing.tcpReplyWindowMs, 5000);
    EXPECT_EQ(LinkServices{}.modulePort, kModulePort);
}

}  // namespace
}  // namespace prn
