/*
 * Tests LinuxUsbPrinterDevices against FakeUsbPrinter, which serves a simulated printer as a
 * socket named usbN.data in a folder, with separate listeners for data and vendor requests and an
 * optional lock. The fixture starts one simulated printer on port 3 and lists dir plus an lp-node
 * root. Most tests open a device and take the printer's end of the data connection as peer. They
 * then drive writes, reads, timeouts, disconnection, cancellation, sharing and vendor requests
 * through both ends. The suite also covers which folder entries count as printers, their order and
 * their serial numbers.
 */
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include "fake_usb_printer.h"
#include "platform/usb_linux.h"
#include "tests/support/temp_dir.h"

namespace prn {
namespace {

using test::AcceptWithin;
using test::FakeUsbPrinter;
using test::ReceiveWithin;

// dir holds the simulated printers and devRoot the lp nodes. printer on port 3 is present in every
// test, which is why the listings below include port 3.
class UsbSim : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir.Path().empty());
        ASSERT_TRUE(printer.Ok());
    }

    // Opens the printer and takes the printer's end of the connection.
    std::unique_ptr<UsbDevice> OpenConnected(UsbShare share = UsbShare::Shared) {
        // peer stays empty when Open fails; otherwise the printer side waits up to 5 s for the
        // device's connection.
        auto device = devices.Open(printer.DataPath(), share);
        if (device) peer = AcceptWithin(printer.DataListener(), 5000);
        return device;
    }

    // Sends one whole message to the device from the printer's end and asserts that all of it went
    // out.
    void Send(const std::vector<uint8_t>& message) {
        ASSERT_EQ(::send(peer.Get(), message.data(), message.size(), 0),
                  static_cast<ssize_t>(message.size()));
    }

    test::TempDir dir;
    test::TempDir devRoot;
    FakeUsbPrinter printer{dir.Path(), 3};
    LinuxUsbPrinterDevices devices{dir.Path(), devRoot.Path()};
    UniqueFd peer;
};

// Each byte depends on its position, so lost, repeated or reordered bytes change the comparison.
std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 31 + 7);
    return v;
}

// Simulated printers sort by number, so 2, 3, 10 rather than by text, and lp nodes follow, lp0 as
// port 1. usb04.data (zero-padded), the regular file usb5.data and the regular file lp1 are all
// left out.
TEST_F(UsbSim, ListsSimulatedPrintersFirstThenUsblpNodesByPortNumber) {
    FakeUsbPrinter ten(dir.Path(), 10);
    FakeUsbPrinter two(dir.Path(), 2);
    test::TempDir other;
    FakeUsbPrinter padded(other.Path(), 0);
    ::rename(padded.DataPath().c_str(), dir.File("usb04.data").c_str());  // not a plain number
    dir.Write("usb5.data", "");                                           // not a socket
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    UniqueFd m(master), s(slave);
    ASSERT_EQ(::symlink(::ttyname(slave), devRoot.File("lp0").c_str()), 0);
    devRoot.Write("lp1", "");  // not a character device

    std::vector<UsbInterface> list;
    ASSERT_TRUE(devices.List(list));
    ASSERT_EQ(list.size(), 4u);
    const std::pair<std::string, uint32_t> want[] = {{dir.File("usb2.data"), 2},
                                                     {dir.File("usb3.data"), 3},
                                                     {dir.File("usb10.data"), 10},
                                                     {devRoot.File("lp0"), 1}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(list[i].devicePath, want[i].first);
        EXPECT_EQ(list[i].portNumber, want[i].second);
    }
}

TEST_F(UsbSim, NumbersOfTheLibusbRangeAreLeftOut) {
    // Port Numbers from bit 30 up belong to libusb's printers.
    FakeUsbPrinter highest(dir.Path(), kLibusbPortFlag - 1);
    // kLibusbPortFlag - 1 is the last number kept. kLibusbPortFlag itself is dropped, whether it
    // comes from a simulated printer or from an lp node whose N+1 reaches it. That leaves only
    // port 3 and highest.
    FakeUsbPrinter libusbs(dir.Path(), kLibusbPortFlag);
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    UniqueFd m(master), s(slave);
    const std::string node = "lp" + std::to_string(kLibusbPortFlag - 1);  // Port Number N+1
    ASSERT_EQ(::symlink(::ttyname(slave), devRoot.File(node).c_str()), 0);

    std::vector<UsbInterface> list;
    ASSERT_TRUE(devices.List(list));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].portNumber, 3u);
    EXPECT_EQ(list[1].portNumber, kLibusbPortFlag - 1);
    EXPECT_EQ(list[1].devicePath, highest.DataPath());
}

