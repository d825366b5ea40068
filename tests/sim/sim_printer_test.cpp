// Simulated printers over their real transports: TCP on their own loopback
// addresses, the USB device folder, the network module on UDP.

#include "sim/sim_printer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <thread>

#include "sim/module_protocol.h"
#include "sim/status_codes.h"
#include "sim_test_util.h"

namespace prn::sim {
namespace {

using namespace std::chrono_literals;
using test::Ascii;
using test::Bytes;
using test::Cat;
using test::H;

constexpr auto kWait = 5s;  // generous: only a broken printer takes this long

// Uses lstat, so a socket file or a symbolic link counts as present without being followed; any
// failure, not only a missing path, reads as absent.
bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Each test gets its own temporary folder through dir_, and the USB configurations put their
// socket and lock files under it, so tests never share those paths.
class SimPrinterTest : public ::testing::Test {
  protected:
    // Builds a TCP-only printer bound to one loopback address; the real TCP port is read back
    // later from TcpPort(), and restart_ms is kept short because several tests wait through a
    // restart.
    SimConfig Tcp(const std::string& address) {
        SimConfig c;
        c.tcp_address = address;
        c.tcp_port = 0;
        c.module_port = 0;
        c.restart_ms = 300;
        c.piece_gap_ms = 20;
        return c;
    }
    // Builds a USB-only printer whose files live under dir_/usb; the port number keeps two
    // printers apart, as the test refusing a second printer on port 4 shows.
    SimConfig Usb(int port) {
        SimConfig c;
        c.usb_port = port;
        c.usb_dir = dir_ / "usb";
        c.restart_ms = 300;
        c.piece_gap_ms = 20;
        return c;
    }
    // One conversation: connect, send, read `want` bytes.
    Bytes TcpExchange(const SimPrinter& p, const std::string& address, const Bytes& command,
                      std::size_t want, std::chrono::milliseconds timeout = kWait) {
        // Opens a fresh connection per call, closed again on return; a failed connect gives an
        // empty result and a timeout gives whatever arrived, so callers compare whole results
        // instead of assuming `want` bytes came.
        UniqueFd fd = test::ConnectTcp(address, p.TcpPort());
        if (!fd.Valid()) return {};
        test::SendBytes(fd.Get(), command);
        return test::ReadUntil(fd.Get(), want, timeout);
    }

    test::TempDir dir_;
};

TEST_F(SimPrinterTest, SeveralPrintersSideBySide) {
    // Two printers in one process on different loopback addresses, each with its own TCP port read
    // back from TcpPort().
    SimPrinter a(Tcp("127.0.0.2")), b(Tcp("127.0.0.3"));
    std::string error;
    ASSERT_TRUE(a.Start(&error)) << error;
    ASSERT_TRUE(b.Start(&error)) << error;
    b.SetModelId("OTHER");
    // `want` is 17 = 6 header bytes + 11 characters of the default model text; for b after
    // SetModelId the same query wants 6 + 5 = 11.
    EXPECT_EQ(TcpExchange(a, "127.0.0.2", H("1C 72 81 00 00 00 00 00"), 17),
              Cat(H("1C 72 81 00 0B 00"), Ascii("TALVIK Q730")));
    EXPECT_EQ(TcpExchange(b, "127.0.0.3", H("1C 72 81 00 00 00 00 00"), 11),
              Cat(H("1C 72 81 00 05 00"), Ascii("OTHER")));
    EXPECT_FALSE(test::ConnectTcp("127.0.0.4", a.TcpPort()).Valid()) << "only its own address";
}

TEST_F(SimPrinterTest, RecordsEveryPacketWithTransportAndConnection) {
    // One printer with both TCP and USB, so its record mixes transports.
    SimConfig c = Tcp("127.0.0.2");
    c.usb_port = 3;
    c.usb_dir = dir_ / "usb";
    SimPrinter p(c);
    ASSERT_TRUE(p.Start());
    // Taken before any traffic so every recorded time can be checked against it.
    const auto before = std::chrono::steady_clock::now();
    EXPECT_EQ(TcpExchange(p, "127.0.0.2", H("1D 52 82"), 11).size(), 11u);
    UniqueFd usb = test::ConnectUnix(p.UsbDataPath());
    ASSERT_TRUE(usb.Valid());
    test::SendBytes(usb.Get(), H("1D 52 85"));
    EXPECT_EQ(test::ReadMessage(usb.Get(), kWait), H("1D 52 85 06 00 01 00 00 00 01 00"));
    // Only the two commands appear, not the replies, and the TCP packet comes first because its
    // reply was read before the USB send.
    const std::vector<Packet> packets = p.Packets();
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].transport, Transport::Tcp);
    EXPECT_EQ(packets[0].bytes, H("1D 52 82"));
    EXPECT_EQ(packets[1].transport, Transport::Usb);
    EXPECT_EQ(packets[1].bytes, H("1D 52 85"));
    EXPECT_NE(packets[0].connection, packets[1].connection);
    EXPECT_GE(packets[0].time, before);
    EXPECT_LE(packets[0].time, packets[1].time);
}

