// The update procedure, headless: UpdateThread with a recording window
// against the simulated printer, over TCP and over the USB stand-in.

#include "fwloader/update_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "fwloader/firmware_image.h"
#include "fwloader/texts.h"
#include "link/packets.h"
#include "platform/usb_devices.h"
#include "printer_setup.h"
#include "recording_window.h"
#include "sim/status_codes.h"
#include "tests/support/bytes.h"

namespace prn {
namespace {

using test::Bytes;
using test::SameBytes;

// Built once and compared byte for byte. Any packet equal to it counts as a status request, and
// every other packet counts as firmware.
const Bytes kStatusCommand = BuildPacket(cmd::ReadStatusBlock, 0x5000);

// Builds the same line that RecordingWindow records for MessageBox, so the expected and recorded
// lines can be compared as strings.
std::string Message(const char* title, const char* text, bool error = true) {
    return std::string("Message ") + (error ? "error " : "info ") + title + "|" + text;
}

// Every outcome, success or failure, ends the window with these four calls in this order.
const std::vector<std::string> kEndStep = {"Position 0", "ShowProgress 0", "Enable 1",
                                           "ShowHelp 1"};

// Each test gets a new simulated printer, spooler file and window. SetUp stops the test when the
// printer could not start or the queues could not be written.
class UpdateThreadTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(setup_.Ok()) << setup_.Error(); }

    // Uses the short ready check and FwLoader's services, which open the USB printer exclusively.
    UpdateOutcome Run(const std::string& queue, const std::string& path, UpdateMode mode) {
        return UpdateThread(test::ShortRequest(queue, path, mode), test::ShortFwLoaderServices(),
                            window_);
    }

    // What arrived on the given transport, status requests left out.
    std::vector<Bytes> FirmwarePackets(sim::Transport transport) {
        std::vector<Bytes> out;
        for (const auto& p : setup_.Printer().Packets())
            if (p.transport == transport && p.bytes != kStatusCommand) out.push_back(p.bytes);
        return out;
    }
    // Counts status requests on both transports together.
    int StatusRequests() {
        int n = 0;
        for (const auto& p : setup_.Printer().Packets()) n += p.bytes == kStatusCommand;
        return n;
    }
    // A Root-mode image is complete once the printer has seen the link close.
    sim::FirmwareReceived WaitForImage() {
        // Polls every 10 ms for at most 200 rounds, about 2 s. It then returns whatever has
        // arrived, even if the image is still incomplete.
        for (int i = 0; i < 200 && !setup_.Printer().Firmware().complete; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return setup_.Printer().Firmware();
    }
    void ExpectEndStepLast() {
        const auto calls = window_.Calls();
        // This guard stops calls.end() - 4 from pointing before the start of a short list.
        ASSERT_GE(calls.size(), kEndStep.size());
        EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()), kEndStep);
        EXPECT_EQ(calls[0], "ShowProgress 1");
        EXPECT_EQ(calls[1], "ShowHelp 0");
    }

    test::FwPrinterSetup setup_;
    test::RecordingWindow window_;
};

// total is the number of bytes sent: the file plus the 24-byte header in Normal mode, the file
// alone in Root mode. chunk is ChunkSize(total), sends is the number of chunks, and lastChunk is
// the size of the final one.
struct SendCase {
    const char* name;
    bool usb;
    UpdateMode mode;
    size_t fileSize;
    int32_t total;
    int32_t chunk;
    int sends;
    int32_t lastChunk;
};

// Prints only the case name, so failure messages stay short.
void PrintTo(const SendCase& c, std::ostream* os) {
    *os << c.name;
}

class SendTest : public UpdateThreadTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(SendTest, SendsTheWholeImageInChunksWithProgress) {
    const SendCase& c = GetParam();
    std::vector<uint8_t> file;
    const std::string path = setup_.WriteFirmware("fw.mot", c.fileSize, &file);
    // The printer must be switched to update mode before Run, because a Root-mode image is only
    // accepted by a printer in that mode.
    if (c.mode == UpdateMode::Root) setup_.Printer().SetUpdateMode(true);

    EXPECT_EQ(Run(c.usb ? test::kUsbQueue : test::kLanQueue, path, c.mode), UpdateOutcome::Sent);

    const sim::FirmwareReceived fw = WaitForImage();
    EXPECT_EQ(fw.mode,
              c.mode == UpdateMode::Root ? sim::FirmwareMode::Root : sim::FirmwareMode::Normal);
    EXPECT_TRUE(fw.complete);
    EXPECT_TRUE(SameBytes(fw.image, file));

