/*
 * Compares byte vectors for gtest and, on failure, shows where they part: SameBytes finds the
 * first differing offset and reports it with both lengths and a HexDump of each side. Cat, Repeat,
 * Seq and Text build the expected values.
 */
#pragma once
// Byte-exact comparison for tests: on mismatch, the first differing offset
// and a hex dump of both sides.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace prn::test {

using Bytes = std::vector<uint8_t>;

// Rows of 16 bytes, each starting with its offset in four hex digits, such as 0010: for the second
// row.
inline std::string HexDump(std::span<const uint8_t> b) {
    std::string out;
    char cell[32];
    for (size_t i = 0; i < b.size(); ++i) {
        if (i % 16 == 0) {
            std::snprintf(cell, sizeof cell, "%s%04zx:", i ? "\n" : "", i);
            out += cell;
        }
        std::snprintf(cell, sizeof cell, " %02X", b[i]);
        out += cell;
    }
    return out;
}

inline ::testing::AssertionResult SameBytes(std::span<const uint8_t> actual,
                                            std::span<const uint8_t> expected) {
    size_t i = 0;
    while (i < actual.size() && i < expected.size() && actual[i] == expected[i]) ++i;
    if (i == actual.size() && i == expected.size()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "first difference at offset " << i << " (lengths " << actual.size() << " and "
           << expected.size() << ")\nactual:\n"
           << HexDump(actual) << "\nexpected:\n"
           << HexDump(expected);
}

// Concatenates byte runs: Cat({0x1C, 0x72}, Repeat(0, 6)).
inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
inline Bytes Repeat(uint8_t value, size_t count) {
    return Bytes(count, value);
}
// first, first + 1, ... (n bytes, wrapping at 256).
inline Bytes Seq(uint8_t first, size_t n) {
    Bytes b(n);
    // The uint8_t cast wraps the values: Seq(0xFE, 3) gives FE FF 00.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(first + i);
    return b;
}
inline Bytes Text(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

}  // namespace prn::test
