/*
 * Maps each mask bit to its place in PrinterSettings and to the commands that read and write it,
 * and uses that table to decode replies and build write requests. ImageOf, behind both BlockImage
 * overloads, picks the byte array for a bit. DecodeReply dispatches on the entry's layout to a
 * bounded copy or a layout-specific decoder, and WriteRequestFor pairs the write command with the
 * image. Every reply copy goes through CopyBounded, and the typed getters and setters check bounds
 * with Fits.
 */
#include "params/blocks.h"

#include <algorithm>
#include <cstring>

#include "link/packets.h"
#include "link/reply.h"

namespace prn {
namespace {

using L = ReplyLayout;

// Each entry holds the bit, the name, the read command and type, the write command and type (0
// when never written) and the reply layout. Lookup is a linear scan, so a bit missing here can be
// neither decoded nor written.
constexpr BlockInfo kBlocks[] = {
    {bits::OptionStatusBlock, "OptionStatusBlock", cmd::ReadStatusBlock, 0x4F00, 0, 0, L::Block32},
    {bits::PrinterSetupBlock, "PrinterSetupBlock", cmd::ReadBlock, 0x5000, cmd::WriteBlock, 0x5000,
     L::Block32},
    {bits::VerticalShiftBlock, "VerticalShiftBlock", cmd::ReadBlock, 0x5001, cmd::WriteBlock,
     0x5001, L::Block32},
    {bits::CounterBlock, "CounterBlock", cmd::ReadBlock, 0x4900, cmd::WriteBlock, 0x4900,
     L::Block32},
    {bits::RibbonFilmBlock, "RibbonFilmBlock", cmd::ReadBlock, 0x5200, cmd::WriteBlock, 0x5200,
     L::Block32},
    {bits::CardSetupBlock, "CardSetupBlock", cmd::ReadBlock, 0x4300, cmd::WriteBlock, 0x4300,
     L::Block32},
    {bits::ImageBlock, "ImageBlock", cmd::ReadBlock, 0x4700, cmd::WriteBlock, 0x4700, L::Block32},
    {bits::CardTypeBlock, "CardTypeBlock", cmd::ReadBlock, 0x4800, cmd::WriteBlock, 0x4800,
     L::Block32},
    {bits::MaintCounterBlock, "MaintCounterBlock", cmd::ReadBlock, 0x4D01, cmd::WriteBlock, 0x4D01,
     L::Block32},
    {bits::PrintPositionBlock, "PrintPositionBlock", cmd::ReadBlock, 0x4D02, cmd::WriteBlock,
     0x4D02, L::Block32},
    {bits::EthernetBlock, "EthernetBlock", cmd::ReadBlock, 0x4500, cmd::WriteBlock, 0x4500,
     L::Block32},
    {bits::EthernetExtBlock, "EthernetExtBlock", cmd::ReadBlock, 0x4501, cmd::WriteBlock, 0x4501,
     L::Block32},
    {bits::StatusBlock, "StatusBlock", cmd::ReadStatusBlock, 0x5000, 0, 0, L::Block32},
    {bits::BootVersionBlock, "BootVersionBlock", cmd::ReadBlock, 0x4902, cmd::WriteBlock, 0x4902,
     L::Block32},
    {bits::SystemConfigBlock, "SystemConfigBlock", cmd::ReadBlock, 0x5002, cmd::WriteBlock, 0x5002,
     L::Block32},
    {bits::HeadSerialBlock, "HeadSerialBlock", cmd::ReadItem, type::ItemHeadSerial, cmd::WriteItem,
     type::WriteItemText, L::Serial},
    {bits::PrinterSerialBlock, "PrinterSerialBlock", cmd::ReadItem, type::ItemPrinterSerial, 0, 0,
     L::Serial},
    {bits::RestartAfterWrite, "RestartAfterWrite", 0, 0, 0, 0, L::None},
    {bits::EscIAfterWrite, "EscIAfterWrite", 0, 0, 0, 0, L::None},
    {bits::VersionRecord, "VersionRecord", cmd::ReadRecord, type::RecordVersion, 0, 0,
     L::VersionRecord},
    {bits::ModelIdText, "ModelIdText", cmd::ReadBlock, 0x8100, 0, 0, L::ModelIdText},
    {bits::CapabilityBlock, "CapabilityBlock", cmd::ReadItem, type::ItemCapability, 0, 0,
     L::Capability},
    {bits::OptionSetupBlock, "OptionSetupBlock", cmd::ReadBlock, 0x4D04, cmd::WriteBlock, 0x4D04,
     L::Block32},
    // No packet exists for this request, so nothing is sent and the block stays as cleared.
    {bits::CleanInfoBlock, "CleanInfoBlock", cmd::CleanInfoRequest, 0, 0, 0, L::CleanInfo},
};

// One switch serves both BlockImage overloads: Byte takes const from Settings, so a const
// PrinterSettings yields a read-only span. ModelIdText, the two action bits and any unlisted bit
// fall to the default and give an empty span, which CopyBounded fills with zero bytes.
template <typename Settings>
auto ImageOf(Settings& s, BlockMask bit) {
    using Byte = std::conditional_t<std::is_const_v<Settings>, const uint8_t, uint8_t>;
    using Span = std::span<Byte>;
    switch (bit) {
        case bits::OptionStatusBlock:
            return Span(s.OptionStatusBlock);
        case bits::PrinterSetupBlock:
            return Span(s.PrinterSetupBlock);
        case bits::VerticalShiftBlock:
            return Span(s.VerticalShiftBlock);
        case bits::CounterBlock:
            return Span(s.CounterBlock);
        case bits::RibbonFilmBlock:
            return Span(s.RibbonFilmBlock);
        case bits::CardSetupBlock:
            return Span(s.CardSetupBlock);
        case bits::ImageBlock:
            return Span(s.ImageBlock);
        case bits::CardTypeBlock:
            return Span(s.CardTypeBlock);
        case bits::MaintCounterBlock:
            return Span(s.MaintCounterBlock);
        case bits::PrintPositionBlock:
            return Span(s.PrintPositionBlock);
        case bits::EthernetBlock:
            return Span(s.EthernetBlock);
        case bits::EthernetExtBlock:
            return Span(s.EthernetExtBlock);
        case bits::StatusBlock:
            return Span(s.StatusBlock);
        case bits::BootVersionBlock:
            return Span(s.BootVersionBlock);
        case bits::SystemConfigBlock:
            return Span(s.SystemConfigBlock);
        case bits::OptionSetupBlock:
            return Span(s.OptionSetupBlock);
        case bits::HeadSerialBlock:
            // The serial spans stop at the field size, so the extra array byte is left out of
            // every copy and write and stays zero.
            return Span(s.HeadSerialBlock.data(), kHeadSerialSize);
        case bits::PrinterSerialBlock:
            return Span(s.PrinterSerialBlock.data(), kPrinterSerialSize);
        case bits::VersionRecord:
            return Span(s.VersionRecord);
        case bits::CapabilityBlock:
            return Span(s.CapabilityBlock);
        case bits::CleanInfoBlock:
            return Span(s.CleanInfoBlock);
        default:
            return Span();
    }
}

// Copies up to `count` bytes from reply[from..length) to image[0..).
size_t CopyBounded(std::span<uint8_t> image, const uint8_t* reply, size_t length, size_t from,
                   size_t count) {
    // A start past the end copies nothing. Otherwise the count is the least of the request, the
    // reply bytes after from, and the image size: a 20-byte Block32 reply read from offset 8 into
    // a 32-byte image copies 12 bytes and leaves bytes 12-31 as they were.
    if (length <= from) return 0;
    const size_t n = std::min({count, length - from, image.size()});
    std::memcpy(image.data(), reply + from, n);
    return n;
}

size_t DecodeModelId(PrinterSettings& s, const uint8_t* reply, size_t length) {
    // Without a whole length field the reply says nothing: keep the previous text.
    if (length < reply::kTextData) return 0;
    // The length is little-endian: bytes 0x05 0x00 give 5, and 0xFF 0xFF give -1. Once the length
    // field is whole the old text is dropped, even when no new text follows.
    const auto announced =
        static_cast<int16_t>(reply[reply::kTextLength] | (reply[reply::kTextLength + 1] << 8));
    s.ModelIdText.reset();
    // -1 means no text; any other negative length is no text either.
    if (announced < 0) return 0;
    // A length larger than what arrived is cut to the bytes after the header: a 10-byte reply
    // announcing 20 stores 4 characters.
    const size_t n = std::min(static_cast<size_t>(announced), length - reply::kTextData);
    s.ModelIdText.emplace(reinterpret_cast<const char*>(reply + reply::kTextData), n);
    return n;
}

size_t DecodeCapability(PrinterSettings& s, const uint8_t* reply, size_t length) {
    // Reply bytes 5-8 then 9-10 land in image bytes 0-5: one contiguous run.
    return CopyBounded(s.CapabilityBlock, reply, length, reply::kItemData, kCapabilitySize);
}

size_t DecodeSerial(std::span<uint8_t> image, const uint8_t* reply, size_t length) {
    // A shorter serial must not keep the tail of the previous one.
    std::fill(image.begin(), image.end(), 0);
    // The copy is bounded both by the reply's serial limit and by the image, which for both
    // serials stops before the terminating byte.
    return CopyBounded(image, reply, length, reply::kSerialData, reply::kSerialMax);
}

size_t DecodeVersion(PrinterSettings& s, const uint8_t* reply, size_t length) {
    // The record is gathered in 64 bytes, so at most 58 data bytes exist; they
    // are copied over the cleared image, so bytes 58-63 stay zero and keep
    // the text terminated.
    const size_t kept = std::min(length, RecordGatherer::kCapacity);
    // The announced length is read only from the kept bytes and is just one bound: a kept 64-byte
    // record announcing 100 still copies min(100, 58, 58) = 58 bytes.
    const size_t announced = RecordDataLength(reply, kept);
    const size_t maxData = kVersionRecordSize - reply::kRecordData;
    // A shorter record must not keep the tail of a longer one.
    s.VersionRecord.fill(0);
    return CopyBounded(std::span(s.VersionRecord.data(), maxData), reply, kept, reply::kRecordData,
                       announced);
}

size_t DecodeCleanInfo(PrinterSettings& s, const uint8_t* reply, size_t length) {
    // Unlike the serial and version decoders, this one does not clear the image first, so bytes
    // beyond a shorter announced length keep their earlier values. The copy never exceeds the
    // 72-byte image.
    const size_t announced = ItemDataLength(reply, length);
    return CopyBounded(s.CleanInfoBlock, reply, length, reply::kItemData, announced);
}

}  // namespace

std::span<const BlockInfo> BlockTable() {
    return kBlocks;
}

const BlockInfo* FindBlock(BlockMask bit) {
    for (const auto& b : kBlocks)
        if (b.bit == bit) return &b;
    return nullptr;
}

std::span<uint8_t> BlockImage(PrinterSettings& settings, BlockMask bit) {
    return ImageOf(settings, bit);
}

std::span<const uint8_t> BlockImage(const PrinterSettings& settings, BlockMask bit) {
    return ImageOf(settings, bit);
}

size_t DecodeReply(PrinterSettings& settings, BlockMask bit, const uint8_t* reply, size_t length) {
    // FindBlock compares whole masks, so a mask with several bits finds nothing and decodes
    // nothing. A null reply is treated the same way, and in both cases the block is not marked
    // known.
    const BlockInfo* info = FindBlock(bit);
    if (info == nullptr || reply == nullptr) return 0;
    // Known is set before decoding, so a reply too short to carry any data still counts the block
    // as known. Action bits, whose layout is None, are never marked.
    if (info->layout != L::None) settings.KnownBlocks |= bit;
    switch (info->layout) {
        case L::Block32:
            return CopyBounded(BlockImage(settings, bit), reply, length, reply::kBlockData,
                               reply::kBlockSize);
        case L::ModelIdText:
            return DecodeModelId(settings, reply, length);
        case L::Serial:
            return DecodeSerial(BlockImage(settings, bit), reply, length);
        case L::Capability:
            return DecodeCapability(settings, reply, length);
        case L::VersionRecord:
            return DecodeVersion(settings, reply, length);
        case L::CleanInfo:
            return DecodeCleanInfo(settings, reply, length);
        case L::None:
            return 0;
    }
    return 0;
}

std::optional<WriteRequest> WriteRequestFor(const PrinterSettings& settings, BlockMask bit) {
    const BlockInfo* info = FindBlock(bit);
    // A missing entry or a zero write command (read-only blocks and action bits) gives nullopt.
    // The payload spans the image inside settings, so it is valid only while settings lives and
    // reflects later edits.
    if (info == nullptr || info->writeCommand == 0) return std::nullopt;
    return WriteRequest{info->writeCommand, info->writeType, BlockImage(settings, bit)};
}

void ClearBlocks(PrinterSettings& s) {
    for (const auto& b : kBlocks) {
        auto image = BlockImage(s, b.bit);
        std::fill(image.begin(), image.end(), 0);
    }
    // The serial arrays are filled again in full because their BlockImage spans leave out the
    // terminating byte. The customer-characters record has no table entry, so it is cleared here
    // by name.
    s.HeadSerialBlock.fill(0);
    s.PrinterSerialBlock.fill(0);
    s.CustomerCharsRecord.fill(0);
    s.KnownBlocks = 0;
}

namespace {
bool Fits(std::span<const uint8_t> image, size_t offset, size_t width) {
    // The width is compared with the room left after the offset rather than added to it, so the
    // check cannot wrap: for a 32-byte image, offset 30 with width 4 fails because 4 > 2.
    return offset <= image.size() && width <= image.size() - offset;
}
uint32_t GetLE(std::span<const uint8_t> image, size_t offset, size_t width) {
    if (!Fits(image, offset, width)) return 0;
    uint32_t v = 0;
    // Byte i is shifted by 8*i: bytes 0x34 0x12 give 0x1234, while GetBE on the same bytes gives
    // 0x3412.
    for (size_t i = 0; i < width; ++i) v |= static_cast<uint32_t>(image[offset + i]) << (8 * i);
    return v;
}
uint32_t GetBE(std::span<const uint8_t> image, size_t offset, size_t width) {
    if (!Fits(image, offset, width)) return 0;
    uint32_t v = 0;
    for (size_t i = 0; i < width; ++i) v = (v << 8) | image[offset + i];
    return v;
}
void SetLE(std::span<uint8_t> image, size_t offset, size_t width, uint32_t value) {
    if (!Fits(image, offset, width)) return;
    // Only the low width bytes of value are stored: SetU24 with 0x01020304 writes 04 03 02 and
    // drops 01.
    for (size_t i = 0; i < width; ++i) image[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}
}  // namespace

uint8_t GetU8(std::span<const uint8_t> image, size_t offset) {
    return static_cast<uint8_t>(GetLE(image, offset, 1));
}
int8_t GetI8(std::span<const uint8_t> image, size_t offset) {
    // The signed getters reinterpret the unsigned value, so 0xFF reads as -1 here and 0xFFFF as -1
    // in GetI16.
    return static_cast<int8_t>(GetLE(image, offset, 1));
}
uint16_t GetU16(std::span<const uint8_t> image, size_t offset) {
    return static_cast<uint16_t>(GetLE(image, offset, 2));
}
int16_t GetI16(std::span<const uint8_t> image, size_t offset) {
    return static_cast<int16_t>(GetLE(image, offset, 2));
}
uint32_t GetU24(std::span<const uint8_t> image, size_t offset) {
    return GetLE(image, offset, 3);
}
uint32_t GetU32(std::span<const uint8_t> image, size_t offset) {
    return GetLE(image, offset, 4);
}
uint16_t GetU16BE(std::span<const uint8_t> image, size_t offset) {
    return static_cast<uint16_t>(GetBE(image, offset, 2));
}
uint32_t GetU32BE(std::span<const uint8_t> image, size_t offset) {
    return GetBE(image, offset, 4);
}
void SetU8(std::span<uint8_t> image, size_t offset, uint8_t value) {
    SetLE(image, offset, 1, value);
}
void SetU16(std::span<uint8_t> image, size_t offset, uint16_t value) {
    SetLE(image, offset, 2, value);
}
void SetU24(std::span<uint8_t> image, size_t offset, uint32_t value) {
    SetLE(image, offset, 3, value);
}
void SetU32(std::span<uint8_t> image, size_t offset, uint32_t value) {
    SetLE(image, offset, 4, value);
}

std::array<uint8_t, 4> GetIpv4(std::span<const uint8_t> image, size_t offset) {
    std::array<uint8_t, 4> dotted{};
    if (!Fits(image, offset, 4)) return dotted;
    // Reverses the four stored bytes: 01 00 A8 C0 at offset reads as 192.168.0.1. Out of range,
    // every octet is zero.
    for (size_t i = 0; i < 4; ++i) dotted[i] = image[offset + 3 - i];
    return dotted;
}

void SetIpv4(std::span<uint8_t> image, size_t offset, const std::array<uint8_t, 4>& dotted) {
    if (!Fits(image, offset, 4)) return;
    for (size_t i = 0; i < 4; ++i) image[offset + 3 - i] = dotted[i];
}

std::array<uint8_t, 6> GetMac(std::span<const uint8_t> image, size_t offset) {
    std::array<uint8_t, 6> shown{};
    if (!Fits(image, offset, 6)) return shown;
    // The same reversal over six bytes; an image too short gives all zeros.
    for (size_t i = 0; i < 6; ++i) shown[i] = image[offset + 5 - i];
    return shown;
}

void SetMac(std::span<uint8_t> image, size_t offset, const std::array<uint8_t, 6>& shown) {
    if (!Fits(image, offset, 6)) return;
    for (size_t i = 0; i < 6; ++i) image[offset + 5 - i] = shown[i];
}

}  // namespace prn
