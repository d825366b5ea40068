// The printer's replies to each command, and each fault, checked against
// bytes written out by hand. No sockets: bytes go straight into a session.

#include "sim/session.h"

#include <gtest/gtest.h>

#include "sim/engine.h"
#include "sim/status_codes.h"
#include "sim_test_util.h"

namespace prn::sim {
namespace {

using test::Ascii;
using test::Bytes;
using test::Cat;
using test::H;

// The fixed password 123456 is what password reads return as 31 32 33 34 35 36. The version text
// comes in three pieces, and a zero gap keeps the tests from waiting between pieces.
SimConfig Config() {
    SimConfig c;
    c.tcp_address = "127.0.0.2";
    c.service_password = "123456";
    c.version_pieces = 3;
    c.piece_gap_ms = 0;
    return c;
}

// The copy stops at the reply's own length when it is shorter than n, so comparing short replies
// never reads past the end.
Bytes First(const Bytes& b, std::size_t n) {
    return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(std::min(n, b.size())));
}

// Concatenates every step's bytes in order and drops the per-step delays. A result with no steps
// gives no bytes.
Bytes Joined(const FeedResult& r) {
    Bytes out;
    for (const Step& s : r.steps) out.insert(out.end(), s.bytes.begin(), s.bytes.end());
    return out;
}

// Each test gets its own engine and one TCP session with no connection fault. engine_ is declared
// before session_, so it is built first and the session's engine reference is ready.
class SessionTest : public ::testing::Test {
  protected:
    FeedResult Feed(const Bytes& b) { return session_.Feed(b); }
    // Parses the hex text, feeds it as one transfer and returns all reply bytes joined together.
    Bytes Reply(const std::string& hex) { return Joined(Feed(H(hex))); }

    Engine engine_{Config()};
    Session session_{engine_, Transport::Tcp, std::nullopt};
};

// Mode select commands that differ only in their last byte, the mode number.
const char* const kModeSelect0 = "1D 1A 1B 1C 1D 4D 4F 44 45 00";
const char* const kModeSelect1 = "1D 1A 1B 1C 1D 4D 4F 44 45 01";
const char* const kModeSelect2 = "1D 1A 1B 1C 1D 4D 4F 44 45 02";

struct ReplyCase {
    const char* name;
    std::string command;
    Bytes reply;
};

// Lets gtest print a case by its name instead of dumping the whole struct.
void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class Replies : public SessionTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(Replies, MatchBytesWrittenByHand) {
    EXPECT_EQ(Reply(GetParam().command), GetParam().reply);
}

// Each case runs on a fresh fixture, so every command starts in the initial mode. 1C block replies
// echo the command head with a four-byte little-endian length: 20 00 00 00 announces 32 bytes.
// Item replies use a two-byte length: 0B 00 for the 11-character model text, and 11 00 for 13
// serial characters plus 4 zeros. A refusal is the single byte 45. For the password write, 1D + 57
// + 0D + 0x135 = 0x1B6, sent low byte first as B6 01, so B7 is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, Replies,
    ::testing::Values(
        ReplyCase{"StatusBlock", "1C 41 50 00 00 00 00 00",
                  H("1C 41 50 00 20 00 00 00 "
                    "00 00 5A 0A 00 00 30 0C 00 00 8E 44 4D 00 02 01 00 00 00 00 "
                    "45 00 00 00 57 00 00 00 00 00 00 00")},
        ReplyCase{"OptionStatusBlock", "1C 41 4F 00 00 00 00 00",
                  H("1C 41 4F 00 20 00 00 00 "
                    "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 55 00 3C 00 00 00 00 00 00 "
                    "00 00 00 00 00 00")},
        ReplyCase{"EthernetBlockCarriesOwnAddress", "1C 72 45 00 00 00 00 00",
                  H("1C 72 45 00 20 00 00 00 "
                    "00 00 00 80 00 02 00 00 7F 00 01 00 00 7F 00 00 00 00 FF 00 00 00 00 00 00 00 "
                    "00 00 00 00 00 00")},
        ReplyCase{"ModelIdText", "1C 72 81 00 00 00 00 00",
                  Cat(H("1C 72 81 00 0B 00"), Ascii("TALVIK Q730"))},
        ReplyCase{"UnknownBlockRefused", "1C 72 12 34 00 00 00 00", H("45")},
        ReplyCase{"UnknownStatusBlockRefused", "1C 41 50 01 00 00 00 00", H("45")},
        ReplyCase{"Password", "1D 52 82", H("1D 52 82 06 00 31 32 33 34 35 36")},
        ReplyCase{"Capability", "1D 52 85", H("1D 52 85 06 00 01 00 00 00 01 00")},
        ReplyCase{"PrinterSerial", "1D 52 09 02",
                  Cat(H("1D 52 09 02 10 00"), Ascii("Q730-2612-004217"))},
        ReplyCase{"HeadSerial", "1D 52 09 05",
                  Cat(Cat(H("1D 52 09 05 11 00"), Ascii("KH0719-553201")), H("00 00 00 00"))},
        ReplyCase{"CustomerChars", "1D 52 74",
                  Cat(Cat(H("1D 52 74 1C 00 01 01"), Ascii("WELCOME")), Bytes(19, 0))},
        ReplyCase{"UnknownItemRefused", "1D 52 99", H("45")},
        ReplyCase{"VersionRecordOutsideMode0Refused", "1D 03 07 01", H("45")},
        ReplyCase{"OtherRecordRefused", "1D 03 05", H("45")},
        ReplyCase{"ModeSelect0Echoed", kModeSelect0, H(kModeSelect0)},
        ReplyCase{"ModeSelect1Silent", kModeSelect1, {}},
        ReplyCase{"ModeSelect2Silent", kModeSelect2, {}},
        ReplyCase{"RestoreOutsideMode1Refused", "1D 02 40", H("45")},
        ReplyCase{"EscI", "1B 49 00 00 08 00 00 00 00 00 00 00 00 00 00 00",
                  H("1B 49 00 00 08 00 00 00")},
        ReplyCase{"RfidGetStatus",
                  "1C AA 81 00 10 00 00 00 52 46 49 44 20 47 65 74 20 53 74 61 74 75 73 00",
                  Cat(Cat(H("1C AA 81 00 10 00 00 00"), Ascii("RFID Ready")), Bytes(6, 0))},
        ReplyCase{"PasswordWriteSilent", "1D 57 0D 31 32 33 34 35 36 B6 01", {}},
        ReplyCase{"PasswordWriteBadSumRefused", "1D 57 0D 31 32 33 34 35 36 B7 01", H("45")},
        ReplyCase{"NoCommandRefused", "41 42 43", H("45")}),
    [](const auto& info) { return std::string(info.param.name); });