TEST_F(SimPrinterTest, TcpBlockWriteInTwoSendsIsOneCommand) {
    SimPrinter p(Tcp("127.0.0.2"));
    ASSERT_TRUE(p.Start());
    // An 8-byte header plus 32 image bytes make a 40-byte packet, split 20 + 20 below so the
    // header and 12 image bytes arrive alone first.
    Bytes image(32, 0x5A);
    const Bytes packet = Cat(H("1C 77 4D 04 20 00 00 00"), image);
    UniqueFd fd = test::ConnectTcp("127.0.0.2", p.TcpPort());
    test::SendBytes(fd.Get(), Bytes(packet.begin(), packet.begin() + 20));
    ASSERT_TRUE(p.WaitForPackets(1, kWait));  // the first part read: two reads on its side
    test::SendBytes(fd.Get(), Bytes(packet.begin() + 20, packet.end()));
    // Only one 8-byte reply comes back for the two sends, after the whole image is in.
    EXPECT_EQ(test::ReadUntil(fd.Get(), 8, kWait), H("1C 77 4D 04 20 00 00 00"));
    // The stored block is looked up by the id 0x4D04 and must equal the 32 image bytes.
    const auto stored = p.Block(BlockSpace::Setting, 0x4D04);
    EXPECT_EQ(Bytes(stored->begin(), stored->end()), image);
}

TEST_F(SimPrinterTest, VersionRecordArrivesInSeveralUsbMessages) {
    SimPrinter p(Usb(1));
    ASSERT_TRUE(p.Start());
    UniqueFd fd = test::ConnectUnix(p.UsbDataPath());
    // Sent first and echoed back unchanged; the version query follows only after this echo is
    // read.
    test::SendBytes(fd.Get(), H("1D 1A 1B 1C 1D 4D 4F 44 45 00"));
    EXPECT_EQ(test::ReadMessage(fd.Get(), kWait), H("1D 1A 1B 1C 1D 4D 4F 44 45 00"));
    test::SendBytes(fd.Get(), H("1D 03 07 01"));
    Bytes all;
    int messages = 0;
    // Reads until the 6-byte header is in and then until 6 plus the big-endian length in bytes 4
    // and 5; with the expected header ending 00 28 that is 6 + 40 = 46 bytes, spread over 3
    // messages.
    while (all.size() < 6 || all.size() < 6u + (all[4] << 8 | all[5])) {
        const Bytes m = test::ReadMessage(fd.Get(), kWait);
        ASSERT_FALSE(m.empty());
        all = Cat(all, m);
        ++messages;
    }
    EXPECT_EQ(messages, 3);
    EXPECT_EQ(all, Cat(H("1D 03 07 01 00 28"), Ascii(p.VersionRecord())));
}

TEST_F(SimPrinterTest, UsbVendorRequest) {
    SimPrinter p(Usb(2));
    ASSERT_TRUE(p.Start());
    // The vendor channel is its own socket file, separate from the data path.
    UniqueFd fd = test::ConnectUnix(p.UsbVendorPath());
    test::SendBytes(fd.Get(), H("3C 00 22 00"));
    const Bytes reply = test::ReadMessage(fd.Get(), kWait);
    // 41 bytes: a leading 0, then a body whose first 8 bytes are checked.
    ASSERT_EQ(reply.size(), 41u);
    EXPECT_EQ(reply[0], 0);
    EXPECT_EQ(Bytes(reply.begin() + 1, reply.begin() + 9), H("4D 00 02 01 45 00 00 00"));
    // A request the vendor channel does not serve gets the single byte 01, the same answer the
    // Refuse row of VendorFaults expects.
    test::SendBytes(fd.Get(), H("3D 00 22 00"));
    EXPECT_EQ(test::ReadMessage(fd.Get(), kWait), H("01")) << "another request is refused";
}

