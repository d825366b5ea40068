// The module's replies read from their bytes alone: discovery records put
// together from datagrams, and the status data of a status reply.

#include "link/module_reply.h"

#include <gtest/gtest.h>

#include "tests/support/bytes.h"

namespace prn {
namespace {

using test::Bytes;
using test::SameBytes;
using test::Seq;
using Step = ModuleRecordAssembler::Step;

TEST(ModuleRecordAssembler, RecordsCompleteWholeOrInPieces) {
    const Bytes first = Seq(0x10, kModuleRecordSize);
    const Bytes second = Seq(0x80, kModuleRecordSize);
    ModuleRecordAssembler records;
    EXPECT_EQ(records.Add(first.data(), first.size()), Step::Complete);
    EXPECT_TRUE(SameBytes(records.Record(), first));
    EXPECT_EQ(records.Missing(), kModuleRecordSize);

    EXPECT_EQ(records.Add(second.data(), 20), Step::Partial);
    EXPECT_EQ(records.Missing(), 16u);
    EXPECT_EQ(records.Add(nullptr, 0), Step::Partial);  // an empty datagram adds nothing
    EXPECT_EQ(records.Add(second.data() + 20, 16), Step::Complete);
    EXPECT_TRUE(SameBytes(records.Record(), second));
}

TEST(ModuleRecordAssembler, DatagramLargerThanTheMissingPartIsInvalid) {
    const Bytes record = Seq(1, kModuleRecordSize);
    ModuleRecordAssembler records;
    EXPECT_EQ(records.Add(record.data(), 20), Step::Partial);
    // Only the 16 missing bytes are there to read; the datagram had 36.
    EXPECT_EQ(records.Add(record.data(), kModuleRecordSize), Step::Invalid);
    EXPECT_EQ(records.Add(record.data(), kModuleRecordSize + 1), Step::Invalid);
}

TEST(ModuleStatusReply, StatusDataAreBytesThreeToTheSecondToLast) {
    struct Case {
        size_t length, capacity;
        int announced;
        size_t copied;
    };
    const Case cases[] = {
        {10, 40, 6, 6},                    // bytes 3 to 8
        {3, 40, 0, 0},                     // under 4 bytes: nothing
        {4, 40, 0, 0},  {64, 40, 60, 40},  // at most 40 used
        {64, 7, 60, 7},                    // and no more than the caller holds
    };
    for (const Case& c : cases) {
        const Bytes reply = Seq(0, c.length);
        Bytes out(kModuleStatusMax + 1, 0xEE);
        EXPECT_EQ(ReadModuleStatus(reply.data(), reply.size(), out.data(), c.capacity), c.announced)
            << c.length;
        Bytes expected = Seq(3, c.copied);
        expected.resize(out.size(), 0xEE);
        EXPECT_TRUE(SameBytes(out, expected)) << c.length << " " << c.capacity;
    }
    EXPECT_EQ(ReadModuleStatus(Seq(0, 10).data(), 10, nullptr, 0), 6);
}

}  // namespace
}  // namespace prn
