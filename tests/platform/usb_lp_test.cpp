// The usblp source, with a pty standing in for the kernel's lpN node.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>

#include "platform/settings.h"
#include "platform/unique_fd.h"
#include "platform/usb_linux.h"
#include "tests/support/temp_dir.h"

namespace prn {
namespace {

// A pty pair stands in for the node lp4 under devRoot. The test reads from master what the device
// writes to the slave, and writes to master what the device should read. simDir stays empty, so
// only the lp node is listed.
class UsbLp : public ::testing::Test {
  protected:
    void SetUp() override {
        int m = -1, s = -1;
        termios raw{};
        ::cfmakeraw(&raw);  // bytes pass unchanged, as through the printer driver
        ASSERT_EQ(::openpty(&m, &s, nullptr, &raw, nullptr), 0);
        master.Reset(m);
        slave.Reset(s);
        node = devRoot.File("lp4");
        // The node is a symlink to the pty slave's device name, so the listing must follow it to a
        // character device.
        ASSERT_EQ(::symlink(::ttyname(s), node.c_str()), 0);
    }

    // Collects up to want bytes, waiting up to 3 s for each chunk. It stops early on timeout, EOF
    // or error and returns whatever arrived, so a missing byte shows as a mismatch instead of a
    // hang.
    std::string ReadMaster(size_t want) {
        std::string got;
        char buf[256];
        while (got.size() < want) {
            pollfd p{master.Get(), POLLIN, 0};
            if (::poll(&p, 1, 3000) != 1) break;
            const ssize_t n = ::read(master.Get(), buf, sizeof buf);
            if (n <= 0) break;
            got.append(buf, static_cast<size_t>(n));
        }
        return got;
    }

    test::TempDir devRoot;
    test::TempDir simDir;
    UniqueFd master;
    UniqueFd slave;
    std::string node;
    // devices is built before SetUp creates lp4, so List has to look at the folders when it is
    // called.
    LinuxUsbPrinterDevices devices{simDir.Path(), devRoot.Path()};
};

TEST_F(UsbLp, NodeLpNHasPortNumberNPlusOne) {
    std::vector<UsbInterface> list;
    ASSERT_TRUE(devices.List(list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].devicePath, node);
    // The node lp4 gets Port Number 5 (N+1). The factory below finds the same node through the two
    // settings.
    EXPECT_EQ(list[0].portNumber, 5u);

    test::ScopedEnv root("PRNSETUP_USB_DEV_ROOT", devRoot.Path());
    test::ScopedEnv sims("PRNSETUP_USB_DIR", simDir.Path());
    ASSERT_TRUE(MakeDefaultUsbPrinterDevices()->List(list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].devicePath, node);
}

// sysfs as the kernel lays it out: the usbmisc class entry of lpN links to
// its interface, whose parent USB device holds the serial string.
TEST_F(UsbLp, SerialNumberComesFromTheUsbDeviceInSysfs) {
    test::TempDir sys;
    const std::string device = sys.File("devices/usb1/1-1");
    std::filesystem::create_directories(device + "/1-1:1.0");
    std::filesystem::create_directories(sys.File("class/usbmisc/lp4"));
    std::filesystem::create_symlink(device + "/1-1:1.0", sys.File("class/usbmisc/lp4/device"));
    // The fourth argument is the sysfs root. Without a serial file the serial is empty. Writing
    // the file before the next List makes it appear with the trailing newline dropped, so serials
    // are read at each listing.
    LinuxUsbPrinterDevices withSys{simDir.Path(), devRoot.Path(), {}, sys.Path()};

    std::vector<UsbInterface> list;
    ASSERT_TRUE(withSys.List(list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].serialNumber, "");  // a device without a serial string

    sys.Write("devices/usb1/1-1/serial", "A1B2C3\n");
    ASSERT_TRUE(withSys.List(list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].serialNumber, "A1B2C3");
}

TEST_F(UsbLp, WritesAndReadsPassThroughTheNode) {
    auto device = devices.Open(node, UsbShare::Shared);
    ASSERT_TRUE(device);
    // The packet holds 0x00 and 0xFF, which must reach the printer unchanged. The later Read
    // returns 5 from a 1024-byte buffer, which is just what was available.
    const uint8_t packet[] = {0x1B, 'R', 0x00, 0xFF, 0x10};
    EXPECT_EQ(device->Write(packet, sizeof packet, 1000), 5);
    EXPECT_EQ(ReadMaster(5), std::string(reinterpret_cast<const char*>(packet), 5));

    ASSERT_EQ(::write(master.Get(), "reply", 5), 5);
    uint8_t buf[1024] = {};
    EXPECT_EQ(device->Read(buf, sizeof buf, 1000), 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 5), "reply");
}

TEST_F(UsbLp, ReadTimesOutAndTheVendorRequestIsUnsupported) {
    auto device = devices.Open(node, UsbShare::Shared);
    ASSERT_TRUE(device);
    uint8_t buf[40];
    // With nothing to read, the lp node returns -1 once the 50 ms limit passes, and
    // VendorGetCommand returns -1 for an lp node.
    EXPECT_EQ(device->Read(buf, sizeof buf, 50), -1);
    EXPECT_EQ(device->VendorGetCommand(buf, sizeof buf), -1);
}

TEST_F(UsbLp, AnExclusiveOpenerHoldsTheNodeAlone) {
    // While an exclusive opener holds the node, a shared open fails. Once it is released, two
    // shared openers coexist, and an exclusive open is then refused.
    auto update = devices.Open(node, UsbShare::Exclusive);
    ASSERT_TRUE(update);
    EXPECT_FALSE(devices.Open(node, UsbShare::Shared));
    update.reset();
    auto a = devices.Open(node, UsbShare::Shared);
    auto b = devices.Open(node, UsbShare::Shared);
    EXPECT_TRUE(a && b);
    EXPECT_FALSE(devices.Open(node, UsbShare::Exclusive));
}

}  // namespace
}  // namespace prn
