/*
 * Checks BuildCommand and BuildPacket against a hand-written table of command encodings. Each
 * PacketCase row is run four ways: into an allocated buffer, into a caller buffer large enough,
 * into a caller buffer one byte short, and through the owning BuildPacket. RefusedTable covers
 * inputs that give -1 (a payload missing, too long or too short) or 0 (no layout), and checks that
 * nothing is allocated and what becomes of size. The single tests trace the little-endian text
 * length, the 16-bit checksum, an empty but present payload and negative lengths.
 */
#include "link/packets.h"

#include <gtest/gtest.h>

#include "tests/support/bytes.h"

namespace prn {
namespace {

using test::Bytes;
using test::Cat;
using test::Repeat;
using test::SameBytes;
using test::Seq;
using test::Text;

// In the rows, block packets are 0x1C, the command, the type high byte first, then a 4-byte
// little-endian payload length and the payload. Item packets are 0x1D, the command and the type's
// low byte, or both bytes for 0x09xx and 0x0701. Checked WriteItem rows end in a 16-bit sum, low
// byte first: 0x1D + 0x57 + 0x01 + 0x12 + 0x34 = 0xBB gives BB 00, and 0x1D + 0x57 + 0x0D + the
// six digits (309) = 0x1B6 gives B6 01.
struct PacketCase {
    const char* name;
    int32_t command;
    int32_t type;
    Bytes payload;
    Bytes expected;
};

// Every row of the command table, written out by hand.
const PacketCase kPackets[] = {
    {"ReadBlock 0x5000", 0x72, 0x5000, {}, {0x1C, 0x72, 0x50, 0x00, 0, 0, 0, 0}},
    {"ReadBlock 0x8100", 0x72, 0x8100, {}, {0x1C, 0x72, 0x81, 0x00, 0, 0, 0, 0}},
    {"WriteBlock 0x5001 x32", 0x77, 0x5001, Seq(1, 32),
     Cat({{0x1C, 0x77, 0x50, 0x01, 0x20, 0, 0, 0}, Seq(1, 32)})},
    {"WriteBlock 0x4D04 x3",
     0x77,
     0x4D04,
     {9, 8, 7},
     {0x1C, 0x77, 0x4D, 0x04, 3, 0, 0, 0, 9, 8, 7}},
    {"ReadStatusBlock 0x4F00", 0x41, 0x4F00, {}, {0x1C, 0x41, 0x4F, 0x00, 0, 0, 0, 0}},
    {"ReadStatusBlock 0x5000", 0x41, 0x5000, {}, {0x1C, 0x41, 0x50, 0x00, 0, 0, 0, 0}},
    {"ReadItem 0x01", 0x52, 0x01, {}, {0x1D, 0x52, 0x01}},
    {"ReadItem 0x74", 0x52, 0x74, {}, {0x1D, 0x52, 0x74}},
    {"ReadItem 0x82", 0x52, 0x82, {}, {0x1D, 0x52, 0x82}},
    {"ReadItem 0x83", 0x52, 0x83, {}, {0x1D, 0x52, 0x83}},
    {"ReadItem 0x85", 0x52, 0x85, {}, {0x1D, 0x52, 0x85}},
    {"ReadItem 0x0105 takes the low byte", 0x52, 0x0105, {}, {0x1D, 0x52, 0x05}},
    {"ReadItem 0x0902", 0x52, 0x0902, {}, {0x1D, 0x52, 0x09, 0x02}},
    {"ReadItem 0x0905", 0x52, 0x0905, {}, {0x1D, 0x52, 0x09, 0x05}},
    {"WriteItem 1", 0x57, 0x01, {0x12, 0x34}, {0x1D, 0x57, 0x01, 0x12, 0x34, 0xBB, 0x00}},
    {"WriteItem 1 uses two bytes of a longer payload",
     0x57,
     0x01,
     {0xFF, 0xFF, 0x55},
     {0x1D, 0x57, 0x01, 0xFF, 0xFF, 0x73, 0x02}},
    {"WriteItem 6 x17", 0x57, 0x06, Text("ABCDEFGHIJKLMNOPQ"),
     Cat({{0x1D, 0x57, 0x06, 0x11, 0x00}, Text("ABCDEFGHIJKLMNOPQ")})},
    {"WriteItem 13",
     0x57,
     0x0D,
     Text("123456"),
     {0x1D, 0x57, 0x0D, '1', '2', '3', '4', '5', '6', 0xB6, 0x01}},
    {"ReadRecord 0x0701", 0x03, 0x0701, {}, {0x1D, 0x03, 0x07, 0x01}},
    {"ReadRecord other", 0x03, 0x0702, {}, {0x1D, 0x03, 0x02}},
    {"ModeSelect 0", 0x1A00, 0, {}, {0x1D, 0x1A, 0x1B, 0x1C, 0x1D, 'M', 'O', 'D', 'E', 0}},
    {"ModeSelect 1", 0x1A01, 0x77, {1, 2}, {0x1D, 0x1A, 0x1B, 0x1C, 0x1D, 'M', 'O', 'D', 'E', 1}},
    {"ModeSelect 2", 0x1A02, 0, {}, {0x1D, 0x1A, 0x1B, 0x1C, 0x1D, 'M', 'O', 'D', 'E', 2}},
    {"ServiceCommand 0x130", 0x130, 5, {}, {0x1D, 0x01, 0x30}},
    {"ServiceCommand 0x240", 0x240, 0, {}, {0x1D, 0x02, 0x40}},
    {"EscICommand", 0x1B49, 0, {}, Cat({{0x1B, 0x49, 0, 0, 0x08}, Repeat(0, 11)})},
    {"Rfid find card",
     0xAA,
     0x8000,
     {},
     Cat({{0x1C, 0xAA, 0x80, 0x00, 0x10, 0, 0, 0}, Text("RFID Find Card"), Repeat(0, 2)})},
    {"Rfid get status",
     0xAA,
     0x8100,
     {},
     Cat({{0x1C, 0xAA, 0x81, 0x00, 0x10, 0, 0, 0}, Text("RFID Get Status"), Repeat(0, 1)})},
    {"Rfid find stop",
     0xAA,
     0x8200,
     {},
     Cat({{0x1C, 0xAA, 0x82, 0x00, 0x10, 0, 0, 0}, Text("RFID Find Stop"), Repeat(0, 2)})},
};

class PacketTable : public ::testing::TestWithParam<PacketCase> {};

// An empty payload is passed as null to reach the no-payload path. A null buffer asks BuildCommand
// to allocate one, which must then be released with FreeCommand. The return value and size both
// equal the packet length.
TEST_P(PacketTable, AllocatedBufferHoldsExactlyThePacket) {
    const auto& c = GetParam();
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    const uint8_t* payload = c.payload.empty() ? nullptr : c.payload.data();
    const int r = BuildCommand(c.command, c.type, payload, static_cast<int32_t>(c.payload.size()),
                               &buffer, &size);
    ASSERT_EQ(r, static_cast<int>(c.expected.size()));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(size, r);
    EXPECT_TRUE(SameBytes({buffer, static_cast<size_t>(size)}, c.expected));
    FreeCommand(buffer);
}

// The largest packet in the table is 40 bytes, so 64 always fits. The buffer pointer must stay the
// same, and the 0xEE byte right after the packet shows nothing was written past it.
TEST_P(PacketTable, CallerBufferGetsPacketAtItsStartAndKeepsTheRest) {
    const auto& c = GetParam();
    Bytes area(64, 0xEE);
    uint8_t* buffer = area.data();
    int32_t size = static_cast<int32_t>(area.size());
    const int r = BuildCommand(c.command, c.type, c.payload.empty() ? nullptr : c.payload.data(),
                               static_cast<int32_t>(c.payload.size()), &buffer, &size);
    ASSERT_EQ(r, static_cast<int>(c.expected.size()));
    EXPECT_EQ(buffer, area.data());
    EXPECT_EQ(size, r);
    EXPECT_TRUE(SameBytes({area.data(), c.expected.size()}, c.expected));
    EXPECT_EQ(area[c.expected.size()], 0xEE);
}

// With a capacity one byte short the call returns -1, and the pointer, the size and every byte of
// the area stay as they were.
TEST_P(PacketTable, CallerBufferOneByteShortIsRefusedUntouched) {
    const auto& c = GetParam();
    Bytes area(64, 0xEE);
    uint8_t* buffer = area.data();
    const int32_t capacity = static_cast<int32_t>(c.expected.size()) - 1;
    int32_t size = capacity;
    EXPECT_EQ(BuildCommand(c.command, c.type, c.payload.empty() ? nullptr : c.payload.data(),
                           static_cast<int32_t>(c.payload.size()), &buffer, &size),
              -1);
    EXPECT_EQ(buffer, area.data());
    EXPECT_EQ(size, capacity);
    EXPECT_EQ(area, Bytes(64, 0xEE));
}

// BuildPacket must produce the same bytes as an owned container.
TEST_P(PacketTable, OwningFormMatches) {
    const auto& c = GetParam();
    EXPECT_TRUE(SameBytes(BuildPacket(c.command, c.type, c.payload), c.expected));
}

INSTANTIATE_TEST_SUITE_P(CommandTable, PacketTable, ::testing::ValuesIn(kPackets),
                         [](const auto& info) {
                             // gtest accepts only letters, digits and underscores in names, so
                             // every other character becomes '_'.
                             std::string n;
                             for (char ch : std::string(info.param.name))
                                 n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

// One input that BuildCommand refuses, with the result and the size it must leave.
struct RefusedCase {
    const char* name;
    int32_t command;
    int32_t type;
    Bytes payload;
    bool nullPayload;
    int expectedResult;
    int32_t sizeAfter;  // the caller's size was 77 before the call
};

// -1 is for a payload that is missing, too long or too short, and size stays 77. 0 is for
// combinations with no layout. Size is set to 0 only for a WriteItem with a payload whose type has
// no layout (0x74, 2); otherwise it stays 77.
const RefusedCase kRefused[] = {
    {"WriteBlock 33 bytes", 0x77, 0x5001, Repeat(1, 33), false, -1, 77},
    {"WriteBlock missing payload", 0x77, 0x5001, {}, true, -1, 77},
    {"WriteItem 1 missing payload", 0x57, 0x01, {}, true, -1, 77},
    {"WriteItem 6 missing payload", 0x57, 0x06, {}, true, -1, 77},
    {"WriteItem 13 missing payload", 0x57, 0x0D, {}, true, -1, 77},
    {"WriteItem 0x74 missing payload", 0x57, 0x74, {}, true, -1, 77},
    {"WriteItem 13 above 32 bytes", 0x57, 0x0D, Repeat('1', 33), false, -1, 77},
    {"WriteItem 13 below its six bytes", 0x57, 0x0D, Text("12345"), false, -1, 77},
    {"WriteItem 1 below its two bytes", 0x57, 0x01, {0x12}, false, -1, 77},
    {"WriteItem 0x74 has no layout", 0x57, 0x74, Repeat(0, 28), false, 0, 0},
    {"WriteItem 2 unknown", 0x57, 0x02, {1, 2}, false, 0, 0},
    {"Restore variant 0x245", 0x245, 0, {}, true, 0, 77},
    {"Clear clean record 0x252", 0x252, 0, {}, true, 0, 77},
    {"Clean info request 0x5288", 0x5288, 0, {}, true, 0, 77},
    {"Rfid unknown type", 0xAA, 0x8300, {}, true, 0, 77},
    {"Unknown command", 0x99, 0, {}, true, 0, 77},
};

class RefusedTable : public ::testing::TestWithParam<RefusedCase> {};

// The buffer starts null and must stay null for every refusal, and BuildPacket returns empty for
// the same input.
TEST_P(RefusedTable, ResultAndSizeAsDocumented) {
    const auto& c = GetParam();
    uint8_t* buffer = nullptr;
    int32_t size = 77;
    EXPECT_EQ(BuildCommand(c.command, c.type, c.nullPayload ? nullptr : c.payload.data(),
                           static_cast<int32_t>(c.payload.size()), &buffer, &size),
              c.expectedResult);
    EXPECT_EQ(buffer, nullptr) << "nothing may be allocated";
    EXPECT_EQ(size, c.sizeAfter);
    EXPECT_TRUE(BuildPacket(c.command, c.type,
                            c.nullPayload ? std::span<const uint8_t>() : std::span(c.payload))
                    .empty());
}

INSTANTIATE_TEST_SUITE_P(Failures, RefusedTable, ::testing::ValuesIn(kRefused),
                         [](const auto& info) {
                             std::string n;
                             for (char ch : std::string(info.param.name))
                                 n += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return n;
                         });

// 300 = 0x012C, so the length field reads 2C 01; the packet is 5 header bytes plus 300.
TEST(Packets, WriteItemTextLengthFieldIsLittleEndianForLongPayloads) {
    const Bytes payload(300, 0x41);
    const Bytes p = BuildPacket(cmd::WriteItem, type::WriteItemText, payload);
    ASSERT_EQ(p.size(), 305u);
    EXPECT_EQ(p[3], 0x2C);
    EXPECT_EQ(p[4], 0x01);
}

TEST(Packets, ChecksumWrapsAtSixteenBits) {
    // 0x1D + 0x57 + 0x0D + 6 * 0xFF = 0x67B: the high byte must be kept.
    const Bytes p = BuildPacket(cmd::WriteItem, type::WriteItemPassword, Repeat(0xFF, 6));
    // 3 header bytes, 6 payload bytes and 2 checksum bytes, with the checksum stored low byte
    // first.
    ASSERT_EQ(p.size(), 11u);
    EXPECT_EQ(p[9], 0x7B);
    EXPECT_EQ(p[10], 0x06);
}

// A present pointer with length 0 is accepted, unlike a null payload, and gives the 8-byte header
// with a zero length.
TEST(Packets, WriteBlockWithEmptyPresentPayloadIsHeaderOnly) {
    const uint8_t dummy = 0;
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    ASSERT_EQ(BuildCommand(cmd::WriteBlock, 0x5000, &dummy, 0, &buffer, &size), 8);
    EXPECT_TRUE(SameBytes({buffer, 8}, Bytes{0x1C, 0x77, 0x50, 0x00, 0, 0, 0, 0}));
    FreeCommand(buffer);
}

// A negative length gives -1 for both the block and the text layouts, with nothing allocated.
TEST(Packets, NegativePayloadLengthIsRefused) {
    const uint8_t data[4] = {};
    uint8_t* buffer = nullptr;
    int32_t size = 0;
    EXPECT_EQ(BuildCommand(cmd::WriteBlock, 0x5000, data, -1, &buffer, &size), -1);
    EXPECT_EQ(BuildCommand(cmd::WriteItem, type::WriteItemText, data, -4, &buffer, &size), -1);
    EXPECT_EQ(buffer, nullptr);
}

}  // namespace
}  // namespace prn