TEST_F(SimPrinterTest, SecondPrinterOnTheSameUsbPortIsRefusedStaleSocketReplaced) {
    {
        SimPrinter first(Usb(4));
        ASSERT_TRUE(first.Start());
        SimPrinter second(Usb(4));
        std::string error;
        EXPECT_FALSE(second.Start(&error));
        EXPECT_NE(error.find("another printer"), std::string::npos) << error;
    }
    // A socket file left behind by a printer that died.
    UniqueFd stale(::socket(AF_UNIX, SOCK_SEQPACKET, 0));
    // bind creates the socket file and fails if the path already exists, so it succeeding also
    // shows the printers above left no file here.
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    const std::string path = dir_ / "usb/usb4.data";
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    ASSERT_EQ(::bind(stale.Get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // Closing the descriptor leaves the socket file behind with nobody listening.
    stale.Reset();
    SimPrinter third(Usb(4));
    std::string error;
    // Unlike the live printer above, a stale file must not make Start refuse.
    EXPECT_TRUE(third.Start(&error)) << error;
}

TEST_F(SimPrinterTest, BadConfigurationsGiveReasons) {
    // Each configuration must make Start fail with a non-empty reason: nothing to serve, an
    // address outside loopback, a seven-character service password, and USB port 0.
    const SimConfig configs[] = {
        SimConfig{},  // neither TCP nor USB
        [&] {
            auto c = Tcp("192.0.2.1");
            return c;
        }(),
        [&] {
            auto c = Tcp("127.0.0.2");
            c.service_password = "1234567";
            return c;
        }(),
        [&] {
            auto c = Usb(0);
            return c;
        }(),
    };
    for (const SimConfig& c : configs) {
        SimPrinter p(c);
        std::string error;
        EXPECT_FALSE(p.Start(&error));
        EXPECT_FALSE(error.empty());
    }
}

TEST_F(SimPrinterTest, RestartTakesEverythingAwayAndBringsItBack) {
    SimConfig c = Tcp("127.0.0.2");
    c.usb_port = 5;
    c.usb_dir = dir_ / "usb";
    // A longer restart leaves time for the offline checks below to run while the printer is away.
    c.restart_ms = 400;
    SimPrinter p(c);
    ASSERT_TRUE(p.Start());
    const uint16_t port = p.TcpPort();
    UniqueFd fd = test::ConnectUnix(p.UsbDataPath());
    // ModeSelect 1, ServiceCommand 0x130, ModeSelect 2 in one transfer.
    test::SendBytes(fd.Get(),
                    H("1D 1A 1B 1C 1D 4D 4F 44 45 01 1D 01 30 1D 1A 1B 1C 1D 4D 4F 44 45 02"));
    // WaitOnline(false) returns once the printer has gone away.
    ASSERT_TRUE(p.WaitOnline(false, kWait));
    // While away, both socket files and the TCP listener are gone, but the lock file stays in
    // place.
    EXPECT_FALSE(Exists(p.UsbDataPath()));
    EXPECT_FALSE(Exists(p.UsbVendorPath()));
    EXPECT_TRUE(Exists(p.UsbLockPath()));
    EXPECT_FALSE(test::ConnectTcp("127.0.0.2", port).Valid());
    bool closed = false;
    // Reading from the old USB connection must end in a close, not a timeout.
    test::ReadUntil(fd.Get(), 1, kWait, &closed);
    EXPECT_TRUE(closed) << "open connections end with the restart";
    ASSERT_TRUE(p.WaitOnline(true, kWait));
    EXPECT_EQ(p.Restarts(), 1);
    // After the restart the printer listens on the same TCP port it got at the first Start,
    // although tcp_port was 0.
    EXPECT_EQ(p.TcpPort(), port);
    EXPECT_EQ(TcpExchange(p, "127.0.0.2", H("1D 52 85"), 11).size(), 11u);
    EXPECT_TRUE(Exists(p.UsbDataPath()));
}

TEST_F(SimPrinterTest, AcceptedRestoreRepliesThenRestarts) {
    SimPrinter p(Tcp("127.0.0.2"));
    ASSERT_TRUE(p.Start());
    // Wanting 1 byte within 200ms and getting none shows this command has no reply; the next
    // command, on a new connection, is echoed before the printer goes away.
    EXPECT_EQ(TcpExchange(p, "127.0.0.2", H("1D 1A 1B 1C 1D 4D 4F 44 45 01"), 1, 200ms), Bytes{});
    EXPECT_EQ(TcpExchange(p, "127.0.0.2", H("1D 02 40"), 3), H("1D 02 40"));
    ASSERT_TRUE(p.WaitOnline(false, kWait));
    ASSERT_TRUE(p.WaitOnline(true, kWait));
    EXPECT_EQ(p.Mode(), 2);
}

class StayAwayTest : public SimPrinterTest {
  protected:
    // Starts a printer that stays away after a restart, restarts it and
    // waits until it has gone; null when a step failed.
    std::unique_ptr<SimPrinter> GoneAfterRestart(const std::string& address, int restartMs) {
        SimConfig c = Tcp(address);
        // stay_away is set before Start, so the restart below leaves the printer offline.
        c.stay_away = true;
        c.restart_ms = restartMs;
        auto p = std::make_unique<SimPrinter>(c);
        if (!p->Start()) return nullptr;
        // The restart is asked for directly; WaitOnline(false) then confirms the printer went away
        // before the test goes on.
        p->Restart();
        if (!p->WaitOnline(false, kWait)) return nullptr;
        return p;
    }
};

TEST_F(StayAwayTest, UntilCleared) {
    // restartMs 50 is short, so staying offline for the 500ms below comes from stay_away, not the
    // restart time.
    auto p = GoneAfterRestart("127.0.0.2", 50);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->WaitOnline(true, 500ms));
    p->SetStayAway(false);
    EXPECT_TRUE(p->WaitOnline(true, kWait));
}

TEST_F(StayAwayTest, StopWhileStayingAway) {
    // restartMs 0: Stop must still end a printer that is offline and holding back its return.
    auto p = GoneAfterRestart("127.0.0.3", 0);
    ASSERT_TRUE(p);
    p->Stop();
    EXPECT_FALSE(p->Online());
}

TEST_F(SimPrinterTest, StopEndsOpenConnectionsAndPendingDelays) {
    SimPrinter p(Tcp("127.0.0.3"));
    ASSERT_TRUE(p.Start());
    // idle is connected but sends nothing, so a Stop that waited on every connection would hang.
    UniqueFd idle = test::ConnectTcp("127.0.0.3", p.TcpPort());
    ASSERT_TRUE(idle.Valid());
    // Every command now gets a 60-second delay, and Stop runs while one command is held in it.
    FaultRule slow;
    slow.kind = FaultKind::Delay;
    slow.delay_ms = 60000;
    p.AddFault(slow);
    UniqueFd waiting = test::ConnectTcp("127.0.0.3", p.TcpPort());
    test::SendBytes(waiting.Get(), H("1D 52 82"));
    // Once recorded, the command is inside the delay.
    ASSERT_TRUE(p.WaitForPackets(1, kWait));
    p.Stop();  // must not wait for the delay or the idle client
    EXPECT_FALSE(p.Online());
}

TEST_F(SimPrinterTest, ConnectionFaultsOverTcp) {
    SimPrinter p(Tcp("127.0.0.2"));
    ASSERT_TRUE(p.Start());
    FaultRule drop;
    // per_connection with times 1: the next connection is closed before any command, later ones
    // are served.
    drop.kind = FaultKind::Drop;
    drop.per_connection = true;
    drop.times = 1;
    p.AddFault(drop);
    UniqueFd fd = test::ConnectTcp("127.0.0.2", p.TcpPort());
    bool closed = false;
    // No command was sent, so a close can only come from the printer hanging up.
    test::ReadUntil(fd.Get(), 1, kWait, &closed);
    EXPECT_TRUE(closed);
    FaultRule refuse;
    refuse.kind = FaultKind::Refuse;
    refuse.command = Cmd::ReadStatusBlock;
    refuse.code = 0x5000;
    refuse.times = 1;
    p.AddFault(refuse);
    // times = 1, so only the first matching query gets the one-byte refusal and the next one gets
    // the full 40 bytes.
    EXPECT_EQ(TcpExchange(p, "127.0.0.2", H("1C 41 50 00 00 00 00 00"), 1), H("45"));
    EXPECT_EQ(TcpExchange(p, "127.0.0.2", H("1C 41 50 00 00 00 00 00"), 40).size(), 40u);
}

TEST_F(SimPrinterTest, SkippedCommandsPassBeforeTheFaultLands) {
    SimPrinter p(Tcp("127.0.0.2"));
    ASSERT_TRUE(p.Start());
    FaultRule refuse;
    refuse.kind = FaultKind::Refuse;
    refuse.command = Cmd::ReadStatusBlock;
    // skip = 2 and times = 1: the first two matching commands pass, the third is refused, the
    // fourth passes again.
    refuse.skip = 2;
    refuse.times = 1;
    p.AddFault(refuse);
    const Bytes status = H("1C 41 50 00 00 00 00 00");
    // A command the rule does not match neither counts nor is refused.
    EXPECT_EQ(TcpExchange(p, "127.0.0.2", H("1C 72 50 00 00 00 00 00"), 40).size(), 40u);
    EXPECT_EQ(TcpExchange(p, "127.0.0.2", status, 40).size(), 40u);
    EXPECT_EQ(TcpExchange(p, "127.0.0.2", status, 40).size(), 40u);
    EXPECT_EQ(TcpExchange(p, "127.0.0.2", status, 1), H("45"));
    EXPECT_EQ(TcpExchange(p, "127.0.0.2", status, 40).size(), 40u);
}

TEST_F(SimPrinterTest, SerialTcpServesConnectionsInTheOrderOpened) {
    SimConfig c = Tcp("127.0.0.2");
    // The printer serves one TCP connection at a time, in the order they were opened.
    c.tcp_serial = true;
    SimPrinter p(c);
    ASSERT_TRUE(p.Start());
    UniqueFd first = test::ConnectTcp("127.0.0.2", p.TcpPort());
    ASSERT_TRUE(first.Valid());
    // The second connection waits while the first stays open.
    UniqueFd second = test::ConnectTcp("127.0.0.2", p.TcpPort());
    const Bytes status = H("1C 41 50 00 00 00 00 00");
    // A raw send so the test can assert that all 8 bytes left; the printer must still not record
    // them.
    ASSERT_EQ(::send(second.Get(), status.data(), status.size(), 0), 8);
    // Not even recorded within 200ms, so the second connection is not read at all while the first
    // is open.
    EXPECT_FALSE(p.WaitForPackets(1, 200ms));
    // Replacing first with an empty UniqueFd closes it, which lets the printer move on to the
    // second connection.
    first = UniqueFd();
    EXPECT_TRUE(p.WaitForPackets(1, kWait));
    bool closed = false;
    EXPECT_EQ(test::ReadUntil(second.Get(), 40, kWait, &closed).size(), 40u);
}

TEST_F(SimPrinterTest, SettingsSurviveARestartOfTheProgram) {
    SimConfig c = Tcp("127.0.0.2");
    // The state file carries settings from one printer object to the next with the same
    // configuration.
    c.state_file = dir_ / "state";
    {
        SimPrinter p(c);
        ASSERT_TRUE(p.Start());
        // New password "654321", then a block write.
        EXPECT_EQ(TcpExchange(p, "127.0.0.2", H("1D 57 0D 36 35 34 33 32 31 B6 01"), 1, 200ms),
                  Bytes{});
        EXPECT_EQ(
            TcpExchange(p, "127.0.0.2", Cat(H("1C 77 47 00 20 00 00 00"), Bytes(32, 0x11)), 8),
            H("1C 77 47 00 20 00 00 00"));
        EXPECT_EQ(p.ServicePassword(), "654321");
    }
    struct stat st {};
    // The file exists once p is gone, readable and writable by its owner only.
    ASSERT_EQ(::stat(c.state_file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the file holds the service password";
    SimPrinter again(c);
    ASSERT_TRUE(again.Start());
    EXPECT_EQ(again.ServicePassword(), "654321");
    // The new printer reads back the block written before: the header and the same 32 bytes of
    // 0x11.
    EXPECT_EQ(TcpExchange(again, "127.0.0.2", H("1C 72 47 00 00 00 00 00"), 40),
              Cat(H("1C 72 47 00 20 00 00 00"), Bytes(32, 0x11)));
}

TEST_F(SimPrinterTest, BrokenStateFileIsNamedWithItsLine) {
    SimConfig c = Tcp("127.0.0.2");
    c.state_file = dir_ / "state";
    {
        // A hand-written file whose second line is the one Start must reject.
        FILE* f = std::fopen(c.state_file.c_str(), "w");
        std::fputs("# comment\nblock 5000 00 11\n", f);
        std::fclose(f);
    }
    SimPrinter p(c);
    std::string error;
    EXPECT_FALSE(p.Start(&error));
    // The reason names the file and line in the form path:2:.
    EXPECT_NE(error.find(c.state_file + ":2:"), std::string::npos) << error;
}

TEST_F(SimPrinterTest, FirmwareNormalModeOverTcpKeepsTheImage) {
    SimPrinter p(Tcp("127.0.0.2"));
    ASSERT_TRUE(p.Start());
    // The pattern changes with both the low and high byte of the index, so a shifted or repeated
    // chunk would not compare equal.
    Bytes file(5000);
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i ^ (i >> 8));
    Bytes all =
        Cat(H("1C 77 46 00 98 13 00 00 46 57 55 50 00 00 00 00 00 00 00 00 00 00 00 00"), file);
    UniqueFd fd = test::ConnectTcp("127.0.0.2", p.TcpPort());
    // all is 24 + 5000 = 5024 bytes, so chunk is 50 and the loop makes 101 sends, the last one 24
    // bytes.
    const std::size_t chunk = all.size() / 100;
    for (std::size_t at = 0; at < all.size(); at += chunk)
        test::SendBytes(
            fd.Get(),
            Bytes(all.begin() + static_cast<std::ptrdiff_t>(at),
                  all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), at + chunk))));
    // One 8-byte reply after the last piece.
    EXPECT_EQ(test::ReadUntil(fd.Get(), 8, kWait), H("1C 77 46 00 98 13 00 00"));
    const FirmwareReceived fw = p.Firmware();
    // The stored image is the 5000 file bytes alone, without the 24 bytes in front of them.
    EXPECT_TRUE(fw.complete);
    EXPECT_EQ(fw.image, file);
}