    // Progress: range over the total, the step set to the chunk (and to the
    // last chunk), one step per send, the percent text counting the chunks
    // sent before the one just finished.
    EXPECT_EQ(window_.Calls("Range"),
              std::vector<std::string>{"Range 0 " + std::to_string(c.total)});
    std::vector<std::string> steps{"Step " + std::to_string(c.chunk)};
    // The step is expected a second time even when the last chunk is the same size as the others.
    // This happens with 2,000 bytes in chunks of 20, and with the one-chunk cases where both
    // values are 74.
    if (c.lastChunk <= c.chunk) steps.push_back("Step " + std::to_string(c.lastChunk));
    EXPECT_EQ(window_.Calls("Step "), steps);
    EXPECT_EQ(window_.Steps(), c.sends);
    std::vector<std::string> percents{"Percent 0%"};
    // For 103 sends the list is 0%, then 0% through 102%. The first 0% is set before any chunk is
    // sent, and each later text counts the chunks completed before the current one.
    for (int k = 0; k < c.sends; ++k) percents.push_back("Percent " + std::to_string(k) + "%");
    EXPECT_EQ(window_.Calls("Percent"), percents);

    EXPECT_EQ(window_.Calls("Message"),
              std::vector<std::string>{Message(fwtext::kTitleFinish, fwtext::kSent, false)});
    ExpectEndStepLast();