TEST_F(UsbSim, SerialNumbersComeFromTheSerialFilesOnly) {
    FakeUsbPrinter two(dir.Path(), 2);
    FakeUsbPrinter four(dir.Path(), 4);
    // Only usb2 has a usable serial with its newline dropped. Port 3 has no file and port 4's file
    // is too long, so both get "", and usb7.serial adds no entry because no printer matches it.
    dir.Write("usb2.serial", "KVX-0002\n");
    dir.Write("usb4.serial", std::string(127, 'x'));  // longer than USB allows
    dir.Write("usb7.serial", "NO-DEVICE");            // a file without a printer

    std::vector<UsbInterface> list;
    ASSERT_TRUE(devices.List(list));
    ASSERT_EQ(list.size(), 3u);
    const std::pair<uint32_t, std::string> want[] = {{2, "KVX-0002"}, {3, ""}, {4, ""}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(list[i].portNumber, want[i].first);
        EXPECT_EQ(list[i].serialNumber, want[i].second);
    }
}

TEST_F(UsbSim, MissingFoldersGiveAnEmptyList) {
    // Missing folders are not an error: List returns true and clears the stale entry.
    LinuxUsbPrinterDevices none(dir.File("absent"), devRoot.File("absent"));
    std::vector<UsbInterface> list{{"x", 1, {}}};
    EXPECT_TRUE(none.List(list));
    EXPECT_TRUE(list.empty());
}

TEST_F(UsbSim, ALargeWriteIsSplitIntoSocketMessages) {
    auto device = OpenConnected();
    ASSERT_TRUE(device && peer);
    // 2 * kUsbMaxMessage + 1808 bytes go out as two full messages and one of 1808, received in
    // order. A zero-length write returns 0.
    const auto data = Pattern(2 * kUsbMaxMessage + 1808);
    EXPECT_EQ(device->Write(data.data(), data.size(), 3000), static_cast<int>(data.size()));
    std::vector<uint8_t> got;
    std::vector<size_t> sizes;
    std::vector<uint8_t> message;
    while (got.size() < data.size() && ReceiveWithin(peer.Get(), message, 3000)) {
        sizes.push_back(message.size());
        got.insert(got.end(), message.begin(), message.end());
    }
    EXPECT_EQ(sizes, (std::vector<size_t>{kUsbMaxMessage, kUsbMaxMessage, 1808}));
    EXPECT_EQ(got, data);
    EXPECT_EQ(device->Write(data.data(), 0, 100), 0);
}

TEST_F(UsbSim, AReadKeepsTheRestOfALongTransferForTheNextRead) {
    auto device = OpenConnected();
    ASSERT_TRUE(device && peer);
    const auto longReply = Pattern(3000);
    Send(longReply);
    Send({1, 2, 3, 4, 5});
    Send({});
    uint8_t buf[1024];
    std::vector<uint8_t> got;
    // 3000 bytes read through a 1024-byte buffer give 1024, 1024 and 3000 - 2048 = 952. The rest
    // of a message is kept for the next read but never joined with the next message: the 5-byte
    // message then comes whole, and the empty message reads as 0.
    for (int want : {1024, 1024, 952}) {
        ASSERT_EQ(device->Read(buf, sizeof buf, 1000), want);
        got.insert(got.end(), buf, buf + want);
    }
    EXPECT_EQ(got, longReply);
    EXPECT_EQ(device->Read(buf, sizeof buf, 1000), 5);
    EXPECT_EQ(buf[4], 5);
    EXPECT_EQ(device->Read(buf, sizeof buf, 1000), 0);  // an empty transfer
}

TEST_F(UsbSim, StepsFailWhenTheirTimeLimitPasses) {
    auto device = OpenConnected();
    ASSERT_TRUE(device && peer);
    uint8_t buf[16];
    // No data within 50 ms gives -1.
    EXPECT_EQ(device->Read(buf, sizeof buf, 50), -1);
    // The printer reads nothing: the socket fills and the write runs out of time.
    const auto big = Pattern(8 << 20);
    // 8 MiB with a 100 ms limit cannot fit while peer reads nothing.
    EXPECT_EQ(device->Write(big.data(), big.size(), 100), -1);
}

TEST_F(UsbSim, StepsFailWhenThePrinterGoesAway) {
    auto device = OpenConnected();
    ASSERT_TRUE(device && peer);
    // Closing the printer's end makes both Read and Write return -1 rather than block.
    peer.Reset();
    uint8_t buf[16] = {};
    EXPECT_EQ(device->Read(buf, sizeof buf, 1000), -1);
    EXPECT_EQ(device->Write(buf, sizeof buf, 1000), -1);
}