TEST_F(SimPrinterTest, FirmwareRootModeOverUsb) {
    SimConfig c = Usb(6);
    // In update mode the raw bytes are taken as the firmware image, with no command in front.
    c.update_mode = true;
    SimPrinter p(c);
    ASSERT_TRUE(p.Start());
    Bytes file(2000);
    for (std::size_t i = 0; i < file.size(); ++i) file[i] = static_cast<uint8_t>(i * 13);
    {
        UniqueFd fd = test::ConnectUnix(p.UsbDataPath());
        // 2000 / 20 = 100 sends, each kept as one message by SEQPACKET, hence WaitForPackets(100).
        for (std::size_t at = 0; at < file.size(); at += 20)
            test::SendBytes(fd.Get(), Bytes(file.begin() + static_cast<std::ptrdiff_t>(at),
                                            file.begin() + static_cast<std::ptrdiff_t>(at + 20)));
        ASSERT_TRUE(p.WaitForPackets(100, kWait));
        EXPECT_TRUE(test::ReadMessage(fd.Get(), 100ms).empty()) << "update mode answers nothing";
    }
    // complete can lag the last packet, so it is polled up to 100 times at 20ms, about 2 seconds.
    for (int i = 0; i < 100 && !p.Firmware().complete; ++i) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(p.Firmware().complete);
    EXPECT_EQ(p.Firmware().image, file);
}