    if (c.usb) {
        // One USB transfer per chunk.
        std::vector<size_t> sizes;
        for (const auto& p : FirmwarePackets(sim::Transport::Usb)) sizes.push_back(p.size());
        // With 1,024 bytes this expects 102 transfers of 10 bytes followed by one of 4.
        std::vector<size_t> expected(c.sends - 1, size_t(c.chunk));
        expected.push_back(size_t(c.lastChunk));
        EXPECT_EQ(sizes, expected);
    }
    if (c.mode == UpdateMode::Normal) {
        EXPECT_GE(StatusRequests(), 1);
        Bytes sent;
        for (const auto& p : FirmwarePackets(c.usb ? sim::Transport::Usb : sim::Transport::Tcp))
            sent.insert(sent.end(), p.begin(), p.end());
        ASSERT_EQ(sent.size(), size_t(c.total));
        // The header counts the file plus 16 bytes. For a 1,000-byte file that is 1,016, which is
        // 0x3F8, written as F8 03 00 00.
        const uint32_t counted = uint32_t(c.fileSize + 16);
        EXPECT_TRUE(SameBytes(std::span(sent).first(8),
                              Bytes{0x1C, 0x77, 0x46, 0x00, uint8_t(counted), uint8_t(counted >> 8),
                                    uint8_t(counted >> 16), uint8_t(counted >> 24)}));
    } else {
        EXPECT_EQ(StatusRequests(), 0) << "Root mode checks nothing";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SendTest,
    ::testing::Values(
        // 1,024 bytes: 102 chunks of 10 and a last one of 4; the text reaches 102%.
        SendCase{"NormalUsb1000", true, UpdateMode::Normal, 1000, 1024, 10, 103, 4},
        SendCase{"NormalLan1000", false, UpdateMode::Normal, 1000, 1024, 10, 103, 4},
        // 2,000 bytes: exactly 100 chunks of 20; the last text is 99%.
        SendCase{"RootUsb2000", true, UpdateMode::Root, 2000, 2000, 20, 100, 20},
        // Under 100 bytes to send: one chunk.
        SendCase{"NormalUsb50", true, UpdateMode::Normal, 50, 74, 74, 1, 74},
        SendCase{"NormalLan50", false, UpdateMode::Normal, 50, 74, 74, 1, 74},
        SendCase{"RootUsb50", true, UpdateMode::Root, 50, 50, 50, 1, 50}),
    [](const auto& info) { return std::string(info.param.name); });

// A Root-mode update is refused on a TCP queue before the link opens. The message uses the same
// text for its title and its body.
TEST_F(UpdateThreadTest, RootModeOnANetworkPrinterSendsNothing) {
    const std::string path = setup_.WriteFirmware("fw.mot", 2000);
    EXPECT_EQ(Run(test::kLanQueue, path, UpdateMode::Root), UpdateOutcome::WrongPortType);
    EXPECT_EQ(window_.Calls("Message"),
              std::vector<std::string>{Message(fwtext::kWrongPortType, fwtext::kWrongPortType)});
    EXPECT_EQ(window_.Steps(), 0);
    EXPECT_TRUE(setup_.Printer().Packets().empty());
    EXPECT_EQ(setup_.Printer().Firmware().mode, sim::FirmwareMode::None);
    ExpectEndStepLast();
}

struct NotReadyCase {
    const char* name;
    uint32_t main, error;
};

void PrintTo(const NotReadyCase& c, std::ostream* os) {
    *os << c.name;
}

class NotReadyTest : public UpdateThreadTest, public ::testing::WithParamInterface<NotReadyCase> {};

// ShortTiming sets the ready check to 5 attempts, so the printer is asked exactly that many times
// before the update gives up.
TEST_P(NotReadyTest, AsksFiveTimesAndSendsNoByteOfTheFile) {
    setup_.Printer().SetStatus(GetParam().main, GetParam().error, sim::status::kWarningNone);
    const std::string path = setup_.WriteFirmware("fw.mot", 1000);
    EXPECT_EQ(Run(test::kUsbQueue, path, UpdateMode::Normal), UpdateOutcome::NotReady);
    EXPECT_EQ(window_.Calls("Message"),
              std::vector<std::string>{Message(fwtext::kNotReady, fwtext::kNotReady)});
    EXPECT_EQ(StatusRequests(), 5);
    EXPECT_TRUE(FirmwarePackets(sim::Transport::Usb).empty());
    // No progress range is set, which shows that the transfer never started.
    EXPECT_TRUE(window_.Calls("Range").empty());
    ExpectEndStepLast();
}

INSTANTIATE_TEST_SUITE_P(States, NotReadyTest,
                         ::testing::Values(NotReadyCase{"Printing", sim::status::kMainPrinting,
                                                        sim::status::kErrorNone},
                                           NotReadyCase{"CoverOpen", sim::status::kMainReadyPrint,
                                                        sim::status::kErrorCoverOpen}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first four status requests are refused and the fifth is answered. The update still succeeds
// on its last allowed attempt, with exactly 5 requests.
TEST_F(UpdateThreadTest, ReadinessSurvivesRefusalsWithinFiveAttempts) {
    sim::FaultRule refuse;
    refuse.kind = sim::FaultKind::Refuse;
    refuse.command = sim::Cmd::ReadStatusBlock;
    refuse.times = 4;
    setup_.Printer().AddFault(refuse);
    std::vector<uint8_t> file;
    const std::string path = setup_.WriteFirmware("fw.mot", 300, &file);
    EXPECT_EQ(Run(test::kLanQueue, path, UpdateMode::Normal), UpdateOutcome::Sent);
    EXPECT_EQ(StatusRequests(), 5);
    EXPECT_TRUE(SameBytes(setup_.Printer().Firmware().image, file));
}

// Covers three cases: an empty queue name, an unknown queue, and a USB queue whose printer has
// stopped. The stop case comes last because a stopped printer stays stopped for the rest of the
// loop.
TEST_F(UpdateThreadTest, NoPrinterForTheQueue) {
    const std::string path = setup_.WriteFirmware("fw.mot", 1000);
    struct {
        std::string queue;
        bool stopPrinter;
    } cases[] = {{"", false}, {"No Such Queue", false}, {test::kUsbQueue, true}};
    for (const auto& c : cases) {
        if (c.stopPrinter) setup_.Printer().Stop();
        // A new window for each case, because the fixture's window would keep collecting calls
        // from earlier cases.
        test::RecordingWindow window;
        EXPECT_EQ(UpdateThread(test::ShortRequest(c.queue, path, UpdateMode::Normal),
                               test::ShortFwLoaderServices(), window),
                  UpdateOutcome::NoPrinter)
            << c.queue;
        EXPECT_EQ(window.Calls("Message"),
                  std::vector<std::string>{Message(fwtext::kNoPrinter, fwtext::kNoPrinter)});
        EXPECT_TRUE(window.Calls("Range").empty());
        const auto calls = window.Calls();
        EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()), kEndStep);
    }
}

TEST_F(UpdateThreadTest, OpensTheUsbPrinterExclusively) {
    // Another program (PrnSetup, say) holds the printer: the update must not
    // talk to it at the same time.
    const auto devices = MakeDefaultUsbPrinterDevices();
    // The holder keeps its shared handle open until the test ends, so the update's exclusive open
    // fails and the update reports NoPrinter.
    auto holder = devices->Open(setup_.Printer().UsbDataPath(), UsbShare::Shared);
    ASSERT_TRUE(holder);
    const std::string path = setup_.WriteFirmware("fw.mot", 1000);
    EXPECT_EQ(Run(test::kUsbQueue, path, UpdateMode::Normal), UpdateOutcome::NoPrinter);
    EXPECT_TRUE(FirmwarePackets(sim::Transport::Usb).empty());
}

struct DropCase {
    const char* name;
    bool usb;
    UpdateMode mode;
};

void PrintTo(const DropCase& c, std::ostream* os) {
    *os << c.name;
}

// A printer that restarts into the new firmware once it holds the whole
// image closes the link without its answer: that is a success, on both links.
TEST(UpdateRestartTest, APrinterThatRestartsAfterTheWholeImageIsASuccess) {
    // Each transport gets its own setup, so the second run does not start with a printer that has
    // already restarted.
    for (bool usb : {false, true}) {
        SCOPED_TRACE(usb ? "usb" : "lan");
        test::FwPrinterSetup setup(true);
        ASSERT_TRUE(setup.Ok()) << setup.Error();
        test::RecordingWindow window;
        const std::string path = setup.WriteFirmware("fw.mot", 5000);
        EXPECT_EQ(UpdateThread(test::ShortRequest(usb ? test::kUsbQueue : test::kLanQueue, path,
                                                  UpdateMode::Normal),
                               test::ShortFwLoaderServices(), window),
                  UpdateOutcome::Sent);
        EXPECT_TRUE(setup.Printer().Firmware().complete);
        EXPECT_EQ(window.Calls("Message"),
                  std::vector<std::string>{Message(fwtext::kTitleFinish, fwtext::kSent, false)});
    }
}

class DropTest : public UpdateThreadTest, public ::testing::WithParamInterface<DropCase> {};

// A 200,000-byte file is sent as about 100 chunks of 2,000 bytes. The printer stops at step 30, so
// the step count must land between 30 and 99.
TEST_P(DropTest, ALinkLostMidTransferFailsTheUpdate) {
    const DropCase& c = GetParam();
    if (c.mode == UpdateMode::Root) setup_.Printer().SetUpdateMode(true);
    const std::string path = setup_.WriteFirmware("fw.mot", 200000);
    // The hook runs on the update's thread inside StepProgress, after the window's lock has been
    // released.
    window_.onStep = [this](int steps) {
        if (steps == 30) setup_.Printer().Stop();
    };
    EXPECT_EQ(Run(c.usb ? test::kUsbQueue : test::kLanQueue, path, c.mode),
              UpdateOutcome::SendFailed);
    EXPECT_EQ(window_.Calls("Message"),
              std::vector<std::string>{Message(fwtext::kTitleError, fwtext::kSendFailed)});
    EXPECT_GE(window_.Steps(), 30);
    EXPECT_LT(window_.Steps(), 100);
    ExpectEndStepLast();
}

INSTANTIATE_TEST_SUITE_P(Links, DropTest,
                         ::testing::Values(DropCase{"NormalLan", false, UpdateMode::Normal},
                                           DropCase{"NormalUsb", true, UpdateMode::Normal},
                                           DropCase{"RootUsb", true, UpdateMode::Root}),
                         [](const auto& info) { return std::string(info.param.name); });

// A file of `size` bytes that takes no room on disk.
std::string SparseFile(const std::string& path, size_t size) {
    // Writes one byte and then grows the file to the requested size, so the size check sees
    // kMaxFirmwareFile + 1 bytes.
    std::ofstream(path, std::ios::binary).put('\0');
    std::filesystem::resize_file(path, size);
    return path;
}

// The four cases all return the same outcome but show different message texts. No packet reaches
// the printer because the file is checked before the link opens.
TEST_F(UpdateThreadTest, AFileThatCannotBeSentIsReportedBeforeTheLinkOpens) {
    struct {
        std::string path;
        const char* text;
    } cases[] = {
        {setup_.Dir().Path(), fwtext::kFileUnreadable},  // exists, but is a folder
        {setup_.Dir().Write("empty.mot", ""), fwtext::kFileEmpty},
        {setup_.Dir().File("gone.mot"),
         fwtext::kFileUnreadable},  // removed after the window's check
        {SparseFile(setup_.Dir().File("huge.mot"), kMaxFirmwareFile + 1), fwtext::kFileTooLarge},
    };
    for (const auto& c : cases) {
        test::RecordingWindow window;
        EXPECT_EQ(UpdateThread(test::ShortRequest(test::kUsbQueue, c.path, UpdateMode::Root),
                               test::ShortFwLoaderServices(), window),
                  UpdateOutcome::FileUnreadable);
        EXPECT_EQ(window.Calls("Message"),
                  std::vector<std::string>{Message(fwtext::kTitleError, c.text)});
        const auto calls = window.Calls();
        EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()), kEndStep);
    }
    EXPECT_TRUE(setup_.Printer().Packets().empty());
    EXPECT_EQ(setup_.Printer().Firmware().mode, sim::FirmwareMode::None);
}

// A default-built UpdateRequest carries the same 5-attempt ready check as the default timing.
TEST(ReadyCheckTimingTable, DefaultsAreTheDocumentedWaits) {
    const ReadyCheckTiming r;
    EXPECT_EQ(r.attempts, 5);
    EXPECT_EQ(r.delayMs, 100);
    EXPECT_EQ(r.retryMs, 1000);
    EXPECT_EQ(UpdateRequest{}.readyCheck.attempts, 5);
}

}  // namespace
}  // namespace prn
