/*
 * Checks the reply-framing helpers of the printer link. They recognise a one-byte refusal, match a
 * reply's first three bytes against the command it answers, read the data lengths that record and
 * item replies announce, and collect a record that arrives in pieces with RecordGatherer. Each
 * test feeds fixed byte vectors and checks only the helpers' return values and the gatherer's
 * counters.
 */
#include "link/reply.h"

#include <gtest/gtest.h>

#include "tests/support/bytes.h"

namespace prn {
namespace {

using test::Bytes;
using test::Cat;
using test::Repeat;

TEST(ReplyFraming, RefusalIsExactlyOneE) {
    const Bytes e{0x45};
    const Bytes longer{0x45, 0x00};
    const Bytes other{0x46};
    EXPECT_TRUE(RefusalReply(e.data(), e.size()));
    EXPECT_FALSE(RefusalReply(longer.data(), longer.size()));
    EXPECT_FALSE(RefusalReply(other.data(), other.size()));
    // A refusal needs both a pointer and a length of exactly one, so a zero length with a valid
    // pointer fails, and so does a null pointer with length one.
    EXPECT_FALSE(RefusalReply(e.data(), 0));
    EXPECT_FALSE(RefusalReply(nullptr, 1));
}

TEST(ReplyFraming, EchoComparesTheFirstThreeBytesOnly) {
    const Bytes command{0x1C, 0x72, 0x50, 0x00, 0, 0, 0, 0};
    struct Case {
        Bytes reply;
        bool echoes;
    } cases[] = {
        {{0x1C, 0x72, 0x50, 0x01}, true},
        {{0x1C, 0x72, 0x50}, true},
        {{0x1C, 0x72, 0x51, 0x00}, false},
        {{0x1C, 0x72}, false},
        {{0x45}, false},
        {{}, false},
    };
    // A reply of exactly three matching bytes counts as an echo and the fourth byte is ignored;
    // two bytes, the refusal byte or an empty reply do not.
    for (const auto& c : cases)
        EXPECT_EQ(EchoesCommand(c.reply.data(), c.reply.size(), command.data(), command.size()),
                  c.echoes)
            << test::HexDump(c.reply);
}

TEST(ReplyFraming, RecordCompleteOnlyWithAllAnnouncedBytes) {
    // The header is 6 bytes and announces 20 data bytes, so a record is complete at 26 bytes and
    // 25 is one short.
    const Bytes head{0x1D, 0x03, 0x07, 0x01, 0x00, 0x14};  // 20 data bytes announced
    const Bytes full = Cat({head, Repeat('x', 20)});
    EXPECT_EQ(RecordDataLength(full.data(), full.size()), 20);
    EXPECT_FALSE(RecordComplete(full.data(), 25));
    EXPECT_TRUE(RecordComplete(full.data(), 26));
    // A piece too short to hold the length announces nothing and is not complete.
    EXPECT_EQ(RecordDataLength(full.data(), 5), 0);
    EXPECT_FALSE(RecordComplete(full.data(), 5));
}

TEST(ReplyFraming, GathererAppendsPiecesUntilComplete) {
    const Bytes full = Cat({{0x1D, 0x03, 0x07, 0x01, 0x00, 0x14}, Repeat('v', 20)});
    RecordGatherer g;
    // Four bytes do not yet hold the length, and 14 hold it but fall short of 26; the last 12
    // bring the total to exactly 26.
    EXPECT_FALSE(g.Append(full.data(), 4));  // not even the length yet
    EXPECT_FALSE(g.Append(full.data() + 4, 10));
    EXPECT_TRUE(g.Append(full.data() + 14, 12));
    EXPECT_EQ(g.Kept(), 26u);
    EXPECT_TRUE(test::SameBytes({g.Data(), g.Kept()}, full));
}

TEST(ReplyFraming, GathererCutsARecordLongerThanItsBufferButStillCompletes) {
    // 100 data bytes announced: 106 in all, only 64 can be kept.
    const Bytes full = Cat({{0x1D, 0x03, 0x07, 0x01, 0x00, 100}, Repeat('w', 100)});
    RecordGatherer g;
    // The pieces of 60 and 46 bytes add up to the 106 announced. Kept stops at kCapacity while
    // Received counts all 106, and Append still reports the record complete; Reset then empties
    // both.
    EXPECT_FALSE(g.Append(full.data(), 60));
    EXPECT_TRUE(g.Append(full.data() + 60, 46));
    EXPECT_EQ(g.Kept(), RecordGatherer::kCapacity);
    EXPECT_EQ(g.Received(), 106u);
    g.Reset();
    EXPECT_EQ(g.Kept(), 0u);
    EXPECT_FALSE(g.Complete());
}

// Bytes 3 and 4, 0x1C and then 0x01, read low byte first give 0x011C. Four bytes cannot hold both,
// so the length reads as 0.
TEST(ReplyFraming, ItemLengthIsLittleEndianAndNeedsFiveBytes) {
    const Bytes r{0x1D, 0x52, 0x74, 0x1C, 0x01, 0xAA};
    EXPECT_EQ(ItemDataLength(r.data(), r.size()), 0x011C);
    EXPECT_EQ(ItemDataLength(r.data(), 4), 0);
}

}  // namespace
}  // namespace prn