// 46 reply bytes come in three steps, matching version_pieces, with the first step holding 16.
// This header's length 00 28 (40) is written high byte first, unlike the other replies. Mode
// select 2 then answers nothing and leaves the engine in mode 2.
TEST_F(SessionTest, VersionRecordInPiecesAfterMode0) {
    EXPECT_EQ(Reply(kModeSelect0), H(kModeSelect0));
    const std::string text = "Q730;V2.05.13;S1.02.07;F1.00.03;20260302";  // 40 bytes
    const FeedResult r = Feed(H("1D 03 07 01"));
    ASSERT_EQ(r.steps.size(), 3u);
    EXPECT_EQ(Joined(r), Cat(H("1D 03 07 01 00 28"), Ascii(text)));
    EXPECT_EQ(r.steps[0].bytes.size(), 16u);
    EXPECT_EQ(Reply(kModeSelect2), Bytes{});
    EXPECT_EQ(engine_.Mode(), 2);
}

TEST_F(SessionTest, PasswordChangeIsReadBack) {
    // "654321": 1D + 57 + 0D + 0x135 = 0x1B6
    EXPECT_EQ(Reply("1D 57 0D 36 35 34 33 32 31 B6 01"), Bytes{});
    EXPECT_EQ(Reply("1D 52 82"), H("1D 52 82 06 00 36 35 34 33 32 31"));
}

TEST_F(SessionTest, ShortPasswordIsZeroPadded) {
    // "42": 1D + 57 + 0D + 34 + 32 = 0xE7
    EXPECT_EQ(Reply("1D 57 0D 34 32 00 00 00 00 E7 00"), Bytes{});
    EXPECT_EQ(Reply("1D 52 82"), H("1D 52 82 06 00 34 32 00 00 00 00"));
}

