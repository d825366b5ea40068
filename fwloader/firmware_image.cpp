/*
 * Builds the bytes an update sends and the chunk size used to send them.
 */
#include "fwloader/firmware_image.h"

#include <algorithm>

namespace prn {

std::array<uint8_t, kFirmwareHeaderSize> FirmwareHeader(uint32_t fileLength) {
    std::array<uint8_t, kFirmwareHeaderSize> header{0x1C, 0x77, 0x46, 0x00};
    // Example: a 1000-byte file gives 1016, written low byte first into bytes 4..7. Bytes 12..23
    // stay zero from the array's initialisation.
    const uint32_t counted = fileLength + kFirmwareLengthBias;
    for (int i = 0; i < 4; ++i) header[4 + i] = static_cast<uint8_t>(counted >> (8 * i));
    header[8] = 'F';
    header[9] = 'W';
    header[10] = 'U';
    header[11] = 'P';
    return header;
}

std::vector<uint8_t> FirmwareImage(const std::vector<uint8_t>& file, UpdateMode mode) {
    if (mode == UpdateMode::Root) return file;
    std::vector<uint8_t> image(kFirmwareHeaderSize + file.size());
    const auto header = FirmwareHeader(static_cast<uint32_t>(file.size()));
    std::copy(header.begin(), header.end(), image.begin());
    std::copy(file.begin(), file.end(), image.begin() + kFirmwareHeaderSize);
    return image;
}

int32_t ChunkSize(int32_t total) {
    // Example: 1024 bytes gives 10-byte chunks, while 99 bytes gives 0, so all 99 go as one chunk.
    const int32_t chunk = total / 100;
    return chunk > 0 ? chunk : total;
}

}  // namespace prn
