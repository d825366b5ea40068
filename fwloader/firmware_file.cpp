/*
 * Checks and reads the firmware file. Open accepts only a regular file of one byte up to
 * kMaxFirmwareFile and keeps its descriptor. ReadAll takes that descriptor over, so the file is
 * closed once it returns, and reads it whole, checking the size again against the bytes actually
 * read. FileStatusText turns each status into the user's message.
 */
#include "fwloader/firmware_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "fwloader/firmware_image.h"
#include "fwloader/texts.h"

namespace prn {
namespace {

// Both Open and ReadAll use this check: zero bytes is Empty, more than kMaxFirmwareFile is
// TooLarge, and exactly kMaxFirmwareFile bytes is still Ok.
FileStatus SizeStatus(size_t size) {
    if (size == 0) return FileStatus::Empty;
    if (size > kMaxFirmwareFile) return FileStatus::TooLarge;
    return FileStatus::Ok;
}

}  // namespace

FileStatus FirmwareFile::Open(const std::string& path) {
    // Non-blocking so that a FIFO given as the path cannot stall the update.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!fd) return FileStatus::Unreadable;
    struct stat info {};
    // fstat on the open descriptor checks the file that was actually opened; a folder, device or
    // pipe stops here as Unreadable.
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return FileStatus::Unreadable;
    const FileStatus status = SizeStatus(static_cast<size_t>(info.st_size));
    // Only an Ok file is kept. Otherwise the local fd closes on return and IsOpen stays false.
    if (status == FileStatus::Ok) fd_ = std::move(fd);
    return status;
}

FileStatus FirmwareFile::ReadAll(std::vector<uint8_t>& out) {
    out.clear();
    if (!fd_) return FileStatus::Unreadable;
    // Moving fd_ into a local closes the file on every return and leaves the object closed, so a
    // second ReadAll returns Unreadable.
    UniqueFd fd = std::move(fd_);
    struct stat info {};
    // The reserve is only a hint: a size outside the limits skips it, and the read loop still
    // decides the status.
    if (::fstat(fd.Get(), &info) == 0 &&
        SizeStatus(static_cast<size_t>(info.st_size)) == FileStatus::Ok)
        out.reserve(static_cast<size_t>(info.st_size));
    uint8_t buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.clear();
            return FileStatus::Unreadable;
        }
        if (n == 0) break;
        // The file may have grown since it was opened: never past the limit.
        if (out.size() + static_cast<size_t>(n) > kMaxFirmwareFile) {
            out.clear();
            return FileStatus::TooLarge;
        }
        out.insert(out.end(), buffer, buffer + n);
    }
    // Checked again on the bytes read, so a file emptied since Open gives Empty.
    const FileStatus status = SizeStatus(out.size());
    if (status != FileStatus::Ok) out.clear();
    return status;
}

const char* FileStatusText(FileStatus status) {
    switch (status) {
        case FileStatus::Ok:
            return "";
        case FileStatus::Unreadable:
            return fwtext::kFileUnreadable;
        case FileStatus::Empty:
            return fwtext::kFileEmpty;
        case FileStatus::TooLarge:
            return fwtext::kFileTooLarge;
    }
    // Reached only for a value that is none of the enum's named members.
    return fwtext::kFileUnreadable;
}

}  // namespace prn
