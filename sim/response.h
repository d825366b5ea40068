#pragma once
// The printer's reply to one command, as the engine builds it and a session
// sends it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace prn::sim {

// Where a reply carries its length, for the OversizedLength fault.
struct LengthField {
    std::size_t offset = 0;
    std::size_t width = 2;  // 2 or 4
    bool big_endian = false;
};

struct Response {
    std::vector<std::vector<uint8_t>> pieces;  // sent in order, a gap apart
    std::optional<LengthField> length_field;
    bool restart = false;  // restart once the reply is out
};

}  // namespace prn::sim
