// The programs through a real spooler: CUPS queues whose device URIs point at
// the simulated printer, over TCP and by its USB serial number, with no
// spooler description file.

#include <gtest/gtest.h>

#include <string>

#include "fwloader/update_thread.h"
#include "link/context.h"
#include "operations/settings_workers.h"
#include "operations/state.h"
#include "tests/fwloader/printer_setup.h"
#include "tests/fwloader/recording_window.h"
#include "tests/operations/fake_window.h"
#include "tests/support/cups/private_cupsd.h"

namespace prn::test {
namespace {

constexpr const char* kSerial = "KVX0042";

class CupsWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(setup_.Ok()) << setup_.Error();
        if (!cupsd_.Ok()) GTEST_SKIP() << cupsd_.Error();
        std::string out;
        ASSERT_TRUE(
            cupsd_.Lpadmin({"-p", "CardLan", "-E", "-v", "socket://" + setup_.Address()}, &out))
            << out;
        ASSERT_TRUE(cupsd_.Lpadmin(
            {"-p", "CardUsb", "-E", "-v", std::string("usb://Kelvrix/Card?serial=") + kSerial},
            &out))
            << out;
    }

    FwPrinterSetup setup_{false, kSerial};
    ScopedEnv noFile_{"PRNSETUP_SPOOLER", std::nullopt};  // CUPS, as on a desktop
    PrivateCupsd cupsd_;
};

class CupsEndToEnd : public CupsWorld, public ::testing::WithParamInterface<const char*> {};

TEST_P(CupsEndToEnd, PrnSetupReadsThePrinter) {
    PrnSetupState state(GetParam(), setup_.Services(UsbShare::Shared));
    state.BuildItemTables(false, PortKind::Usb);
    state.UiReady.store(true);
    FakeWindow window(state);
    ReadThread(state, window);
    EXPECT_TRUE(state.ValuesValid());
    EXPECT_FALSE(setup_.Printer().Packets().empty());
}

TEST_P(CupsEndToEnd, FwLoaderUpdatesThePrinterInNormalMode) {
    std::vector<uint8_t> image;
    const std::string path = setup_.WriteFirmware("fw.bin", 3000, &image);
    RecordingWindow window;
    EXPECT_EQ(UpdateThread(ShortRequest(GetParam(), path, UpdateMode::Normal),
                           setup_.Services(UsbShare::Exclusive), window),
              UpdateOutcome::Sent);
    const auto received = setup_.Printer().Firmware();
    EXPECT_TRUE(received.complete);
    EXPECT_EQ(received.image, image);
}

INSTANTIATE_TEST_SUITE_P(Queues, CupsEndToEnd, ::testing::Values("CardLan", "CardUsb"));

// The scheduler would take "cardlan" for CardLan; the tools do not, so the
// name they serve is the one the print backend and the status pipe use.
TEST_F(CupsWorld, AQueueNamedInAnotherLetterCaseFindsNoPrinter) {
    const std::string path = setup_.WriteFirmware("fw.bin", 100);
    RecordingWindow window;
    EXPECT_EQ(UpdateThread(ShortRequest("cardlan", path, UpdateMode::Normal),
                           setup_.Services(UsbShare::Exclusive), window),
              UpdateOutcome::NoPrinter);
    EXPECT_TRUE(setup_.Printer().Packets().empty());
}

}  // namespace
}  // namespace prn::test