// The 28-byte record is followed by a two-byte sum: E8 + 03 + 0x174 for HELLO = 0x25F, sent as 5F
// 02. The write answers nothing, and the read returns the record behind a 1C 00 length.
TEST_F(SessionTest, CustomerCharsWriteIsReadBack) {
    const Bytes record = Cat(Cat(H("01 02"), Ascii("HELLO")), Bytes(21, 0));
    EXPECT_EQ(Joined(Feed(Cat(Cat(H("1D 57 74"), record), H("5F 02")))), Bytes{});
    EXPECT_EQ(Reply("1D 52 74"), Cat(H("1D 52 74 1C 00"), record));
}

// The 40-byte write is split after 13 bytes. The first feed yields no steps because the command is
// not complete. The second yields the single eight-byte head echo, so the two parts act as one
// command.
TEST_F(SessionTest, BlockWriteSplitOverTwoReadsIsOneCommand) {
    Bytes image(32);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(0xA0 + i);
    const Bytes packet = Cat(H("1C 77 50 01 20 00 00 00"), image);
    EXPECT_TRUE(Feed(Bytes(packet.begin(), packet.begin() + 13)).steps.empty());
    EXPECT_EQ(Joined(Feed(Bytes(packet.begin() + 13, packet.end()))), H("1C 77 50 01 20 00 00 00"));
    const auto stored = engine_.Block(BlockSpace::Setting, 0x5001);
    ASSERT_TRUE(stored);
    EXPECT_EQ(Bytes(stored->begin(), stored->end()), image);
    EXPECT_EQ(Reply("1C 72 50 01 00 00 00 00"), Cat(H("1C 72 50 01 20 00 00 00"), image));
}

// The length field says 2 bytes while this block holds 32, so the write is refused and the stored
// block compares equal to before.
TEST_F(SessionTest, ShortBlockWriteRefusedAndNothingChanged) {
    const auto before = engine_.Block(BlockSpace::Setting, 0x5001);
    EXPECT_EQ(Reply("1C 77 50 01 02 00 00 00 11 22"), H("45"));
    EXPECT_EQ(engine_.Block(BlockSpace::Setting, 0x5001), before);
}

// An EDS value of 1 is accepted and stored. A value of 2 is refused.
TEST_F(SessionTest, EdsSelection) {
    EXPECT_EQ(Reply("1C 77 81 00 01 00 00 00 01"), H("1C 77 81 00 01 00 00 00"));
    EXPECT_EQ(engine_.Eds(), 1);
    EXPECT_EQ(Reply("1C 77 81 00 01 00 00 00 02"), H("45"));
}

TEST_F(SessionTest, ThreeCommandsInOnePacketRestartAfterAll) {
    // ModeSelect 1, ServiceCommand 0x130, ModeSelect 2 in one 23-byte transfer.
    const FeedResult r = Feed(Cat(Cat(H(kModeSelect1), H("1D 01 30")), H(kModeSelect2)));
    // No command in the transfer replies, but the restart flag is still set, and mode select 2
    // after the service command was still carried out.
    EXPECT_TRUE(r.steps.empty());
    EXPECT_TRUE(r.restart);
    EXPECT_EQ(engine_.Mode(), 2);
}

// Without mode 1 first, the service command is refused with 45 and no restart is asked for.
TEST_F(SessionTest, RestartCommandOutsideMode1IsRefused) {
    const FeedResult r = Feed(H("1D 01 30"));
    EXPECT_EQ(Joined(r), H("45"));
    EXPECT_FALSE(r.restart);
}

// Both setting block 0x5000 and block 0x4900 are changed before the restore. From mode 1, 1D 02 40
// is echoed and asks for a restart. Block 0x5000 returns to its earlier value while block 0x4900
// keeps the change.
TEST_F(SessionTest, RestoreBringsSettingsBackAndRestarts) {
    const BlockImage factory = *engine_.Block(BlockSpace::Setting, 0x5000);
    BlockImage changed = factory;
    changed[1] = 0;
    ASSERT_TRUE(engine_.SetBlock(BlockSpace::Setting, 0x5000, changed));
    BlockImage counters = *engine_.Block(BlockSpace::Setting, 0x4900);
    counters[1] = 0x77;
    ASSERT_TRUE(engine_.SetBlock(BlockSpace::Setting, 0x4900, counters));
    EXPECT_EQ(Reply(kModeSelect1), Bytes{});
    const FeedResult r = Feed(H("1D 02 40"));
    EXPECT_EQ(Joined(r), H("1D 02 40"));
    EXPECT_TRUE(r.restart);
    EXPECT_EQ(*engine_.Block(BlockSpace::Setting, 0x5000), factory);
    EXPECT_EQ(*engine_.Block(BlockSpace::Setting, 0x4900), counters);  // counters survive a restore
}

