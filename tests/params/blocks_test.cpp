/*
 * Checks the block layer of the printer settings: DecodeReply copies the data part of a printer
 * reply into the image of one block, BlockImage exposes that image as bytes, WriteRequestFor turns
 * an image back into a write payload, and the field getters and setters read and write numbers
 * inside an image. Decoding a block records it in KnownBlocks, which ClearBlocks resets along with
 * the images. The cases pin where data starts in each reply shape, how far a short or lying reply
 * is trusted, and the command and type numbers BlockTable holds for each block.
 */
#include "params/blocks.h"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/bytes.h"

namespace prn {
namespace {

using test::Bytes;
using test::Cat;
using test::Repeat;
using test::SameBytes;
using test::Seq;
using test::Text;

// BlockImage returns a view into the settings (the short-reply test writes through it), so copying
// the bytes out gives a snapshot that later decodes cannot change.
Bytes ImageBytes(const PrinterSettings& s, BlockMask bit) {
    auto img = BlockImage(s, bit);
    return Bytes(img.begin(), img.end());
}

// One 32-byte block reply: header byte 1 equals the block's read command and bytes 2 and 3 its
// read type as listed in the BlockTable test, and byte 4 is 0x20, the same 32 as the data that
// follows.
struct Block32Case {
    BlockMask bit;
    Bytes header;  // the 8 reply bytes before the data, as the printer echoes them
};

// These sixteen blocks share the 8-byte header and 32-byte data layout; serials, version record,
// model text, capability and clean info have other shapes and get their own tests.
const Block32Case kBlock32[] = {
    {bits::OptionStatusBlock, {0x1C, 0x41, 0x4F, 0x00, 0x20, 0, 0, 0}},
    {bits::PrinterSetupBlock, {0x1C, 0x72, 0x50, 0x00, 0x20, 0, 0, 0}},
    {bits::VerticalShiftBlock, {0x1C, 0x72, 0x50, 0x01, 0x20, 0, 0, 0}},
    {bits::CounterBlock, {0x1C, 0x72, 0x49, 0x00, 0x20, 0, 0, 0}},
    {bits::RibbonFilmBlock, {0x1C, 0x72, 0x52, 0x00, 0x20, 0, 0, 0}},
    {bits::CardSetupBlock, {0x1C, 0x72, 0x43, 0x00, 0x20, 0, 0, 0}},
    {bits::ImageBlock, {0x1C, 0x72, 0x47, 0x00, 0x20, 0, 0, 0}},
    {bits::CardTypeBlock, {0x1C, 0x72, 0x48, 0x00, 0x20, 0, 0, 0}},
    {bits::MaintCounterBlock, {0x1C, 0x72, 0x4D, 0x01, 0x20, 0, 0, 0}},
    {bits::PrintPositionBlock, {0x1C, 0x72, 0x4D, 0x02, 0x20, 0, 0, 0}},
    {bits::EthernetBlock, {0x1C, 0x72, 0x45, 0x00, 0x20, 0, 0, 0}},
    {bits::EthernetExtBlock, {0x1C, 0x72, 0x45, 0x01, 0x20, 0, 0, 0}},
    {bits::StatusBlock, {0x1C, 0x41, 0x50, 0x00, 0x20, 0, 0, 0}},
    {bits::BootVersionBlock, {0x1C, 0x72, 0x49, 0x02, 0x20, 0, 0, 0}},
    {bits::SystemConfigBlock, {0x1C, 0x72, 0x50, 0x02, 0x20, 0, 0, 0}},
    {bits::OptionSetupBlock, {0x1C, 0x72, 0x4D, 0x04, 0x20, 0, 0, 0}},
};

// Each test runs once per kBlock32 entry, through the instantiation further down.
class Block32Decode : public ::testing::TestWithParam<Block32Case> {};

TEST_P(Block32Decode, DataBytesEightToThirtyNineFillTheImage) {
    PrinterSettings s;
    // The 4 trailing 0x99 bytes make the reply 44 bytes long; a result of 32 and an image equal to
    // the 0x40 sequence show that decoding stops at the image size instead of following the reply
    // length.
    const Bytes reply = Cat({GetParam().header, Seq(0x40, 32), Repeat(0x99, 4)});
    EXPECT_EQ(DecodeReply(s, GetParam().bit, reply.data(), reply.size()), 32u);
    EXPECT_TRUE(SameBytes(ImageBytes(s, GetParam().bit), Seq(0x40, 32)));
}

TEST_P(Block32Decode, ShortReplyFillsOnlyWhatArrivedAndKeepsTheRest) {
    PrinterSettings s;
    auto img = BlockImage(s, GetParam().bit);
    // Marks every image byte with 0x77 through the view, so any byte the decode does not write
    // stays visible.
    std::memset(img.data(), 0x77, img.size());
    // 8 header bytes plus 5 data bytes: only image bytes 0 to 4 should change, and the result is
    // 5.
    const Bytes reply = Cat({GetParam().header, Seq(0x40, 5)});
    EXPECT_EQ(DecodeReply(s, GetParam().bit, reply.data(), reply.size()), 5u);
    EXPECT_TRUE(SameBytes(ImageBytes(s, GetParam().bit), Cat({Seq(0x40, 5), Repeat(0x77, 27)})));
    // Header only, or less: the image is untouched.
    EXPECT_EQ(DecodeReply(s, GetParam().bit, reply.data(), 8), 0u);
    EXPECT_EQ(DecodeReply(s, GetParam().bit, reply.data(), 3), 0u);
    // The two empty decodes neither cleared nor overwrote anything, so the image is exactly as
    // after the 5-byte decode.
    EXPECT_TRUE(SameBytes(ImageBytes(s, GetParam().bit), Cat({Seq(0x40, 5), Repeat(0x77, 27)})));
}

INSTANTIATE_TEST_SUITE_P(EveryBlock, Block32Decode, ::testing::ValuesIn(kBlock32));

TEST(BlockDecode, ModelIdTextTakesTheAnnouncedLength) {
    PrinterSettings s;
    // Header bytes 4 and 5 hold the text length low byte first; here 5, so only the first five of
    // the 8 characters that follow are kept.
    const Bytes reply = Cat({{0x1C, 0x72, 0x81, 0x00, 0x05, 0x00}, Text("Q730-XYZ")});
    EXPECT_EQ(DecodeReply(s, bits::ModelIdText, reply.data(), reply.size()), 5u);
    ASSERT_TRUE(s.ModelIdText.has_value());
    EXPECT_EQ(*s.ModelIdText, "Q730-");
}

// The length is read as a signed 16-bit value: 0xFFFF is -1 and 0x8000 is -32768, and both clear
// the text to nullopt; 0x03E8 is 1000, more than the 2 bytes present, so those 2 are kept; a
// 5-byte reply lacks the high length byte and leaves the text alone.
TEST(BlockDecode, ModelIdTextLyingLengths) {
    struct Case {
        const char* name;
        Bytes reply;
        std::optional<std::string> expected;
    } cases[] = {
        {"minus one: no text", {0x1C, 0x72, 0x81, 0x00, 0xFF, 0xFF, 'A'}, std::nullopt},
        {"below minus one: no text", {0x1C, 0x72, 0x81, 0x00, 0x00, 0x80, 'A'}, std::nullopt},
        {"longer than the reply: what arrived",
         Cat({{0x1C, 0x72, 0x81, 0x00, 0xE8, 0x03}, Text("AB")}), std::string("AB")},
        {"zero length: empty text", {0x1C, 0x72, 0x81, 0x00, 0x00, 0x00}, std::string()},
        {"no whole length field: previous text kept",
         {0x1C, 0x72, 0x81, 0x00, 0x05},
         std::string("old")},
    };
    for (const auto& c : cases) {
        PrinterSettings s;
        // Seeding "old" lets each case show whether the decode cleared, replaced or kept the text.
        s.ModelIdText = "old";
        DecodeReply(s, bits::ModelIdText, c.reply.data(), c.reply.size());
        EXPECT_EQ(s.ModelIdText, c.expected) << c.name;
    }
}

// Serials start at reply offset 6 and are capped at 16 bytes, so the extra "QRS" after the sixteen
// letters must not be copied.
TEST(BlockDecode, SerialsTakeAtMostSixteenBytesFromOffsetSixAndStayTerminated) {
    struct Case {
        BlockMask bit;
        Bytes header;
    } cases[] = {
        {bits::HeadSerialBlock, {0x1D, 0x52, 0x09, 0x05, 0x11, 0x00}},
        {bits::PrinterSerialBlock, {0x1D, 0x52, 0x09, 0x02, 0x10, 0x00}},
    };
    for (const auto& c : cases) {
        PrinterSettings s;
        const Bytes sixteen = Text("ABCDEFGHIJKLMNOP");
        const Bytes reply = Cat({c.header, sixteen, Text("QRS")});
        EXPECT_EQ(DecodeReply(s, c.bit, reply.data(), reply.size()), 16u);
        auto img = BlockImage(s, c.bit);
        EXPECT_EQ(std::memcmp(img.data(), sixteen.data(), 16), 0);
        // The zero after the field is always there.
        const uint8_t* raw =
            c.bit == bits::HeadSerialBlock ? s.HeadSerialBlock.data() : s.PrinterSerialBlock.data();
        const size_t whole =
            c.bit == bits::HeadSerialBlock ? s.HeadSerialBlock.size() : s.PrinterSerialBlock.size();
        // The last byte of the stored array is zero and strlen stops at 16, so the array is at
        // least 17 bytes and the copy never fills its terminator.
        EXPECT_EQ(raw[whole - 1], 0);
        EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(raw)), 16u);

