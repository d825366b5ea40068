#pragma once
// What an update sends: the file behind a 24-byte "FWUP" header (Normal
// mode) or the file alone (Root mode), cut into about a hundred chunks.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace prn {

enum class UpdateMode { Normal, Root };

inline constexpr size_t kFirmwareHeaderSize = 24;
// The header's length field counts the bytes from offset 8 to the end.
inline constexpr uint32_t kFirmwareLengthBias = 16;
// The largest file an update takes: its bytes and header must fit the
// link's 32-bit lengths and the progress bar's range.
inline constexpr size_t kMaxFirmwareFile = 0x7FFFFFFF - kFirmwareHeaderSize;

// The Normal-mode header for a file of fileLength bytes:
// 1C 77 46 00, fileLength + 16 (little-endian), "FWUP", 12 zero bytes.
std::array<uint8_t, kFirmwareHeaderSize> FirmwareHeader(uint32_t fileLength);

// The bytes to send for the file in the given mode (header and file, or the
// file alone). The file must not pass kMaxFirmwareFile.
std::vector<uint8_t> FirmwareImage(const std::vector<uint8_t>& file, UpdateMode mode);

// Bytes per chunk: a hundredth of the total. A total under 100 would give
// chunks of 0 bytes that never finish, so it goes as one chunk.
int32_t ChunkSize(int32_t total);

}  // namespace prn