// Against the default StatusBlock reply, the temperatures appear as 16-bit little-endian values:
// 2700 as 8C 0A and -100 as 9C FF. The three codes change other bytes of the block.
TEST_F(SessionTest, StatusCodesAndTemperaturesReachTheStatusBlock) {
    engine_.SetStatus(status::kMainPrinting, status::kErrorCardJam, status::kWarningFilmNearEnd);
    engine_.SetTemperatures(2700, -100);
    EXPECT_EQ(Reply("1C 41 50 00 00 00 00 00"),
              H("1C 41 50 00 20 00 00 00 "
                "00 00 5A 0A 00 00 8C 0A 00 00 9C FF 4D 00 03 01 00 00 00 00 "
                "45 00 A0 06 57 00 00 02 00 00 00 00"));
}

// Faults, all on the password read: 1D 52 82 -> 1D 52 82 06 00 "123456".
struct FaultCase {
    const char* name;
    FaultRule rule;
    Bytes reply;
    // Whether the FeedResult must ask for the connection to close.
    bool close;
    // The delay expected on the first step, or 0 when the reply has no steps.
    int delay_ms;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class Faults : public SessionTest, public ::testing::WithParamInterface<FaultCase> {};

// Every case is narrowed to the ReadItem with code 0x82 and to a single use. A different item, a
// different password read and a repeat of the same read are then checked around the faulted one.
TEST_P(Faults, ChangeTheReplyOnce) {
    FaultRule rule = GetParam().rule;
    rule.command = Cmd::ReadItem;
    rule.code = 0x82;
    rule.times = 1;
    engine_.AddFault(rule);
    // 33 is the 5-byte head plus the 28-byte customer record, so this read is untouched.
    EXPECT_EQ(Reply("1D 52 74").size(), 33u) << "another item is not affected";
    const FeedResult r = Feed(H("1D 52 82"));
    EXPECT_EQ(Joined(r), GetParam().reply);
    EXPECT_EQ(r.close, GetParam().close);
    EXPECT_EQ(r.steps.empty() ? 0 : r.steps[0].delay_ms, GetParam().delay_ms);
    EXPECT_EQ(Reply("1D 52 82"), H("1D 52 82 06 00 31 32 33 34 35 36")) << "the fault applies once";
}

// Builds a rule where only the kind is set, leaving every other field at its default.
FaultRule Kind(FaultKind k) {
    FaultRule r;
    r.kind = k;
    return r;
}

// ForeignHeader swaps the three head bytes and keeps the rest. ShortReply with no keep_bytes cuts
// the 11-byte reply to 5, while keep_bytes 4 keeps 4. OversizedLength with no length_value writes
// F0 7F over the 06 00 length and leaves the payload as it is.
INSTANTIATE_TEST_SUITE_P(
    Table, Faults,
    ::testing::Values(FaultCase{"Refuse", Kind(FaultKind::Refuse), H("45"), false, 0},
                      FaultCase{"ForeignHeader", Kind(FaultKind::ForeignHeader),
                                H("1E 72 7D 06 00 31 32 33 34 35 36"), false, 0},
                      FaultCase{"Silence", Kind(FaultKind::Silence), {}, false, 0},
                      FaultCase{"Drop", Kind(FaultKind::Drop), {}, true, 0},
                      FaultCase{"Delay",
                                [] {
                                    // A lambda lets the rule be changed inside the braced
                                    // initializer, so the Delay case can carry 250 ms.
                                    auto r = Kind(FaultKind::Delay);
                                    r.delay_ms = 250;
                                    return r;
                                }(),
                                H("1D 52 82 06 00 31 32 33 34 35 36"), false, 250},
                      FaultCase{"ShortReplyHalf", Kind(FaultKind::ShortReply), H("1D 52 82 06 00"),
                                false, 0},
                      FaultCase{"ShortReplyKeep4",
                                [] {
                                    auto r = Kind(FaultKind::ShortReply);
                                    r.keep_bytes = 4;
                                    return r;
                                }(),
                                H("1D 52 82 06"), false, 0},
                      FaultCase{"OversizedLength", Kind(FaultKind::OversizedLength),
                                H("1D 52 82 F0 7F 31 32 33 34 35 36"), false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The refused write must leave the password at 123456. ClearFaults runs first so that the check
// read is not refused as well.
TEST_F(SessionTest, RefusedWriteChangesNothing) {
    FaultRule rule;
    rule.kind = FaultKind::Refuse;
    rule.command = Cmd::WriteItem;
    engine_.AddFault(rule);
    EXPECT_EQ(Reply("1D 57 0D 36 35 34 33 32 31 B6 01"), H("45"));
    engine_.ClearFaults();
    EXPECT_EQ(Reply("1D 52 82"), H("1D 52 82 06 00 31 32 33 34 35 36"));
}

// times stays 0, and the one rule here alters all four replies that carry a length. 0x1234 goes
// little-endian into the two-byte and four-byte length fields, and big-endian into the version
// record's field. Mode select has no length field to alter.
TEST_F(SessionTest, OversizedLengthInEachReplyForm) {
    FaultRule rule;
    rule.kind = FaultKind::OversizedLength;
    rule.length_value = 0x1234;
    engine_.AddFault(rule);
    EXPECT_EQ(First(Reply("1C 72 81 00 00 00 00 00"), 6), H("1C 72 81 00 34 12"));
    EXPECT_EQ(First(Reply("1C 41 50 00 00 00 00 00"), 8), H("1C 41 50 00 34 12 00 00"));
    EXPECT_EQ(First(Reply("1D 52 09 02"), 6), H("1D 52 09 02 34 12"));
    EXPECT_EQ(Reply(kModeSelect0), H(kModeSelect0));  // no length field: unchanged
    EXPECT_EQ(First(Reply("1D 03 07 01"), 6), H("1D 03 07 01 12 34"));  // big-endian here
}

// With times 1, the first TakeConnectionFault hands the rule to that session and the second finds
// none. The inner braces end the faulty session before the next one is built. While it lives, both
// the write reply and the item read get foreign heads.
TEST(SessionConnectionFault, AppliesToEveryCommandOfTheConnection) {
    Engine engine(Config());
    FaultRule rule;
    rule.kind = FaultKind::ForeignHeader;
    rule.per_connection = true;
    rule.times = 1;
    engine.AddFault(rule);
    {
        Session faulty(engine, Transport::Tcp, engine.TakeConnectionFault(Transport::Tcp));
        EXPECT_EQ(Joined(faulty.Feed(H("1C 77 81 00 01 00 00 00 00"))),
                  H("1E 57 7E 00 01 00 00 00"));
        EXPECT_EQ(Joined(faulty.Feed(H("1D 52 01"))), H("1E 72 FE 02 00 00 01"));
    }
    Session next(engine, Transport::Tcp, engine.TakeConnectionFault(Transport::Tcp));
    EXPECT_EQ(Joined(next.Feed(H("1D 52 01"))), H("1D 52 01 02 00 00 01"));
}

// The rule is limited to USB, so the TCP session neither receives it nor closes. Taking for TCP
// first also leaves the rule in place for the USB session, which closes at once.
TEST(SessionConnectionFault, DropClosesAtOnceAndTransportFilters) {
    Engine engine(Config());
    FaultRule rule;
    rule.kind = FaultKind::Drop;
    rule.per_connection = true;
    rule.transport = Transport::Usb;
    engine.AddFault(rule);
    EXPECT_FALSE(
        Session(engine, Transport::Tcp, engine.TakeConnectionFault(Transport::Tcp)).CloseAtOnce());
    EXPECT_TRUE(
        Session(engine, Transport::Usb, engine.TakeConnectionFault(Transport::Usb)).CloseAtOnce());
}

// Firmware in Normal mode: the 24-byte header, then the image.
Bytes FirmwareFile(std::size_t n) {
    // The i * 7 + 3 pattern, truncated to a byte, makes misplaced or dropped image bytes show up
    // in comparisons.
    Bytes f(n);
    for (std::size_t i = 0; i < n; ++i) f[i] = static_cast<uint8_t>(i * 7 + 3);
    return f;
}

// The header's length F8 03 00 00 is 1000, little-endian. Feeding in 10-byte chunks splits both
// the header and the image at many points. The only reply in the whole exchange is the eight-byte
// head echo.
TEST_F(SessionTest, FirmwareNormalModeInSmallChunks) {
    const Bytes file = FirmwareFile(1000);
    const Bytes header =
        H("1C 77 46 00 F8 03 00 00 46 57 55 50 00 00 00 00 00 00 00 00 00 00 00 00");
    const Bytes all = Cat(header, file);
    Bytes replies;
    // The last chunk is cut short by min once fewer than 10 bytes remain.
    for (std::size_t at = 0; at < all.size(); at += 10) {
        const Bytes chunk(all.begin() + static_cast<std::ptrdiff_t>(at),
                          all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), at + 10)));
        const Bytes r = Joined(Feed(chunk));
        replies.insert(replies.end(), r.begin(), r.end());
    }
    EXPECT_EQ(replies, H("1C 77 46 00 F8 03 00 00"));
    const FirmwareReceived fw = engine_.Firmware();
    EXPECT_EQ(fw.mode, FirmwareMode::Normal);
    EXPECT_TRUE(fw.complete);
    EXPECT_EQ(fw.image, file);
    EXPECT_EQ(fw.images, 1);
    // Commands after the image are commands again.
    EXPECT_EQ(Reply("1D 52 82"), H("1D 52 82 06 00 31 32 33 34 35 36"));
}

// The cover-open error makes the engine refuse the header. The announced bytes are still consumed
// without being parsed, so the following 1D 52 82 00 gives no reply and no image is counted.
TEST_F(SessionTest, FirmwareRefusedWhenNotReadyAndRestIgnored) {
    engine_.SetStatus(status::kMainReadyPrint, status::kErrorCoverOpen, status::kWarningNone);
    const Bytes header =
        H("1C 77 46 00 14 00 00 00 46 57 55 50 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(Joined(Feed(header)), H("45"));
    EXPECT_EQ(Joined(Feed(H("1D 52 82 00"))), Bytes{}) << "the image is not read as commands";
    EXPECT_EQ(engine_.Firmware().images, 0);
}

// The tag's last byte differs from the accepted header, so the command is refused and no firmware
// mode is recorded.
TEST_F(SessionTest, FirmwareWithBadTagRefused) {
    EXPECT_EQ(Reply("1C 77 46 00 14 00 00 00 46 57 55 58 00 00 00 00 00 00 00 00 00 00 00 00"),
              H("45"));
    EXPECT_EQ(engine_.Firmware().mode, FirmwareMode::None);
}

// The inner scope ends the USB session after only two image bytes. The engine keeps what arrived,
// marked incomplete, with 4 as the announced size.
TEST_F(SessionTest, FirmwareCutShortIsKeptIncomplete) {
    {
        Session s(engine_, Transport::Usb, std::nullopt);
        s.Feed(Cat(H("1C 77 46 00 14 00 00 00 46 57 55 50 00 00 00 00 00 00 00 00 00 00 00 00"),
                   H("01 02")));
    }
    const FirmwareReceived fw = engine_.Firmware();
    EXPECT_FALSE(fw.complete);
    EXPECT_EQ(fw.announced, 4u);
    EXPECT_EQ(fw.image, H("01 02"));
}

// In update mode a TCP session closes at once. USB takes the file as raw bytes with no header and
// sends nothing back. The image counts as complete only once the session is destroyed at the end
// of the inner scope, and the check inside that scope shows it is not complete before then.
TEST(SessionRootMode, UsbTakesRawBytesTcpIsClosed) {
    Engine engine(Config());
    engine.SetUpdateMode(true);
    EXPECT_TRUE(Session(engine, Transport::Tcp, std::nullopt).CloseAtOnce());
    const Bytes file = FirmwareFile(2000);
    {
        Session s(engine, Transport::Usb, std::nullopt);
        for (std::size_t at = 0; at < file.size(); at += 20) {
            const FeedResult r = s.Feed(Bytes(file.begin() + static_cast<std::ptrdiff_t>(at),
                                              file.begin() + static_cast<std::ptrdiff_t>(at + 20)));
            EXPECT_TRUE(r.steps.empty());
        }
        EXPECT_FALSE(engine.Firmware().complete);
    }
    const FirmwareReceived fw = engine.Firmware();
    EXPECT_EQ(fw.mode, FirmwareMode::Root);
    EXPECT_TRUE(fw.complete);
    EXPECT_EQ(fw.image, file);
}

TEST(DeviceStatus, CarriesCodesTemperaturesAndIdentity) {
    Engine engine(Config());
    // 22 bytes of codes, temperatures and the identity 00 1B 4A 00 00 02 are padded with 18 zeros
    // to 40 bytes. That is the size BuildModuleStatusReply frames in the protocol test.
    EXPECT_EQ(
        engine.DeviceStatus(),
        Cat(H("4D 00 02 01 45 00 00 00 57 00 00 00 30 0C 8E 44 00 1B 4A 00 00 02"), Bytes(18, 0)));
}

}  // namespace
}  // namespace prn::sim

