// The version record gathering (RecordGatherer, RecordDataLength,
// RecordComplete). The input is a series of pieces: a size byte, then that
// many bytes (the last piece takes what is left). The gatherer must keep
// exactly the first 64 bytes, count them all, and complete exactly when the
// announced record has arrived.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "link/reply.h"

using prn::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    prn::RecordGatherer gatherer;
    gatherer.Reset();
    std::vector<uint8_t> stream;  // every byte that arrived, in order
    bool completed = false;
    size_t pos = 0;
    while (pos < size) {
        const size_t want = data[pos++];
        const size_t take = std::min(want, size - pos);
        // Each piece in a buffer of its own size, so ASan sees any over-read.
        const std::vector<uint8_t> piece(data + pos, data + pos + take);
        pos += take;
        const bool done = gatherer.Append(piece.empty() ? nullptr : piece.data(), piece.size());
        stream.insert(stream.end(), piece.begin(), piece.end());

        Check(gatherer.Received() == stream.size(), "received count is wrong");
        Check(gatherer.Kept() == std::min(stream.size(), prn::RecordGatherer::kCapacity),
              "kept count is wrong");
        Check(std::equal(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(gatherer.Kept()),
                         gatherer.Data()),
              "kept bytes differ from what arrived");
        Check(done == gatherer.Complete(), "Append and Complete disagree");
        Check(!completed || done, "a complete record became incomplete");
        completed = done;

        // The framing functions over the whole stream agree with the gatherer.
        const uint16_t announced = prn::RecordDataLength(stream.data(), stream.size());
        Check(announced == gatherer.AnnouncedLength(), "announced lengths differ");
        Check(stream.size() >= 6 || announced == 0, "a length read from too few bytes");
        Check(prn::RecordComplete(stream.data(), stream.size()) == done,
              "RecordComplete and the gatherer disagree");
        Check(done == (stream.size() >= 6u + announced), "completion is not 6 + the length");
    }
    return 0;
}
