// Real libusb against scripted USB printers: listing, claiming, transfers
// with their limits, the vendor request, stalls, unplugging, and the share
// modes across two processes.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <climits>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "link/packets.h"
#include "platform/usb_vendor_request.h"
#include "sim/sim_printer.h"
#include "sim/status_codes.h"
#include "tests/support/bytes.h"
#include "tests/usb/libusb_world.h"

namespace prn::test {
namespace {

using namespace std::chrono_literals;

// The one command every exchange below sends. The scripted printer's engine answers it with
// kStatusReplySize bytes, so each test can compare a read's count with that size.
const Bytes kStatusCommand = BuildPacket(cmd::ReadStatusBlock, 0x5000);
// The whole reply is 4 + 4 + 32 = 40 bytes. The split-read test further down rebuilds it from a
// 10-byte read and a 30-byte read.
constexpr size_t kStatusReplySize = 40;  // 4 command bytes, 20 00 00 00, 32 data bytes

class LibusbTest : public ::testing::Test {
  protected:
    // An assertion failing in SetUp stops the test body from running, and the failure message
    // carries world_'s error text.
    void SetUp() override { ASSERT_TRUE(world_.Ok()) << world_.Error(); }

    // A failed open yields nullptr, which the tests check. With the default waitMs of 0 the open
    // does not wait for another holder to let go.
    std::unique_ptr<UsbDevice> Open(uint8_t port, UsbShare share = UsbShare::Shared,
                                    int waitMs = 0) {
        return world_.Devices().OpenWaiting(LibusbWorld::PathOf(port), share, waitMs);
    }

    // Sends the status command and reads the whole reply.
    static Bytes StatusExchange(UsbDevice& device) {
        if (device.Write(kStatusCommand.data(), kStatusCommand.size(), 2000) !=
            static_cast<int>(kStatusCommand.size()))
            return {};
        Bytes reply(512);
        const int n = device.Read(reply.data(), reply.size(), 2000);
        reply.resize(n < 0 ? 0 : static_cast<size_t>(n));
        return reply;
    }

    LibusbWorld world_;
};

// The expected numbers show the packing. Bus 2, ports 3 and 4, interface 1 gives 0x42340001: 0x40
// plus the bus in the top byte, then one nibble per port from bit 20 down, and the interface in
// the lowest nibble. Anything outside a field, or an empty port list, gives no number.
TEST(LibusbPortNumberTest, PlaceFieldsAndWhatDoesNotFit) {
    struct Case {
        uint8_t bus;
        std::vector<uint8_t> ports;
        uint8_t iface;
        std::optional<uint32_t> number;
    };
    const Case cases[] = {
        {1, {1}, 0, 0x41100000u},
        {2, {3, 4}, 1, 0x42340001u},
        {63, {15, 15, 15, 15, 15}, 15, 0x7FFFFFFFu},
        {64, {1}, 0, std::nullopt},                // bus beyond its field
        {1, {16}, 0, std::nullopt},                // port beyond its field
        {1, {1, 2, 3, 4, 5, 6}, 0, std::nullopt},  // deeper than five hubs
        {1, {1}, 16, std::nullopt},                // interface beyond its field
        {1, {}, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto n = LibusbPortNumber(c.bus, c.ports, c.iface);
        EXPECT_EQ(n, c.number) << int(c.bus) << " " << c.ports.size() << " " << int(c.iface);
        // Above every simulated and usblp number, and a positive int for "USB%03d".
        if (n) {
            EXPECT_GE(*n, kLibusbPortFlag);
            // The largest case, bus 63 with five ports of 15 and interface 15, lands exactly on
            // 0x7FFFFFFF, which equals INT_MAX.
            EXPECT_LE(*n, static_cast<uint32_t>(INT_MAX));
        }
    }
}

// The socket-based simulated printer also uses port 1. Its number stays 1, while the libusb
// printer on port 1 gets a different, larger number, so the two cannot collide.
TEST_F(LibusbTest, ListsPrintersAfterTheSimulatedOnesWithStablePortNumbersAndSerials) {
    sim::SimConfig simulated;
    simulated.usb_port = 1;
    simulated.usb_dir = world_.Dir().File("usb");
    simulated.module = false;
    sim::SimPrinter socketPrinter(simulated);
    ASSERT_TRUE(socketPrinter.Start());
    // The printers are added in reverse port order, so the expected list order shows ordering by
    // port rather than by the order of Add.
    world_.Add(2, "KX-B2");
    world_.Add(1, "KX-A1");

    std::vector<UsbInterface> list;
    ASSERT_TRUE(world_.Devices().List(list));
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].devicePath, socketPrinter.UsbDataPath());
    EXPECT_EQ(list[0].portNumber, 1u);
    EXPECT_EQ(list[1].devicePath, LibusbWorld::PathOf(1));
    EXPECT_EQ(list[1].portNumber, LibusbWorld::NumberOf(1));
    EXPECT_EQ(list[1].serialNumber, "KX-A1");
    EXPECT_EQ(list[2].devicePath, LibusbWorld::PathOf(2));
    EXPECT_EQ(list[2].portNumber, LibusbWorld::NumberOf(2));
    EXPECT_EQ(list[2].serialNumber, "KX-B2");
    EXPECT_NE(list[1].portNumber, list[2].portNumber);

