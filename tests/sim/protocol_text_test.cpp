// The module's datagrams, fault rules, the packet log and the
// spooler description, each against text or bytes written out by hand.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sim/fault_text.h"
#include "sim/module_protocol.h"
#include "sim/packet_log.h"
#include "sim/spooler_writer.h"
#include "sim_test_util.h"

namespace prn::sim {
namespace {

using test::H;

TEST(ModuleProtocol, DiscoveryRecordLayout) {
    const auto record =
        BuildModuleRecord({192, 168, 1, 20}, {0x00, 0x1B, 0x4A, 0x01, 0x02, 0x03}, "TALVIK Q730");
    EXPECT_EQ(record, H("FF 01 81 00 20 14 01 A8 C0 00 1B 4A 01 02 03 00 00 00 FF 01 00 00 7F "
                        "54 41 4C 56 49 4B 20 51 37 33 30 00 DF"));
}

// The 40 bytes are framed by the three-byte head FF 13 86 and one sum byte, so 3 + 40 + 1 = 44.
// The sum again skips the leading FF. The cast keeps its low byte: 0x13 + 0x86 + 40 = 0xC1.
TEST(ModuleProtocol, StatusReplyFramesFortyBytes) {
    const test::Bytes status(40, 0x01);
    const auto reply = BuildModuleStatusReply(status);
    ASSERT_EQ(reply.size(), 44u);
    EXPECT_EQ(test::Bytes(reply.begin(), reply.begin() + 3), H("FF 13 86"));
    EXPECT_EQ(reply.back(), static_cast<uint8_t>(0x13 + 0x86 + 40));
}

// In the status query, the final DA is the low byte of 0x4DA, the sum of all bytes after FF. In
// the discovery request, 01 + 01 gives its closing 02.
TEST(ModuleProtocol, ParsesOnlyWellFormedRequests) {
    const auto discovery = ParseModuleRequest(H("FF 01 01 02"));
    ASSERT_TRUE(discovery);
    EXPECT_EQ(discovery->kind, ModuleRequestKind::Discovery);
    // Identity 00 1B 4A 00 00 02, login and password "kovex".
    const test::Bytes query =
        H("FF 13 06 00 1B 4A 00 00 02 6B 6F 76 65 78 00 6B 6F 76 65 78 00 DA");
    const auto q = ParseModuleRequest(query);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->kind, ModuleRequestKind::StatusQuery);
    EXPECT_EQ(q->identity, (std::array<uint8_t, 6>{0x00, 0x1B, 0x4A, 0x00, 0x00, 0x02}));
    EXPECT_EQ(q->login, ModuleField("kovex"));
    // The bad inputs are a wrong sum byte, a wrong leading byte, a request cut before its sum, a
    // request kind of 02 whose sum 03 is right, and the status query with its sum raised by one.
    const char* bad[] = {"FF 01 01 03", "FE 01 01 02", "FF 01 01", "FF 01 02 03",
                         "FF 13 06 00 1B 4A 00 00 02 6B 6F 76 65 78 00 6B 6F 76 65 78 00 DB"};
    for (const char* b : bad) EXPECT_FALSE(ParseModuleRequest(H(b))) << b;
}

// The text reads kind[=value][@command[:code][+skip]][*times][/transport]. Codes are hexadecimal
// without a prefix, so 5000 becomes 0x5000. A value may carry a 0x prefix, while delay and short
// values are plain decimal.
TEST(FaultText, ParsesEveryPart) {
    std::string error;
    auto r = ParseFaultText("refuse@ReadBlock:5000*2/usb", &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->kind, FaultKind::Refuse);
    EXPECT_EQ(r->command, Cmd::ReadBlock);
    EXPECT_EQ(r->code, 0x5000u);
    EXPECT_EQ(r->times, 2);
    EXPECT_EQ(r->transport, Transport::Usb);
    EXPECT_FALSE(r->per_connection);

    // With no @ part the rule names no command, and with no * part the times count is 0.
    r = ParseFaultText("delay=300", &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->kind, FaultKind::Delay);
    EXPECT_EQ(r->delay_ms, 300);
    EXPECT_FALSE(r->command);
    EXPECT_EQ(r->times, 0);

    // Using "connection" in place of a command name sets per_connection rather than a command.
    r = ParseFaultText("drop@connection*1", &error);
    ASSERT_TRUE(r) << error;
    EXPECT_TRUE(r->per_connection);

    r = ParseFaultText("oversize=0x8000@ReadItem:82", &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->length_value, 0x8000u);
    EXPECT_EQ(r->code, 0x82u);

    r = ParseFaultText("drop@ReadBlock+3*1/tcp", &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->kind, FaultKind::Drop);
    EXPECT_EQ(r->command, Cmd::ReadBlock);
    EXPECT_EQ(r->skip, 3);
    EXPECT_EQ(r->times, 1);
    EXPECT_EQ(r->transport, Transport::Tcp);

    // With no ':' part the code stays empty even though a command is named.
    r = ParseFaultText("short=5@ReadRecord", &error);
    ASSERT_TRUE(r) << error;
    EXPECT_EQ(r->keep_bytes, 5u);
    EXPECT_FALSE(r->code);
}

// Each refusal must both return nothing and put "bad fault" into the error text. The cases cover a
// missing or non-numeric value, a value given to refuse, an unknown command, a non-hex code, a
// zero count, a bad or negative skip, an unknown transport and a negative length.
TEST(FaultText, RejectsWithAReason) {
    const char* bad[] = {"",
                         "explode",
                         "delay",
                         "delay=x",
                         "refuse=3",
                         "refuse@Nothing",
                         "refuse@ReadBlock:zz",
                         "refuse*0",
                         "drop+x",
                         "drop+-1",
                         "refuse/serial",
                         "short=-1"};
    for (const char* text : bad) {
        std::string error;
        EXPECT_FALSE(ParseFaultText(text, &error)) << text;
        EXPECT_NE(error.find("bad fault"), std::string::npos) << text;
    }
}

// A line holds seconds since start to six places, the transport, #connection, the byte count and
// the hex. In p, the password write's six digits and its two sum bytes become eight ** marks,
// while the following 1D 52 82 stays readable. In q, all 13 bytes after the identity are masked:
// login, password and sum.
TEST(PacketLog, MasksSecrets) {
    const auto start = std::chrono::steady_clock::now();
    Packet p{start + std::chrono::milliseconds(1500), Transport::Tcp, 3,
             H("1D 1A 1B 1C 1D 4D 4F 44 45 01 1D 57 0D 36 35 34 33 32 31 B6 01 1D 52 82")};
    EXPECT_EQ(FormatPacketLine(p, start),
              "+1.500000 tcp #3 24 bytes: 1D 1A 1B 1C 1D 4D 4F 44 45 01 1D 57 0D ** ** ** ** ** ** "
              "** ** 1D 52 82");
    Packet q{start, Transport::Udp, 0,
             H("FF 13 06 00 1B 4A 00 00 02 6B 6F 76 65 78 00 6B 6F 76 65 78 00 DA")};
    EXPECT_EQ(FormatPacketLine(q, start),
              "+0.000000 udp #0 22 bytes: FF 13 06 00 1B 4A 00 00 02 ** ** ** ** ** ** ** ** ** ** "
              "** ** **");
}

// Reads the whole file into a string. A missing file leaves the stream failed, so the result is
// empty.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// USB port 1 is written as USB001. A queue with an address gets port KVX_<address>, and a separate
// port section follows all queues. Jobs are joined with ", ".
TEST(SpoolerWriter, WritesQueuesAndPortRecords) {
    test::TempDir dir;
    const std::string path = dir / "spooler.conf";
    std::string error;
    ASSERT_TRUE(
        WriteSpoolerFile(path,
                         {{"Card Printer USB", 1, std::nullopt, {}},
                          {"Card Printer LAN", std::nullopt, "127.0.0.2", {"printing", "queued"}}},
                         &error))
        << error;
    EXPECT_EQ(ReadFile(path),
              "# Spooler description written by printer-sim.\n"
              "\n"
              "[queue \"Card Printer USB\"]\n"
              "port = USB001\n"
              "\n"
              "[queue \"Card Printer LAN\"]\n"
              "port = KVX_127.0.0.2\n"
              "jobs = printing, queued\n"
              "\n"
              "[port \"KVX_127.0.0.2\"]\n"
              "monitor = Kelvrix TCP/IP Port Monitor\n"
              "description = Kelvrix TCP/IP Port\n"
              "address = 127.0.0.2\n");
}

// The file already exists, so the header comment is not added. The "# mine" line and the Other
// queue are kept as they are. Only the Card queue's port is replaced, with 12 written as USB012.
TEST(SpoolerWriter, KeepsOtherSectionsAndReplacesItsOwn) {
    test::TempDir dir;
    const std::string path = dir / "spooler.conf";
    {
        std::ofstream out(path);
        out << "# mine\n[queue \"Other\"]\nport = COM1\n\n[queue \"Card\"]\nport = USB009\n";
    }
    std::string error;
    ASSERT_TRUE(WriteSpoolerFile(path, {{"Card", 12, std::nullopt, {}}}, &error)) << error;
    EXPECT_EQ(ReadFile(path),
              "# mine\n[queue \"Other\"]\nport = COM1\n\n[queue \"Card\"]\nport = USB012\n");
}

// Refused inputs are an empty name, a quote or newline in a name, a queue with both a USB port and
// an address or with neither, USB port 1000, and a job containing a comma, which the ", " join
// could not keep apart.
TEST(SpoolerWriter, RefusesWhatTheFormatCannotHold) {
    test::TempDir dir;
    const std::vector<SpoolerQueue> bad[] = {
        {{"", 1, std::nullopt, {}}},
        {{"Say \"hi\"", 1, std::nullopt, {}}},
        {{"Two\nLines", 1, std::nullopt, {}}},
        {{"Both", 1, "127.0.0.2", {}}},
        {{"Neither", std::nullopt, std::nullopt, {}}},
        {{"Port", 1000, std::nullopt, {}}},
        {{"Jobs", 1, std::nullopt, {"printing,queued"}}},
    };
    for (const auto& queues : bad) {
        std::string error;
        EXPECT_FALSE(WriteSpoolerFile(dir / "spooler.conf", queues, &error)) << queues[0].name;
        EXPECT_FALSE(error.empty());
    }
    // Every input is refused before the file is created, so the path must still be absent.
    EXPECT_FALSE(std::filesystem::exists(dir / "spooler.conf")) << "nothing written for bad input";
}

}  // namespace
}  // namespace prn::sim
