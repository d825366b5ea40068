// The bytes an update sends, its chunk plan, and the command line.

#include "fwloader/firmware_image.h"

#include <gtest/gtest.h>

#include <vector>

#include "fwloader/queue_name.h"
#include "fwloader/ready_check.h"
#include "fwloader/update_thread.h"
#include "tests/support/bytes.h"

namespace prn {
namespace {

using test::Bytes;
using test::Cat;
using test::Repeat;
using test::SameBytes;
using test::Text;

// A 1,000-byte file becomes a 1,024-byte image: a 24-byte header (8 bytes, "FWUP", 12 zero bytes),
// then the file unchanged. The length field holds 1,016, the file plus 16, so it covers the "FWUP"
// block and the file but not its own first 8 bytes.
TEST(FirmwareImage, NormalModePutsTheFwupHeaderBeforeTheFile) {
    const Bytes file = Cat({{0xAA, 0xBB}, Repeat(0x11, 998)});
    const Bytes image = FirmwareImage(file, UpdateMode::Normal);
    // 1,016 = 0x3F8 bytes from offset 8 to the end.
    const Bytes header =
        Cat({{0x1C, 0x77, 0x46, 0x00, 0xF8, 0x03, 0x00, 0x00}, Text("FWUP"), Repeat(0, 12)});
    ASSERT_EQ(image.size(), 1024u);
    EXPECT_TRUE(SameBytes(std::span(image).first(24), header));
    EXPECT_TRUE(SameBytes(std::span(image).subspan(24), file));
}

// The expected bytes 0x14 0x03 0x02 0x01 are 0x01020314, which is the argument plus 16 written low
// byte first. The test only passes if the header adds 16 and carries across all four bytes, not
// just the low one.
TEST(FirmwareImage, LengthFieldIsLittleEndianOverAllFourBytes) {
    const auto header = FirmwareHeader(0x01020304u);
    EXPECT_TRUE(SameBytes(std::span(header).subspan(4, 4), Bytes{0x14, 0x03, 0x02, 0x01}));
}

// Root mode adds no header, so the image is the same size as the file.
TEST(FirmwareImage, RootModeSendsTheFileAlone) {
    const Bytes file = Cat({Text("S00F0000"), Repeat(0x5A, 40)});
    EXPECT_TRUE(SameBytes(FirmwareImage(file, UpdateMode::Root), file));
}

// ChunkSize divides the total by 100 and rounds down: 4,194,304 / 100 = 41,943, and 199 gives 1.
// Any total from 1 to 99 is sent whole as a single chunk.
TEST(ChunkPlan, AHundredthOfTheTotalAndSmallTotalsInOneChunk) {
    struct Case {
        int32_t total, chunk;
    } cases[] = {
        {1024, 10},
        {2000, 20},
        {100, 1},
        {199, 1},
        {4 * 1024 * 1024, 41943},
        // Under 100 bytes a hundredth is 0, which would never finish.
        {99, 99},
        {74, 74},
        {1, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(ChunkSize(c.total), c.chunk) << "total " << c.total;
}

// The count is not capped at 100. An update of 1,024 bytes in chunks of 10 sends 103 chunks, so
// the text reaches 102%.
TEST(PercentText, CountsWithAPercentSign) {
    EXPECT_EQ(PercentText(0), "0%");
    EXPECT_EQ(PercentText(99), "99%");
    EXPECT_EQ(PercentText(102), "102%");
}

// The reply is an 8-byte header whose length field says 32, followed by a 32-byte block. Readiness
// depends on the value at offset 20 and the error value at offset 28. Changing either one, or
// cutting the reply to 39 bytes, makes the check fail.
TEST(ReadyStatus, NeedsReadyPrintAndNoErrorInAWholeBlock) {
    Bytes reply = Cat({{0x1C, 0x41, 0x50, 0x00, 0x20, 0, 0, 0}, Repeat(0, 32)});
    const Bytes ready = {0x4D, 0x00, 0x02, 0x01};
    const Bytes noError = {0x45, 0x00, 0x00, 0x00};
    std::copy(ready.begin(), ready.end(), reply.begin() + 20);
    std::copy(noError.begin(), noError.end(), reply.begin() + 28);
    EXPECT_TRUE(ReplyShowsReady(reply.data(), reply.size()));
    EXPECT_FALSE(ReplyShowsReady(reply.data(), 39)) << "a short reply is never ready";

    Bytes printing = reply;
    printing[22] = 0x03;
    EXPECT_FALSE(ReplyShowsReady(printing.data(), printing.size()));
    Bytes coverOpen = reply;
    coverOpen[30] = 0x80;
    coverOpen[31] = 0x01;
    EXPECT_FALSE(ReplyShowsReady(coverOpen.data(), coverOpen.size()));
}

// The program name is put first, as argv[0], so that only the words after it form the queue name.
std::string QueueFrom(std::vector<const char*> args) {
    args.insert(args.begin(), "FwLoader");
    return QueueNameFromArguments(static_cast<int>(args.size()), args.data());
}

TEST(QueueName, IsTheArgumentsJoinedBySingleSpaces) {
    EXPECT_EQ(QueueFrom({}), "");
    EXPECT_EQ(QueueFrom({"Card Printer"}), "Card Printer");
    EXPECT_EQ(QueueFrom({"Card", "Printer", "LAN"}), "Card Printer LAN");
    // Options of the window system are part of the name like any other word.
    EXPECT_EQ(QueueFrom({"-style", "fusion"}), "-style fusion");
}

TEST(QueueName, IsCutAfter259Characters) {
    const std::string ascii(300, 'q');
    EXPECT_EQ(QueueFrom({ascii.c_str()}), std::string(259, 'q'));
    // Characters, not bytes: 300 two-byte letters keep 259 whole letters.
    std::string umlauts;
    // Each letter here is two bytes, so the string is 600 bytes and 300 characters.
    for (int i = 0; i < 300; ++i) umlauts += "\xC3\xA4";
    const std::string cut = QueueFrom({umlauts.c_str()});
    EXPECT_EQ(cut.size(), 2u * 259);
    EXPECT_EQ(cut, umlauts.substr(0, 2 * 259));
}

// With an empty queue name there is no underscore, only the suffix.
TEST(UpdaterTitle, QueueThenFwUpdate) {
    EXPECT_EQ(UpdaterTitle("Card Printer"), "Card Printer_FW Update");
    EXPECT_EQ(UpdaterTitle(""), "FW Update");
}

}  // namespace
}  // namespace prn
