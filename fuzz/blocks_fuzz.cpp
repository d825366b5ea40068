// Reply decoding of every setting block and item (DecodeReply). Byte 0 picks
// the bit (the table's bits in order, then one bit that is no block); the
// rest is the reply. The settings start filled with non-zero bytes, so a
// byte written outside what the layout allows shows up.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "params/blocks.h"

namespace {

using prn::BlockMask;
using prn::PrinterSettings;
using prn::fuzz::Check;

constexpr uint8_t kFill = 0xA5;
// Bit 4 selects no block: its decode must do nothing.
constexpr BlockMask kNoBlock = 0x00000010;

void Fill(PrinterSettings& s) {
    for (const auto& info : prn::BlockTable()) {
        auto image = prn::BlockImage(s, info.bit);
        std::fill(image.begin(), image.end(), kFill);
    }
    s.CustomerCharsRecord.fill(kFill);
    s.ModelIdText = "previous";
}

std::vector<uint8_t> Snapshot(const PrinterSettings& s) {
    std::vector<uint8_t> bytes;
    for (const auto& info : prn::BlockTable()) {
        auto image = prn::BlockImage(s, info.bit);
        bytes.insert(bytes.end(), image.begin(), image.end());
    }
    bytes.insert(bytes.end(), s.CustomerCharsRecord.begin(), s.CustomerCharsRecord.end());
    bytes.push_back(s.HeadSerialBlock.back());
    bytes.push_back(s.PrinterSerialBlock.back());
    return bytes;
}

// Every image except the one of `bit` must be as before.
void CheckOthersUntouched(const PrinterSettings& before, const PrinterSettings& after,
                          BlockMask bit) {
    for (const auto& info : prn::BlockTable()) {
        if (info.bit == bit) continue;
        auto a = prn::BlockImage(before, info.bit);
        auto b = prn::BlockImage(after, info.bit);
        Check(std::equal(a.begin(), a.end(), b.begin(), b.end()), "another block changed");
    }
    Check(before.CustomerCharsRecord == after.CustomerCharsRecord,
          "the customer characters changed");
    if (bit != prn::bits::ModelIdText)
        Check(before.ModelIdText == after.ModelIdText, "the model id text changed");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const auto table = prn::BlockTable();
    const size_t pick = data[0] % (table.size() + 1);
    const BlockMask bit = pick < table.size() ? table[pick].bit : kNoBlock;
    // The reply in a buffer of its own size, so ASan sees any read past it.
    const std::vector<uint8_t> reply(data + 1, data + size);
    const uint8_t* replyData = reply.empty() ? data + 1 : reply.data();

    PrinterSettings settings;
    Fill(settings);
    const PrinterSettings before = settings;
    const size_t copied = prn::DecodeReply(settings, bit, replyData, reply.size());

    const auto image = prn::BlockImage(settings, bit);
    const auto old = prn::BlockImage(before, bit);
    Check(copied <= image.size() || bit == prn::bits::ModelIdText, "more copied than the image");
    Check(copied <= reply.size(), "more copied than the reply holds");
    CheckOthersUntouched(before, settings, bit);
    // The text images stay terminated whatever arrives.
    Check(settings.HeadSerialBlock.back() == 0 && settings.PrinterSerialBlock.back() == 0,
          "a serial text lost its terminator");

    const auto info = prn::FindBlock(bit);
    const auto layout = info ? info->layout : prn::ReplyLayout::None;
    switch (layout) {
        case prn::ReplyLayout::None:
            Check(copied == 0 && Snapshot(before) == Snapshot(settings), "no block, yet a change");
            break;
        case prn::ReplyLayout::Serial:
            // The bytes after the serial are cleared, not kept.
            Check(std::all_of(image.begin() + static_cast<ptrdiff_t>(copied), image.end(),
                              [](uint8_t b) { return b == 0; }),
                  "a serial kept a tail");
            break;
        case prn::ReplyLayout::ModelIdText:
            if (reply.size() < 6)
                Check(settings.ModelIdText == before.ModelIdText,
                      "a reply without a length field changed the model id");
            else
                Check(!settings.ModelIdText || settings.ModelIdText->size() == copied,
                      "model id length differs from the count");
            break;
        case prn::ReplyLayout::VersionRecord:
            // The record is copied over a cleared image, so a shorter record
            // keeps nothing of a longer one, and bytes 58-63 (beyond what a
            // 64-byte gathered record can hold) stay zero.
            Check(copied <= 58, "the version record copied past byte 58");
            Check(std::all_of(image.begin() + static_cast<ptrdiff_t>(copied), image.end(),
                              [](uint8_t b) { return b == 0; }),
                  "the version record kept a tail");
            break;
        default:
            // The image beyond what was copied keeps its bytes.
            Check(std::equal(image.begin() + static_cast<ptrdiff_t>(copied), image.end(),
                             old.begin() + static_cast<ptrdiff_t>(copied)),
                  "bytes past the copied data changed");
            break;
    }
    return 0;
}