    // A second listing must give the same number to each entry; the numbers come from the device's
    // place, not from the order of enumeration.
    std::vector<UsbInterface> again;
    ASSERT_TRUE(world_.Devices().List(again));
    ASSERT_EQ(again.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(again[i].portNumber, list[i].portNumber);
}

TEST_F(LibusbTest, APrinterWithoutSerialIsListedWithAnEmptyOne) {
    // An empty serial means the device has no serial string descriptor at all.
    world_.Add(1, "");
    std::vector<UsbInterface> list;
    ASSERT_TRUE(world_.Devices().List(list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].serialNumber, "");
}

// Only opening detaches usblp, and it does so once. Closing the device releases the claim and
// attaches usblp again, which the Detaches and Attaches counters confirm.
TEST_F(LibusbTest, ClaimsOnlyWhileOpenAndGivesTheInterfaceBackToUsblp) {
    auto& printer = world_.Add(1);
    std::vector<UsbInterface> list;
    ASSERT_TRUE(world_.Devices().List(list));
    EXPECT_TRUE(printer.UsblpBound()) << "listing leaves usblp alone";
    EXPECT_FALSE(printer.Claimed());

    auto device = Open(1);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(printer.Claimed());
    EXPECT_FALSE(printer.UsblpBound());
    EXPECT_EQ(printer.Detaches(), 1);

    device.reset();
    EXPECT_FALSE(printer.Claimed());
    EXPECT_TRUE(printer.UsblpBound());
    EXPECT_EQ(printer.Attaches(), 1);
}

TEST_F(LibusbTest, BulkTransfersCarryTheSimulatorsConversation) {
    auto& printer = world_.Add(1);
    auto device = Open(1);
    ASSERT_NE(device, nullptr);
    const Bytes reply = StatusExchange(*device);
    ASSERT_EQ(reply.size(), kStatusReplySize);
    // The reply begins by echoing the command's first 4 bytes.
    EXPECT_TRUE(std::equal(kStatusCommand.begin(), kStatusCommand.begin() + 4, reply.begin()));
    // The engine records exactly one USB packet, byte for byte the command, so no framing was
    // added on the way.
    const auto packets = printer.Engine().Packets();
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].transport, sim::Transport::Usb);
    EXPECT_EQ(packets[0].bytes, kStatusCommand);

    // A read shorter than the transfer keeps the rest for the next read.
    ASSERT_EQ(device->Write(kStatusCommand.data(), kStatusCommand.size(), 2000),
              static_cast<int>(kStatusCommand.size()));
    uint8_t head[10];
    // A 10-byte read leaves 30 of the 40 reply bytes, and the next read must return exactly those.
    ASSERT_EQ(device->Read(head, sizeof head, 2000), 10);
    Bytes rest(512);
    ASSERT_EQ(device->Read(rest.data(), rest.size(), 2000), 30);
    rest.resize(30);
    Bytes whole(head, head + 10);
    whole.insert(whole.end(), rest.begin(), rest.end());
    EXPECT_EQ(whole, reply);
}