// The module: discovery by broadcast on loopback, status queries.
class ModuleTest : public SimPrinterTest {
  protected:
    // TCP setup plus this fixture's UDP port, so every printer in one test listens on the same
    // module port.
    SimConfig Module(const std::string& address) {
        SimConfig c = Tcp(address);
        c.module_port = port_;
        return c;
    }
    // Three fixed bytes, the 6-byte identity, the login and password fields, then a last byte
    // holding ModuleChecksum of the message with that byte still 0.
    Bytes Query(const std::array<uint8_t, 6>& identity, const std::string& login = "kovex",
                const std::string& password = "kovex") {
        Bytes q = {0xFF, 0x13, 0x06};
        q.insert(q.end(), identity.begin(), identity.end());
        const auto l = ModuleField(login), w = ModuleField(password);
        q.insert(q.end(), l.begin(), l.end());
        q.insert(q.end(), w.begin(), w.end());
        q.push_back(0);
        q.back() = ModuleChecksum(q);
        return q;
    }

    // Chosen once per test object; the printers and the client of a test all use it.
    const uint16_t port_ = test::FreeUdpPort();
};

TEST_F(ModuleTest, EveryPrinterAnswersADiscoveryWithItsOwnAddress) {
    SimPrinter a(Module("127.0.0.2")), b(Module("127.0.0.3"));
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    UniqueFd client = test::UdpClient();
    // One broadcast on loopback reaches both printers, since both listen on port_.
    test::SendTo(client.Get(), H("FF 01 01 02"), "127.255.255.255", port_);
    std::vector<Bytes> records = test::Datagrams(client.Get(), 500ms);
    ASSERT_EQ(records.size(), 2u);
    // Sorting by byte 5 keeps the check free of which printer answered first; that byte is 02 or
    // 03 in the expected slices.
    std::sort(records.begin(), records.end(),
              [](const Bytes& x, const Bytes& y) { return x[5] < y[5]; });
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_EQ(records[i].size(), 36u);
        EXPECT_EQ(Bytes(records[i].begin() + 5, records[i].begin() + 15),
                  i == 0 ? H("02 00 00 7F 00 1B 4A 00 00 02") : H("03 00 00 7F 00 1B 4A 00 00 03"));
    }
}

