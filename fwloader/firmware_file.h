#pragma once
// The firmware file an update sends: opened at the start of the update,
// read whole once the printer is found, closed on every path.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace prn {

enum class FileStatus {
    Ok,
    Unreadable,  // cannot be opened or read, or is no regular file
    Empty,       // holds no byte: there is no firmware to send
    TooLarge,    // passes kMaxFirmwareFile
};

class FirmwareFile {
  public:
    // Opens path for reading. A folder, a device or a pipe is Unreadable:
    // only a regular file can hold a firmware image.
    FileStatus Open(const std::string& path);
    // Reads the open file to its end into out and closes it.
    FileStatus ReadAll(std::vector<uint8_t>& out);
    void Close() { fd_.Reset(); }
    bool IsOpen() const { return fd_.Valid(); }

  private:
    UniqueFd fd_;
};

// The message that tells the user why the file was not sent (empty for Ok).
const char* FileStatusText(FileStatus status);

}  // namespace prn