        // A shorter serial does not keep the tail of the previous one.
        const Bytes shorter = Cat({c.header, Text("XY")});
        // Decoding "XY" must zero the rest of the array; otherwise strlen would still see
        // "XYCDEFGHIJKLMNOP" from the previous serial.
        EXPECT_EQ(DecodeReply(s, c.bit, shorter.data(), shorter.size()), 2u);
        EXPECT_STREQ(reinterpret_cast<const char*>(raw), "XY");
        // A reply without data leaves an empty serial.
        EXPECT_EQ(DecodeReply(s, c.bit, shorter.data(), 5), 0u);
        // Only 5 of the 6 header bytes arrived, so nothing is copied, yet the serial is emptied,
        // unlike the 32-byte blocks, which keep their image on a short reply.
        EXPECT_STREQ(reinterpret_cast<const char*>(raw), "");
    }
}

TEST(BlockDecode, CapabilityTakesReplyBytesFiveToTen) {
    PrinterSettings s;
    // The capability header is 5 bytes; the 12-byte reply has 7 data bytes but the image takes 6,
    // so the last byte (value 7) is dropped.
    const Bytes reply{0x1D, 0x52, 0x85, 0x06, 0x00, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(DecodeReply(s, bits::CapabilityBlock, reply.data(), reply.size()), 6u);
    EXPECT_TRUE(SameBytes(ImageBytes(s, bits::CapabilityBlock), Bytes{1, 2, 3, 4, 5, 6}));
    PrinterSettings t;
    t.CapabilityBlock.fill(0xCC);
    // An 8-byte reply carries only data bytes 5 to 7, so 3 bytes are written and image bytes 3 to
    // 5 keep 0xCC.
    EXPECT_EQ(DecodeReply(t, bits::CapabilityBlock, reply.data(), 8), 3u);
    EXPECT_TRUE(SameBytes(ImageBytes(t, bits::CapabilityBlock), Bytes{1, 2, 3, 0xCC, 0xCC, 0xCC}));
}

TEST(BlockDecode, ShorterVersionRecordKeepsNothingOfTheLongerOne) {
    PrinterSettings s;
    // The header's last two bytes, 0x00 and 12 here, announce the 12 characters that follow.
    const Bytes first = Cat({{0x1D, 0x03, 0x07, 0x01, 0x00, 12}, Text("Q730;V1.234;")});
    EXPECT_EQ(DecodeReply(s, bits::VersionRecord, first.data(), first.size()), 12u);
    const Bytes second = Cat({{0x1D, 0x03, 0x07, 0x01, 0x00, 7}, Text("Q7;V2.0")});
    EXPECT_EQ(DecodeReply(s, bits::VersionRecord, second.data(), second.size()), 7u);
    // The 7-character record reads back as a string only if the tail of the 12-character record
    // was zeroed.
    EXPECT_STREQ(reinterpret_cast<const char*>(s.VersionRecord.data()), "Q7;V2.0");
}

TEST(BlockDecode, ADecodedBlockIsKnownUntilTheBlocksAreCleared) {
    PrinterSettings s;
    const Bytes reply = Cat({{0x1C, 0x72, 0x50, 0x02, 0x20, 0, 0, 0}, Repeat(1, 32)});
    DecodeReply(s, bits::SystemConfigBlock, reply.data(), reply.size());
    // RestartAfterWrite is an action bit with no decoder (see the action-bit test), so decoding
    // with it must not add to KnownBlocks.
    DecodeReply(s, bits::RestartAfterWrite, reply.data(), reply.size());
    EXPECT_EQ(s.KnownBlocks, bits::SystemConfigBlock);
    EXPECT_TRUE(BlocksKnown(s, bits::SystemConfigBlock));
    // BlocksKnown needs every bit of the mask known, so the missing ImageBlock makes it false.
    EXPECT_FALSE(BlocksKnown(s, bits::SystemConfigBlock | bits::ImageBlock));
    ClearBlocks(s);
    EXPECT_EQ(s.KnownBlocks, 0u);
}

TEST(BlockDecode, VersionRecordLongerThanTheGatheringBufferKeepsTheImageTerminated) {
    PrinterSettings s;
    const Bytes huge = Cat({{0x1D, 0x03, 0x07, 0x01, 0x00, 200}, Repeat('v', 200)});
    // 200 bytes are announced and delivered but only 58 are taken, and every later byte up to
    // kVersionRecordSize is zero, so the record stays terminated.
    EXPECT_EQ(DecodeReply(s, bits::VersionRecord, huge.data(), huge.size()), 58u);
    for (size_t i = 58; i < kVersionRecordSize; ++i) EXPECT_EQ(s.VersionRecord[i], 0) << i;
    // A length field announcing more than arrived takes what arrived.
    PrinterSettings t;
    const Bytes lying = Cat({{0x1D, 0x03, 0x07, 0x01, 0x7F, 0xFF}, Text("AB")});
    EXPECT_EQ(DecodeReply(t, bits::VersionRecord, lying.data(), lying.size()), 2u);
    // 5 bytes are shorter than the 6-byte header, so nothing is decoded.
    EXPECT_EQ(DecodeReply(t, bits::VersionRecord, lying.data(), 5), 0u);
}

TEST(BlockDecode, CleanInfoTakesAtMostSeventyTwoBytesFromOffsetFive) {
    PrinterSettings s;
    const Bytes reply = Cat({{0x1D, 0x52, 0x88, 0x50, 0x00}, Seq(1, 80)});
    // Data starts at offset 5 and is capped at 72 bytes: of the 80 values sent, 1 to 72 are kept.
    EXPECT_EQ(DecodeReply(s, bits::CleanInfoBlock, reply.data(), reply.size()), 72u);
    EXPECT_TRUE(SameBytes(ImageBytes(s, bits::CleanInfoBlock), Seq(1, 72)));
    PrinterSettings t;
    // The length field 0xFFFF is not trusted; the decode copies the 10 bytes that arrived.
    const Bytes lying = Cat({{0x1D, 0x52, 0x88, 0xFF, 0xFF}, Seq(1, 10)});
    EXPECT_EQ(DecodeReply(t, bits::CleanInfoBlock, lying.data(), lying.size()), 10u);
}

TEST(BlockDecode, ActionBitsAndUnknownBitsDecodeNothing) {
    PrinterSettings s;
    const Bytes reply = Cat({{0x1C, 0x72, 0, 0, 0, 0, 0, 0}, Repeat(1, 32)});
    // Action bits, 0x10 and the empty mask have no image to fill, so each returns 0 even for a
    // full 32-byte reply.
    for (BlockMask bit : {bits::RestartAfterWrite, bits::EscIAfterWrite, bits::CustomerChars,
                          BlockMask{0x10}, BlockMask{0}})
        EXPECT_EQ(DecodeReply(s, bit, reply.data(), reply.size()), 0u) << std::hex << bit;
}

// Each row gives read command, read type, write command and write type; a write command of 0 marks
// a block that cannot be written, and the two action bits have no commands at all.
TEST(BlockTable, ReadAndWriteCommandsAsTheProtocolDefines) {
    struct Row {
        BlockMask bit;
        int32_t readCommand, readType, writeCommand, writeType;
    } rows[] = {
        {bits::OptionStatusBlock, 0x41, 0x4F00, 0, 0},
        {bits::PrinterSetupBlock, 0x72, 0x5000, 0x77, 0x5000},
        {bits::VerticalShiftBlock, 0x72, 0x5001, 0x77, 0x5001},
        {bits::CounterBlock, 0x72, 0x4900, 0x77, 0x4900},
        {bits::RibbonFilmBlock, 0x72, 0x5200, 0x77, 0x5200},
        {bits::CardSetupBlock, 0x72, 0x4300, 0x77, 0x4300},
        {bits::ImageBlock, 0x72, 0x4700, 0x77, 0x4700},
        {bits::CardTypeBlock, 0x72, 0x4800, 0x77, 0x4800},
        {bits::MaintCounterBlock, 0x72, 0x4D01, 0x77, 0x4D01},
        {bits::PrintPositionBlock, 0x72, 0x4D02, 0x77, 0x4D02},
        {bits::EthernetBlock, 0x72, 0x4500, 0x77, 0x4500},
        {bits::EthernetExtBlock, 0x72, 0x4501, 0x77, 0x4501},
        {bits::StatusBlock, 0x41, 0x5000, 0, 0},
        {bits::BootVersionBlock, 0x72, 0x4902, 0x77, 0x4902},
        {bits::SystemConfigBlock, 0x72, 0x5002, 0x77, 0x5002},
        {bits::HeadSerialBlock, 0x52, 0x0905, 0x57, 0x06},
        {bits::PrinterSerialBlock, 0x52, 0x0902, 0, 0},
        {bits::RestartAfterWrite, 0, 0, 0, 0},
        {bits::EscIAfterWrite, 0, 0, 0, 0},
        {bits::VersionRecord, 0x03, 0x0701, 0, 0},
        {bits::ModelIdText, 0x72, 0x8100, 0, 0},
        {bits::CapabilityBlock, 0x52, 0x85, 0, 0},
        {bits::OptionSetupBlock, 0x72, 0x4D04, 0x77, 0x4D04},
        {bits::CleanInfoBlock, 0x5288, 0, 0, 0},
    };
    // Matching the count means the table cannot hold an entry this list does not check.
    ASSERT_EQ(BlockTable().size(), std::size(rows));
    for (const auto& r : rows) {
        const BlockInfo* b = FindBlock(r.bit);
        // FindBlock returns null for a bit with no table entry.
        ASSERT_NE(b, nullptr) << std::hex << r.bit;
        EXPECT_EQ(b->readCommand, r.readCommand) << b->name;
        EXPECT_EQ(b->readType, r.readType) << b->name;
        EXPECT_EQ(b->writeCommand, r.writeCommand) << b->name;
        EXPECT_EQ(b->writeType, r.writeType) << b->name;
    }
}

TEST(BlockEncode, WrittenBlocksSendTheirWholeImage) {
    PrinterSettings s;
    for (const auto& b : BlockTable()) {
        auto img = BlockImage(s, b.bit);
        // Each byte gets i*7 plus the bit, truncated to 8 bits, so a payload taken from the wrong
        // block or offset would not match its image.
        for (size_t i = 0; i < img.size(); ++i) img[i] = static_cast<uint8_t>(i * 7 + b.bit);
    }
    for (const auto& b : BlockTable()) {
        const auto req = WriteRequestFor(s, b.bit);
        // Blocks without a write command give no request; the rest send their image whole,
        // kHeadSerialSize bytes for the head serial and kBlockSize for the others.
        if (b.writeCommand == 0) {
            EXPECT_FALSE(req.has_value()) << b.name;
            continue;
        }
        ASSERT_TRUE(req.has_value()) << b.name;
        const size_t expectedSize = b.bit == bits::HeadSerialBlock ? kHeadSerialSize : kBlockSize;
        EXPECT_EQ(req->payload.size(), expectedSize) << b.name;
        EXPECT_TRUE(SameBytes(req->payload, ImageBytes(s, b.bit))) << b.name;
    }
}

TEST(BlockClear, ZeroesImagesAndCustomerCharsButKeepsModelIdAndFlags) {
    PrinterSettings s;
    for (const auto& b : BlockTable()) {
        auto img = BlockImage(s, b.bit);
        std::fill(img.begin(), img.end(), 0x5A);
    }
    // Everything ClearBlocks might touch is set first, so the checks below tell which parts it
    // reset and which it left.
    s.CustomerCharsRecord.fill(0x5A);
    s.ModelIdText = "model";
    s.ValuesValid = true;
    s.FailedBlocks = bits::ImageBlock;
    s.ServerMode = true;
    ClearBlocks(s);
    // Every image and the customer-characters record must be zero afterwards, while model text,
    // ValuesValid, FailedBlocks and ServerMode keep what was set.
    for (const auto& b : BlockTable())
        for (uint8_t byte : BlockImage(s, b.bit)) EXPECT_EQ(byte, 0) << b.name;
    EXPECT_EQ(s.CustomerCharsRecord, (std::array<uint8_t, kCustomerCharsSize>{}));
    EXPECT_EQ(s.ModelIdText, "model");
    EXPECT_TRUE(s.ValuesValid);
    EXPECT_EQ(s.FailedBlocks, bits::ImageBlock);
    EXPECT_TRUE(s.ServerMode);
}

TEST(FieldAccess, WidthsAndByteOrders) {
    // Bytes 4 to 6 have their top bit set, so the signed getters and the reads running past the
    // seventh byte can both be tried.
    Bytes img = {0x01, 0x02, 0x03, 0x04, 0xFE, 0xFF, 0x80};
    EXPECT_EQ(GetU8(img, 0), 0x01);
    // 0xFE read signed is -2, and bytes FE FF read as a signed 16-bit value are also -2.
    EXPECT_EQ(GetI8(img, 4), -2);
    // Plain getters are little-endian: bytes 01 02 read as 0x0201, while the BE variants read
    // 0x0102.
    EXPECT_EQ(GetU16(img, 0), 0x0201);
    EXPECT_EQ(GetI16(img, 4), -2);
    EXPECT_EQ(GetU24(img, 1), 0x040302u);
    EXPECT_EQ(GetU32(img, 0), 0x04030201u);
    EXPECT_EQ(GetU16BE(img, 0), 0x0102);
    EXPECT_EQ(GetU32BE(img, 0), 0x01020304u);
    // Past the end: zero, never a read outside.
    EXPECT_EQ(GetU32(img, 4), 0u);
    EXPECT_EQ(GetU8(img, 7), 0);
    // Offset SIZE_MAX plus the width would wrap around to a small number; the getter still returns
    // 0, so the bounds check holds under overflow.
    EXPECT_EQ(GetU16(img, SIZE_MAX), 0);

    SetU24(img, 0, 0xABCDEF);
    // SetU24 writes exactly 3 bytes, low first: EF CD AB, leaving byte 3 as 04.
    EXPECT_TRUE(SameBytes({img.data(), 4}, Bytes{0xEF, 0xCD, 0xAB, 0x04}));
    SetU32(img, 4, 1);  // does not fit: nothing written
    EXPECT_TRUE(SameBytes({img.data() + 4, 3}, Bytes{0xFE, 0xFF, 0x80}));
    // Fits exactly into bytes 5 and 6, the last two of the image.
    SetU16(img, 5, 0x1234);
    EXPECT_TRUE(SameBytes({img.data() + 5, 2}, Bytes{0x34, 0x12}));
}

TEST(FieldAccess, AddressesAreStoredLastOctetFirst) {
    PrinterSettings s;
    // Octets 10, 1, 168, 192 at bytes 5 to 8 read back in reverse order, which relies on IpAddress
    // being offset 5.
    s.EthernetBlock[5] = 10;
    s.EthernetBlock[6] = 1;
    s.EthernetBlock[7] = 168;
    s.EthernetBlock[8] = 192;
    EXPECT_EQ(GetIpv4(s.EthernetBlock, field::Ethernet::IpAddress),
              (std::array<uint8_t, 4>{192, 168, 1, 10}));
    // SubnetMask sits at offset 15; the mask given as 255, 255, 255, 0 is stored as 0, 255, 255,
    // 255.
    SetIpv4(s.EthernetBlock, field::Ethernet::SubnetMask, {255, 255, 255, 0});
    EXPECT_TRUE(SameBytes({s.EthernetBlock.data() + 15, 4}, Bytes{0, 255, 255, 255}));

    // The MAC at offset 1 of the extended block is stored reversed as well, and GetMac undoes the
    // reversal.
    SetMac(s.EthernetExtBlock, field::EthernetExt::MacAddress,
           {0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
    EXPECT_TRUE(
        SameBytes({s.EthernetExtBlock.data() + 1, 6}, Bytes{0x55, 0x44, 0x33, 0x22, 0x11, 0x00}));
    EXPECT_EQ(GetMac(s.EthernetExtBlock, field::EthernetExt::MacAddress),
              (std::array<uint8_t, 6>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
}

}  // namespace
}  // namespace prn