TEST_F(ModuleTest, StatusQueryAnsweredByItsIdentityOrZeroOnly) {
    SimPrinter a(Module("127.0.0.2")), b(Module("127.0.0.3"));
    ASSERT_TRUE(a.Start());
    ASSERT_TRUE(b.Start());
    // Only a's status is set, and the query below names a's identity.
    a.SetStatus(status::kMainPrinting, status::kErrorNone, status::kWarningRibbonNearEnd);
    UniqueFd client = test::UdpClient();
    test::SendTo(client.Get(), Query(a.ModuleIdentity()), "127.255.255.255", port_);
    std::vector<Bytes> replies = test::Datagrams(client.Get(), 500ms);
    // b shares port_ but gives no answer to a query for a's identity, so there is one reply.
    ASSERT_EQ(replies.size(), 1u);
    ASSERT_EQ(replies[0].size(), 44u);
    EXPECT_EQ(Bytes(replies[0].begin(), replies[0].begin() + 15),
              H("FF 13 86 4D 00 03 01 45 00 00 00 57 00 00 01"));
    // Query({}) is answered by both printers.
    test::SendTo(client.Get(), Query({}), "127.255.255.255", port_);
    EXPECT_EQ(test::Datagrams(client.Get(), 500ms).size(), 2u);
    // Right identity, wrong password: no reply at all, not an error reply.
    test::SendTo(client.Get(), Query(a.ModuleIdentity(), "kovex", "wrong"), "127.255.255.255",
                 port_);
    EXPECT_TRUE(test::Datagrams(client.Get(), 300ms).empty()) << "a wrong login gets no answer";
}

