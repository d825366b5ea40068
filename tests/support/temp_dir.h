#pragma once
// Test helpers any folder's tests may include ("tests/support/temp_dir.h"):
// a temporary folder removed with everything in it, and an environment
// variable set for one scope. Header-only, no dependencies beyond the
// standard library and POSIX.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>

namespace prn::test {

// A fresh folder under /tmp (short, so socket paths inside it fit), removed
// with its contents when the object goes away.
class TempDir {
  public:
    TempDir() {
        char tmpl[] = "/tmp/prn-XXXXXX";
        if (::mkdtemp(tmpl) != nullptr) path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Empty when the folder could not be made.
    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }

    // Writes contents to name inside the folder; returns its path.
    std::string Write(const std::string& name, const std::string& contents) const {
        const std::string path = File(name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
        return path;
    }

  private:
    std::string path_;
};

// Sets (or with nullopt unsets) an environment variable until the end of the
// scope, then puts the previous value back.
class ScopedEnv {
  public:
    ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
        if (const char* old = ::getenv(name_.c_str())) old_ = old;
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ~ScopedEnv() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace prn::test