TEST_F(UsbSim, CancelIoEndsAWaitingStepButNotALaterOne) {
    auto device = OpenConnected();
    ASSERT_TRUE(device && peer);
    int result = 0;
    // The reader blocks in Read with a limit of -1 and returns only through CancelIo. The 50 ms
    // sleep gives it time to start waiting before the cancel.
    std::thread reader([&] {
        uint8_t buf[16];
        result = device->Read(buf, sizeof buf, -1);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    device->CancelIo();
    reader.join();
    EXPECT_EQ(result, -1);

    device->CancelIo();  // nothing waiting: no effect on the next step
    Send({9, 8});
    uint8_t buf[16];
    EXPECT_EQ(device->Read(buf, sizeof buf, 1000), 2);
}

struct ShareCase {
    UsbShare first;
    UsbShare second;
    bool secondOpens;
};

TEST_F(UsbSim, AnUpdateHoldsTheDeviceAlone) {
    const ShareCase cases[] = {
        {UsbShare::Shared, UsbShare::Shared, true},
        {UsbShare::Shared, UsbShare::Exclusive, false},
        {UsbShare::Exclusive, UsbShare::Shared, false},
        {UsbShare::Exclusive, UsbShare::Exclusive, false},
    };
    for (const auto& c : cases) {
        // The trace shows the pair as two digits, first mode then second.
        SCOPED_TRACE(static_cast<int>(c.first) * 10 + static_cast<int>(c.second));
        auto first = devices.Open(printer.DataPath(), c.first);
        ASSERT_TRUE(first);
        EXPECT_EQ(devices.Open(printer.DataPath(), c.second) != nullptr, c.secondOpens);
        first.reset();
        // Once the first opener is released, the second mode always opens.
        EXPECT_TRUE(devices.Open(printer.DataPath(), c.second));
    }
}

TEST_F(UsbSim, OpenFailsForWhatIsNotARegisteredPrinter) {
    // Open refuses a path that does not exist, a regular file that is not a socket, and a printer
    // served without its lock.
    EXPECT_FALSE(devices.Open(dir.File("usb9.data"), UsbShare::Shared));
    EXPECT_FALSE(devices.Open(dir.Write("usb8.data", ""), UsbShare::Shared));
    FakeUsbPrinter noLock(dir.Path(), 7, /*withLock=*/false);
    EXPECT_FALSE(devices.Open(noLock.DataPath(), UsbShare::Shared));
}

// Answers one vendor request with reply (or closes without one when empty);
// hands back the request it received.
std::thread VendorAnswer(int listener, std::vector<uint8_t> reply, std::vector<uint8_t>& request) {
    // reply is moved into the thread and request is captured by reference, so the caller must join
    // before reading request or letting it go. MSG_NOSIGNAL keeps a connection the device already
    // closed from raising SIGPIPE.
    return std::thread([listener, reply = std::move(reply), &request] {
        UniqueFd conn = AcceptWithin(listener, 5000);
        if (!conn || !ReceiveWithin(conn.Get(), request, 5000)) return;
        if (!reply.empty()) ::send(conn.Get(), reply.data(), reply.size(), MSG_NOSIGNAL);
    });
}

TEST_F(UsbSim, VendorRequestReturnsThePrintersStatusBytes) {
    auto device = devices.Open(printer.DataPath(), UsbShare::Shared);
    ASSERT_TRUE(device);
    struct Case {
        std::vector<uint8_t> reply;
        size_t cap;
        int want;
    } const cases[] = {
        {{0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, 40, 6},
        {{0, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, 4, 4},
        {[] {
             auto r = Pattern(51);
             r[0] = 0;
             return r;
         }(),
         64, 40},
        {{0}, 40, 0},
        {{1, 0x11, 0x22}, 40, -1},  // refused
        {{}, 40, -1},               // no answer
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.size());
        std::vector<uint8_t> request;
        std::thread answer = VendorAnswer(printer.VendorListener(), c.reply, request);
        uint8_t out[64] = {};
        EXPECT_EQ(device->VendorGetCommand(out, c.cap), c.want);
        answer.join();
        // Every call sends the same four-byte request whatever the cap.
        EXPECT_EQ(request, (std::vector<uint8_t>{0x3C, 0x00, 0x22, 0x00}));
        for (int i = 0; i < c.want; ++i) EXPECT_EQ(out[i], c.reply[i + 1]);
        // out starts zeroed, so a zero at index want shows nothing was copied past the returned
        // count; for -1 the first byte is checked.
        EXPECT_EQ(out[std::max(c.want, 0)], 0);  // nothing beyond what was returned
    }
}

}  // namespace
}  // namespace prn
