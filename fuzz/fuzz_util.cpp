/*
 * Gives the fuzz targets a way to end the run on a broken rule, and a per-process file under /tmp
 * whose Write goes through Check, so a failed open or write aborts like any other check.
 */
#include "fuzz/fuzz_util.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/unique_fd.h"

namespace prn::fuzz {

void Fail(const char* what) {
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

ScratchFile::ScratchFile(const char* tag)
    : path_(std::string("/tmp/prn-fuzz-") + tag + "-" + std::to_string(::getpid())) {}

ScratchFile::~ScratchFile() {
    ::unlink(path_.c_str());
}

void ScratchFile::Write(const uint8_t* data, size_t size) {
    // O_TRUNC drops the previous input's bytes when this input is shorter.
    UniqueFd fd(::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    Check(static_cast<bool>(fd), "cannot create the scratch file");
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd.Get(), data + done, size - done);
        Check(n > 0, "cannot write the scratch file");
        done += static_cast<size_t>(n);
    }
}

}  // namespace prn::fuzz
