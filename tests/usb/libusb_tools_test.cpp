// The tools over libusb: PrnSetup's first read and FwLoader's Root-mode
// update reach a scripted USB printer through the queue's USB port.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fwloader/update_thread.h"
#include "platform/cups_ports.h"
#include "tests/fwloader/recording_window.h"
#include "tests/operations/operations_world.h"
#include "tests/usb/libusb_world.h"

namespace prn::test {
namespace {

// Fixture that lays a LibusbWorld over the operations world, so the read thread's USB work goes
// through the umockdev testbed's libusb device list.
class LibusbReadTest : public OperationsWorld {
  protected:
    void SetUp() override {
        OperationsWorld::SetUp();
        // Ok is false when the testbed could not be built, and asserting here stops every test
        // before it adds printers to a bed that is not there.
        ASSERT_TRUE(world_.Ok()) << world_.Error();
        // The spooler file of this world, not of the operations world.
        loopback_.Env().Set("PRNSETUP_SPOOLER", world_.Dir().File("spooler.conf"));
        // The read thread reaches printers through services_.usb, so pointing it at world_'s
        // devices makes the scripted libusb printers answer every USB open.
        services_.usb = &world_.Devices();
    }
    LibusbWorld world_;
};

TEST_F(LibusbReadTest, PrnSetupsFirstReadOverLibusb) {
    // The printer sits on root-hub port 1, and WriteQueue(kQueue, 1) writes the USB port number
    // derived from that same root-hub port, so the queue leads to this printer.
    auto& printer = world_.Add(1, "KX-READ");
    world_.WriteQueue(kQueue, 1);
    auto& state = MakeState(false);
    ReadThread(state, Window());

    EXPECT_TRUE(Window().Messages().empty());
    EXPECT_TRUE(state.ValuesValid());
    EXPECT_TRUE(state.FirstReadDone.load());
    size_t commands = 0;
    // Each packet adds the bool as 0 or 1, so only packets that arrived over USB are counted.
    for (const auto& p : printer.Engine().Packets()) commands += p.transport == sim::Transport::Usb;
    EXPECT_GE(commands, 20u) << "every block of the first read went over bulk OUT";
    // The read thread filled state.Settings under settingsMutex, so the lock is held while it is
    // read.
    std::lock_guard lock(state.settingsMutex);
    const std::string version = printer.Engine().VersionRecord();
    EXPECT_GT(version.size(), 10u);
    // The stored record is read as a C string, up to its first zero byte.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(state.Settings.VersionRecord.data())),
              version)
        << "the version record arrived in pieces over bulk IN";
}

// A queue that CUPS lists as usb://...?serial=S reaches the libusb printer
// with that serial number, not its neighbour.
TEST_F(LibusbReadTest, ACupsUsbUriFindsThePrinterBySerialNumber) {
    // Two printers on root-hub ports 1 and 2, told apart only by the serial in the URI.
    auto& other = world_.Add(1, "KX-OTHER");
    auto& printer = world_.Add(2, "KX-CUPS");
    std::vector<UsbInterface> list;
    ASSERT_TRUE(world_.Devices().List(list));
    const auto port = cups::PortOfDestination(
        kQueue, "usb://Example%20Maker/Example%20Card%20Printer?serial=KX-CUPS", list);
    // The port found must be the one derived from root-hub port 2, where KX-CUPS sits.
    ASSERT_EQ(port.record.name, UsbPortName(LibusbWorld::NumberOf(2)));
    // The spooler file is rewritten so the queue uses the port PortOfDestination chose; the read
    // must then touch only that printer.
    world_.Dir().Write("spooler.conf", std::string("[queue \"") + kQueue +
                                           "\"]\nport = " + port.record.name + "\n");

    auto& state = MakeState(false);
    ReadThread(state, Window());
    EXPECT_TRUE(Window().Messages().empty());
    EXPECT_TRUE(state.ValuesValid());
    EXPECT_FALSE(printer.Engine().Packets().empty());
    EXPECT_TRUE(other.Engine().Packets().empty());
}

class LibusbUpdateTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(world_.Ok()) << world_.Error(); }
    // FwLoader's services with USB steps that hold under the preload.
    static LinkServices Services() {
        LinkServices s = FwLoaderLinkServices();
        // Both USB steps get 2000 ms.
        s.timing.usbExchangeStepMs = 2000;
        s.timing.usbStepMs = 2000;
        return s;
    }
    LibusbWorld world_;
    RecordingWindow window_;
};

TEST_F(LibusbUpdateTest, FwLoadersRootModeUpdateOverLibusb) {
    auto& printer = world_.Add(1, "KX-FW");
    printer.Engine().SetUpdateMode(true);
    world_.WriteQueue("FW Printer USB", 1);
    std::string image(70000, '\0');
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    const std::string path = world_.Dir().Write("fw.bin", image);

    // Root mode with no further options; the whole update must end as Sent.
    EXPECT_EQ(UpdateThread({"FW Printer USB", path, UpdateMode::Root, {}}, Services(), window_),
              UpdateOutcome::Sent);
    const sim::FirmwareReceived fw = printer.Engine().Firmware();
    EXPECT_EQ(fw.mode, sim::FirmwareMode::Root);
    EXPECT_TRUE(fw.complete) << "the interface was released at the end";
    EXPECT_EQ(fw.image, std::vector<uint8_t>(image.begin(), image.end()));
    EXPECT_TRUE(printer.UsblpBound());
}

}  // namespace
}  // namespace prn::test