TEST_F(LibusbTest, VendorRequestIsAnsweredWithTheDeviceStatusOrRefused) {
    auto& printer = world_.Add(1);
    // Setting a cover-open error makes the vendor reply depend on this status, not on a default.
    printer.Engine().SetStatus(sim::status::kMainReadyPrint, sim::status::kErrorCoverOpen,
                               sim::status::kWarningNone);
    auto device = Open(1);
    ASSERT_NE(device, nullptr);

    std::array<uint8_t, 64> out{};
    // The vendor reply is 40 bytes even with 64 offered and equals the engine's DeviceStatus. The
    // engine logs the request as its setup bytes, as built by UsbVendorSetup(0).
    ASSERT_EQ(device->VendorGetCommand(out.data(), out.size()), 40);
    const auto status = printer.Engine().DeviceStatus();
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 40), status);
    const auto packets = printer.Engine().Packets();
    ASSERT_FALSE(packets.empty());
    EXPECT_EQ(packets.back().transport, sim::Transport::UsbVendor);
    const auto setup = UsbVendorSetup(0);
    EXPECT_EQ(packets.back().bytes, Bytes(setup.begin(), setup.end()));

    EXPECT_EQ(device->VendorGetCommand(out.data(), 10), 10) << "the caller's capacity";

    // The Refuse fault with times = 1 fails exactly one vendor request (-1). The following request
    // succeeds again.
    sim::FaultRule refuse;
    refuse.kind = sim::FaultKind::Refuse;
    refuse.transport = sim::Transport::UsbVendor;
    refuse.times = 1;
    printer.Engine().AddFault(refuse);
    EXPECT_EQ(device->VendorGetCommand(out.data(), out.size()), -1);
    EXPECT_EQ(device->VendorGetCommand(out.data(), out.size()), 40) << "refusal was one-off";
}

TEST_F(LibusbTest, AReadTheDeviceNeverAnswersFailsAtItsLimitAndLosesNothing) {
    auto& printer = world_.Add(1);
    auto device = Open(1);
    ASSERT_NE(device, nullptr);
    // While the printer is silent the written command still reaches the engine, but no bulk IN
    // answer comes. The 150 ms read therefore fails, and the reply stays queued for the next read.
    printer.SetSilent(true);
    ASSERT_EQ(device->Write(kStatusCommand.data(), kStatusCommand.size(), 2000),
              static_cast<int>(kStatusCommand.size()));
    Bytes reply(512);
    EXPECT_EQ(device->Read(reply.data(), reply.size(), 150), -1);
    printer.SetSilent(false);
    EXPECT_EQ(device->Read(reply.data(), reply.size(), 2000), static_cast<int>(kStatusReplySize))
        << "the reply that came late is read next";

    // A read without a limit ends when another thread cancels it.
    printer.SetSilent(true);
    // A limit of -1 means the read has no time limit, so only CancelIo can end it.
    auto waiting = std::async(std::launch::async,
                              [&] { return device->Read(reply.data(), reply.size(), -1); });
    // Waiting until the transfer is pending on the device keeps CancelIo from arriving before the
    // read starts; otherwise the read could wait without end.
    ASSERT_TRUE(printer.WaitForPendingRead(2s));
    device->CancelIo();
    // The 5 s bound keeps a read that was never cancelled from hanging the test.
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), -1);
}

TEST_F(LibusbTest, BytesThatCameBeforeTheLimitAreTheReads) {
    auto& printer = world_.Add(1);
    auto device = Open(1);
    ASSERT_NE(device, nullptr);
    // While held, bulk IN takes the reply bytes but never sends a short packet. The 200 ms limit
    // ends the transfer, and the 40 bytes already received must still be returned.
    printer.SetHoldIn(true);
    ASSERT_EQ(device->Write(kStatusCommand.data(), kStatusCommand.size(), 2000),
              static_cast<int>(kStatusCommand.size()));
    Bytes reply(512);
    EXPECT_EQ(device->Read(reply.data(), reply.size(), 200), static_cast<int>(kStatusReplySize))
        << "a reply without a short packet ends at the limit, whole";
    printer.SetHoldIn(false);
    EXPECT_EQ(StatusExchange(*device).size(), kStatusReplySize);
}

TEST_F(LibusbTest, AStallFailsThatTransferAndTheNextOneWorks) {
    auto& printer = world_.Add(1);
    auto device = Open(1);
    ASSERT_NE(device, nullptr);
    // Bulk OUT is tested first and then bulk IN. Each pass must clear exactly one halt and leave a
    // normal exchange working afterwards.
    for (bool out : {true, false}) {
        SCOPED_TRACE(out ? "bulk OUT" : "bulk IN");
        printer.StallNext(out);
        const int halts = printer.HaltsCleared();
        const int written = device->Write(kStatusCommand.data(), kStatusCommand.size(), 2000);
        Bytes reply(512);
        if (out) {
            EXPECT_EQ(written, -1);
        } else {
            // A stall on IN does not affect the write. Only the first read fails, and the reply
            // the engine produced is read by the next one.
            ASSERT_EQ(written, static_cast<int>(kStatusCommand.size()));
            EXPECT_EQ(device->Read(reply.data(), reply.size(), 2000), -1);
            // The printer's reply to that command is still to be read.
            EXPECT_EQ(device->Read(reply.data(), reply.size(), 2000),
                      static_cast<int>(kStatusReplySize));
        }
        EXPECT_EQ(printer.HaltsCleared(), halts + 1);
        EXPECT_EQ(StatusExchange(*device).size(), kStatusReplySize);
    }
}

