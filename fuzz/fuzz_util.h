#pragma once
// Small helpers shared by the fuzz targets.

#include <cstddef>
#include <cstdint>
#include <string>

namespace prn::fuzz {

// Ends the run with a message; libFuzzer keeps the input that led here.
[[noreturn]] void Fail(const char* what);

inline void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

// A file of this process under /tmp ("/tmp/prn-fuzz-<tag>-<pid>"),
// rewritten for every input and removed when the process ends normally.
class ScratchFile {
  public:
    explicit ScratchFile(const char* tag);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& Path() const { return path_; }
    void Write(const uint8_t* data, size_t size);

  private:
    std::string path_;
};

}  // namespace prn::fuzz