namespace prn::sim {
namespace {

// Writes that have no reply, seen through the read that follows them.
struct WriteReadCase {
    const char* name;
    std::vector<std::string> writes;
    // Commands that are sent in order, with their replies ignored, before the read.
    std::string read;
    Bytes reply;
};

void PrintTo(const WriteReadCase& c, std::ostream* os) {
    *os << c.name;
}

class WriteThenRead : public SessionTest, public ::testing::WithParamInterface<WriteReadCase> {};

TEST_P(WriteThenRead, ReadShowsTheWrite) {
    // The write replies are discarded, and the case only checks the read that follows them.
    for (const std::string& w : GetParam().writes) Reply(w);
    EXPECT_EQ(Reply(GetParam().read), GetParam().reply);
}

// HeadSerial writes five characters that fill a 17-byte field padded with 12 zeros. ClearCleanInfo
// needs mode 1 around 1D 02 52 and leaves all 72 clean-info bytes zero. Cases with no writes check
// the reply of the starting state.
INSTANTIATE_TEST_SUITE_P(
    Table, WriteThenRead,
    ::testing::Values(
        // 1D + 57 + 01 + 12 + 34 = 0xBB
        WriteReadCase{"WordItem", {"1D 57 01 12 34 BB 00"}, "1D 52 01", H("1D 52 01 02 00 12 34")},
        WriteReadCase{"HeadSerial",
                      {"1D 57 06 05 00 41 42 43 44 45"},
                      "1D 52 09 05",
                      Cat(H("1D 52 09 05 11 00 41 42 43 44 45"), Bytes(12, 0))},
        WriteReadCase{"ClearCleanInfo",
                      {kModeSelect1, "1D 02 52", kModeSelect2},
                      "1D 52 88",
                      Cat(H("1D 52 88 48 00"), Bytes(72, 0))},
        WriteReadCase{"PrinterIdItem", {}, "1D 52 83", H("1D 52 83 04 00 00 00 00 01")},
        WriteReadCase{"RfidFindCard",
                      {},
                      "1C AA 80 00 10 00 00 00 52 46 49 44 20 46 69 6E 64 20 43 61 72 64 00 00",
                      Cat(Cat(H("1C AA 80 00 10 00 00 00"), Ascii("No Card")), Bytes(9, 0))},
        WriteReadCase{"RfidFindStop",
                      {},
                      "1C AA 82 00 10 00 00 00 52 46 49 44 20 46 69 6E 64 20 53 74 6F 70 00 00",
                      Cat(Cat(H("1C AA 82 00 10 00 00 00"), Ascii("RFID Stopped")), Bytes(4, 0))}),
    [](const auto& info) { return std::string(info.param.name); });

// Offsets count from the end of the 5-byte head. 980 is 0x3D4, stored as D4 03 00 00, and the
// first record opens with 0x352 followed by the same 980.
TEST_F(SessionTest, CleanInfoLayout) {
    const Bytes r = Reply("1D 52 88");
    ASSERT_EQ(r.size(), 5u + 72u);
    // Clean counts 3 at 16, most prints 980 at 20, records from 32.
    EXPECT_EQ(Bytes(r.begin() + 5 + 16, r.begin() + 5 + 24), H("03 00 00 00 D4 03 00 00"));
    EXPECT_EQ(Bytes(r.begin() + 5 + 32, r.begin() + 5 + 40), H("52 03 00 00 D4 03 00 00"));
}

// From mode 1, 1D 02 45 is echoed and asks for a restart, just like 1D 02 40.
TEST_F(SessionTest, FactoryRestoreRestartsToo) {
    Reply(kModeSelect1);
    const FeedResult r = Feed(H("1D 02 45"));
    EXPECT_EQ(Joined(r), H("1D 02 45"));
    EXPECT_TRUE(r.restart);
}

}  // namespace
}  // namespace prn::sim