TEST_F(ModuleTest, SilentModuleAndRestartingPrinterAnswerNothing) {
    SimConfig c = Module("127.0.0.2");
    c.restart_ms = 400;
    SimPrinter p(c);
    ASSERT_TRUE(p.Start());
    UniqueFd client = test::UdpClient();
    // While silent, the broadcast is taken in and recorded but gets no answer.
    p.SetModuleSilent(true);
    test::SendTo(client.Get(), H("FF 01 01 02"), "127.0.0.1", port_);
    EXPECT_TRUE(test::Datagrams(client.Get(), 300ms).empty());
    EXPECT_EQ(p.Packets().size(), 1u) << "received and recorded, not answered";
    p.SetModuleSilent(false);
    // With restart_ms 400 there is time to query while the printer is away.
    p.Restart();
    ASSERT_TRUE(p.WaitOnline(false, kWait));
    test::SendTo(client.Get(), H("FF 01 01 02"), "127.0.0.1", port_);
    // A query sent while away gets no answer within 100ms.
    EXPECT_TRUE(test::Datagrams(client.Get(), 100ms).empty());
    ASSERT_TRUE(p.WaitOnline(true, kWait));
    test::SendTo(client.Get(), H("FF 01 01 02"), "127.0.0.1", port_);
    EXPECT_EQ(test::Datagrams(client.Get(), 300ms).size(), 1u);
}

}  // namespace
}  // namespace prn::sim

namespace prn::sim {
namespace {

TEST_F(SimPrinterTest, StartsAgainAfterStop) {
    SimConfig c = Usb(8);
    // record_limit 2 with three commands sent below, so the oldest falls out of the record.
    c.record_limit = 2;
    SimPrinter p(c);
    ASSERT_TRUE(p.Start());
    // Stop removes the socket and the lock file, so the second Start must create both again.
    p.Stop();
    EXPECT_FALSE(Exists(p.UsbDataPath()));
    EXPECT_FALSE(Exists(p.UsbLockPath()));
    ASSERT_TRUE(p.Start());
    EXPECT_TRUE(Exists(p.UsbLockPath()));
    UniqueFd fd = test::ConnectUnix(p.UsbDataPath());
    ASSERT_TRUE(fd.Valid());
    for (const char* item : {"1D 52 01", "1D 52 83", "1D 52 85"}) {
        test::SendBytes(fd.Get(), H(item));
        // Each reply is read before the next send, keeping the record in send order.
        EXPECT_FALSE(test::ReadMessage(fd.Get(), kWait).empty());
    }
    const std::vector<Packet> kept = p.Packets();
    ASSERT_EQ(kept.size(), 2u) << "the record keeps the newest packets";
    EXPECT_EQ(kept[0].bytes, H("1D 52 83"));
    EXPECT_EQ(kept[1].bytes, H("1D 52 85"));
}

}  // namespace
}  // namespace prn::sim