TEST_F(LibusbTest, UnpluggingDuringAReadFailsThatReadAndNothingElse) {
    auto& gone = world_.Add(1, "GONE");
    world_.Add(2, "STAYS");
    auto first = Open(1);
    auto second = Open(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // With the printer silent, the read on it is kept pending until the device is unplugged.
    gone.SetSilent(true);
    Bytes reply(512);
    // The 10 s limit is longer than the 5 s wait below, so the read can only be ready in time
    // because of the unplug.
    auto waiting = std::async(std::launch::async,
                              [&] { return first->Read(reply.data(), reply.size(), 10000); });
    ASSERT_TRUE(gone.WaitForPendingRead(2s));
    gone.Unplug();
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready) << "long before its limit";
    EXPECT_EQ(waiting.get(), -1);
    // After the unplug every request on that device fails, including writes and the vendor
    // request. The other printer's exchange must still succeed.
    EXPECT_EQ(first->Write(kStatusCommand.data(), kStatusCommand.size(), 500), -1);
    uint8_t status[40];
    EXPECT_EQ(first->VendorGetCommand(status, sizeof status), -1);
    first.reset();
    EXPECT_EQ(StatusExchange(*second).size(), kStatusReplySize);
}

// Runs the open tool; its first output line, "" when it printed none.
class OpenTool {
  public:
    // The arguments are joined with single spaces and no quoting. If popen fails, pipe_ stays
    // null, so Line returns "" and Finish returns -1.
    OpenTool(const std::string& path, const char* share, int waitMs, int holdMs) {
        const std::string command = std::string(USB_OPEN_TOOL) + " " + path + " " + share + " " +
                                    std::to_string(waitMs) + " " + std::to_string(holdMs);
        pipe_ = ::popen(command.c_str(), "r");
    }
    ~OpenTool() { Finish(); }
    // Blocks until the tool prints a line or closes its output. At most 63 characters are read,
    // and the trailing newline is removed.
    std::string Line() {
        char text[64] = {};
        if (pipe_ == nullptr || std::fgets(text, sizeof text, pipe_) == nullptr) return {};
        std::string s(text);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        return s;
    }
    // Waits for the tool to end; its exit status.
    int Finish() {
        if (pipe_ == nullptr) return status_;
        const int raw = ::pclose(pipe_);
        pipe_ = nullptr;
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        return status_;
    }

  private:
    FILE* pipe_ = nullptr;
    int status_ = -1;
};

// Three phases run in order. First another process holds the printer exclusively. Then an
// exclusive open is refused while this process holds a shared open. Finally a waiting shared
// opener gets in once this process closes.
TEST_F(LibusbTest, ExclusiveAndSharedOpensAcrossTwoProcesses) {
    world_.Add(1);
    const std::string path = LibusbWorld::PathOf(1);
    {
        // Another process holds the printer exclusively (an update).
        OpenTool updater(path, "exclusive", 0, 1500);
        // Line blocks until the tool reports, so the printer is already held when the opens below
        // are attempted.
        ASSERT_EQ(updater.Line(), "opened");
        // The 200 ms wait ends well inside the 1500 ms hold, so this open gives up.
        EXPECT_EQ(Open(1, UsbShare::Shared, 200), nullptr) << "gives up after its wait";
        EXPECT_EQ(Open(1, UsbShare::Exclusive), nullptr);
        // Finish waits out the 1500 ms hold, so the shared open that follows finds the printer
        // free.
        EXPECT_EQ(updater.Finish(), 0);
    }
    auto device = Open(1, UsbShare::Shared);
    ASSERT_NE(device, nullptr) << "free again once the updater is gone";
    {
        OpenTool updater(path, "exclusive", 0, 0);
        EXPECT_EQ(updater.Line(), "refused");
        EXPECT_EQ(updater.Finish(), 1);
    }
    {
        // A second shared opener waits for the first to close.
        OpenTool reader(path, "shared", 5000, 0);
        // The sleep lets the reader start and wait before the device is closed. The 300 ms pause
        // is well within its 5000 ms wait.
        std::this_thread::sleep_for(300ms);
        device.reset();
        EXPECT_EQ(reader.Line(), "opened");
        EXPECT_EQ(reader.Finish(), 0);
    }
}

}  // namespace
}  // namespace prn::test