namespace prn::sim {
namespace {

// One row of the table: the fault kind of the vendor-channel rule and what the first request then
// sees within 300ms.
struct VendorFaultCase {
    const char* name;
    FaultKind kind;
    bool per_connection;
    Bytes reply;  // empty: none within the wait
    bool closed;
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const VendorFaultCase& c, std::ostream* os) {
    *os << c.name;
}

class VendorFaults : public SimPrinterTest,
                     public ::testing::WithParamInterface<VendorFaultCase> {};

TEST_P(VendorFaults, ApplyToTheVendorChannel) {
    SimPrinter p(Usb(9));
    ASSERT_TRUE(p.Start());
    // A rule that names no transport is for the command channels only.
    FaultRule commands;
    // This Refuse rule names no transport; if it reached the vendor channel, the last request
    // below would be refused.
    commands.kind = FaultKind::Refuse;
    p.AddFault(commands);
    FaultRule rule;
    rule.kind = GetParam().kind;
    rule.per_connection = GetParam().per_connection;
    rule.transport = Transport::UsbVendor;
    rule.times = 1;
    // keep_bytes 5 matters for ShortReply: the first 5 bytes of the normal 41-byte reply, 00 4D 00
    // 02 01, are what its row expects.
    rule.keep_bytes = 5;
    p.AddFault(rule);
    {
        UniqueFd fd = test::ConnectUnix(p.UsbVendorPath());
        test::SendBytes(fd.Get(), H("3C 00 22 00"));
        bool closed = false;
        // An empty reply can mean a silent or a dropped request; closed tells the two apart.
        const Bytes reply = test::ReadUntil(fd.Get(), 41, 300ms, &closed);
        EXPECT_EQ(reply, GetParam().reply);
        EXPECT_EQ(closed, GetParam().closed);
    }
    // A new connection after the first is closed; with times = 1 the rule is spent, so the full
    // reply returns.
    UniqueFd fd = test::ConnectUnix(p.UsbVendorPath());
    test::SendBytes(fd.Get(), H("3C 00 22 00"));
    EXPECT_EQ(test::ReadMessage(fd.Get(), kWait).size(), 41u) << "the fault applied once";
}

// Test names come from each row's name field, such as ApplyToTheVendorChannel/Refuse.
INSTANTIATE_TEST_SUITE_P(
    Table, VendorFaults,
    ::testing::Values(VendorFaultCase{"Refuse", FaultKind::Refuse, false, H("01"), false},
                      VendorFaultCase{"Silence", FaultKind::Silence, false, {}, false},
                      VendorFaultCase{"Short", FaultKind::ShortReply, false, H("00 4D 00 02 01"),
                                      false},
                      VendorFaultCase{"DropRequest", FaultKind::Drop, false, {}, true},
                      VendorFaultCase{"DropConnection", FaultKind::Drop, true, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace prn::sim

namespace prn::sim {
namespace {

// A dropped connection ends like a printer hanging up: the client reads the
// end of the stream (0), not a reset, even with its command still unread.
TEST_F(SimPrinterTest, DroppedConnectionEndsWithoutReset) {
    SimPrinter p(Tcp("127.0.0.4"));
    ASSERT_TRUE(p.Start());
    // Each pass adds a fresh times = 1 rule, first per connection, then per command.
    for (bool per_connection : {true, false}) {
        FaultRule drop;
        drop.kind = FaultKind::Drop;
        drop.per_connection = per_connection;
        drop.times = 1;
        p.AddFault(drop);
        UniqueFd fd = test::ConnectTcp("127.0.0.4", p.TcpPort());
        // Two commands in one send; unread input in a TCP socket when it closes would turn the
        // close into a reset.
        test::SendBytes(fd.Get(), H("1D 52 82 1D 52 85"));
        pollfd pf{fd.Get(), POLLIN, 0};
        // Up to 5 seconds for the close to arrive.
        ASSERT_EQ(::poll(&pf, 1, 5000), 1);
        uint8_t byte = 0;
        // recv gives 0 only for an orderly end; a reset would give -1 instead.
        EXPECT_EQ(::recv(fd.Get(), &byte, 1, 0), 0) << (per_connection ? "connection" : "command");
    }
}

}  // namespace
}  // namespace prn::sim

namespace prn::sim {
namespace {

// A client that sends and never reads fills its socket; stopping the
// printer must not wait for it.
TEST_F(SimPrinterTest, StopsWhileAClientReadsNothing) {
    SimConfig c = Usb(10);
    SimPrinter p(c);
    ASSERT_TRUE(p.Start());
    UniqueFd fd = test::ConnectUnix(p.UsbDataPath());
    // A read command whose replies the client never reads, so they pile up in the socket.
    const Bytes read = H("1C 72 50 00 00 00 00 00");
    // Send until the printer stops taking commands: its replies fill the
    // socket and it waits for room.
    for (int i = 0; i < 100000; ++i) {
        pollfd pf{fd.Get(), POLLOUT, 0};
        // The loop ends when the socket stays unwritable for 300ms or a non-blocking send fails;
        // 100000 only bounds it.
        if (::poll(&pf, 1, 300) != 1) break;
        if (::send(fd.Get(), read.data(), read.size(), MSG_DONTWAIT | MSG_NOSIGNAL) < 0) break;
    }
    // At least 100 commands were taken before the printer stalled on the full socket.
    ASSERT_TRUE(p.WaitForPackets(100, kWait));
    // Stop must return although the printer is waiting to write a reply.
    p.Stop();
    EXPECT_FALSE(p.Online());
}

}  // namespace
}  // namespace prn::sim
