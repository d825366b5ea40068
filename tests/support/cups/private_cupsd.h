#pragma once
// A private CUPS scheduler for one test binary: started with
// tests/support/cups/private-cupsd in a fresh temporary folder (with the
// stub backends socket, usb, parallel, lpd, ipp and kelvrix), CUPS_SERVER
// pointed at its socket for this process while the object lives, and stopped
// by its process id. The scheduler needs root (it drops to lp itself); run
// the tests inside scripts/netns-run so nothing can leave loopback.
//
//   static std::unique_ptr<PrivateCupsd> cupsd;
//   void SetUpTestSuite() { cupsd = std::make_unique<PrivateCupsd>(); }
//   ... if (!cupsd->Ok()) GTEST_SKIP() << cupsd->Error();
//   cupsd->Lpadmin({"-p", "Q", "-E", "-v", "socket://127.0.0.1"});

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

#ifndef PRN_SOURCE_DIR
#error "PRN_SOURCE_DIR must name the source tree (the test folders define it)"
#endif

namespace prn::test {

// Runs argv (argv[0] looked up in PATH) with extra environment entries
// ("NAME=VALUE"), collecting stdout and stderr together. The exit status, or
// -1 when the program could not be run.
inline int RunCommand(const std::vector<std::string>& argv, std::string* output = nullptr,
                      const std::vector<std::string>& env = {}) {
    int fds[2];
    if (argv.empty() || ::pipe2(fds, O_CLOEXEC) != 0) return -1;
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // The child's environment, made before fork: ours with env's names replaced.
    std::vector<std::string> entries;
    for (char** e = environ; *e; ++e) {
        const char* eq = std::strchr(*e, '=');
        const size_t len = eq ? static_cast<size_t>(eq - *e) + 1 : std::strlen(*e);
        bool replaced = false;
        for (const auto& mine : env) replaced = replaced || mine.compare(0, len, *e, len) == 0;
        if (!replaced) entries.emplace_back(*e);
    }
    entries.insert(entries.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& e : entries) envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::execvpe(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0) {
            out.append(buf, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (output) *output = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PrivateCupsd {
  public:
    // extraConf: lines appended to cupsd.conf. backends: further "NAME=FILE"
    // backends beside the stubs.
    explicit PrivateCupsd(const std::string& extraConf = {},
                          const std::vector<std::string>& backends = {}) {
        if (::geteuid() != 0) {
            error_ = "the private CUPS scheduler needs root (run the tests as root)";
            return;
        }
        if (dir_.Path().empty()) {
            error_ = "no temporary folder";
            return;
        }
        // The scheduler runs its backends as lp, which must reach them.
        ::chmod(dir_.Path().c_str(), 0711);
        std::vector<std::string> argv{
            std::string(PRN_SOURCE_DIR) + "/tests/support/cups/private-cupsd", "--stubs",
            dir_.File("cups")};
        argv.insert(argv.end(), backends.begin(), backends.end());
        std::string out;
        const int rc = RunCommand(argv, &out, {"CUPSD_EXTRA=" + extraConf});
        for (size_t pos = 0; pos < out.size();) {
            size_t end = out.find('\n', pos);
            if (end == std::string::npos) end = out.size();
            const std::string line = out.substr(pos, end - pos);
            if (line.rfind("CUPS_SERVER=", 0) == 0) server_ = line.substr(12);
            if (line.rfind("CUPSD_PID=", 0) == 0)
                pid_ = static_cast<pid_t>(std::atol(line.c_str() + 10));
            pos = end + 1;
        }
        if (rc != 0 || server_.empty() || pid_ <= 0) {
            error_ = "the private CUPS scheduler did not start: " + out;
            Stop();
            return;
        }
        env_.emplace("CUPS_SERVER", server_);
    }

    ~PrivateCupsd() { Stop(); }
    PrivateCupsd(const PrivateCupsd&) = delete;
    PrivateCupsd& operator=(const PrivateCupsd&) = delete;

    bool Ok() const { return error_.empty(); }
    const std::string& Error() const { return error_; }
    // The scheduler's socket (what CUPS_SERVER holds).
    const std::string& Server() const { return server_; }
    // The scheduler's folder (configuration, logs, spool).
    std::string Dir() const { return dir_.File("cups"); }

    // Runs a CUPS client command (lpadmin, lp, cupsdisable, ...) against this
    // scheduler; true when it exits with 0. Its output goes to *output.
    bool Client(const std::vector<std::string>& argv, std::string* output = nullptr) const {
        std::string out;
        const bool ok = RunCommand(argv, &out, {"CUPS_SERVER=" + server_}) == 0;
        if (output) *output = out;
        return ok;
    }
    bool Lpadmin(std::vector<std::string> args, std::string* output = nullptr) const {
        args.insert(args.begin(), "lpadmin");
        return Client(args, output);
    }

    // Stops the scheduler by its process id and waits until it is gone; the
    // CUPS_SERVER setting stays, so clients then find no scheduler.
    void Stop() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        // Not our child (the start script left it behind): poll for its end.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (::kill(pid_, 0) == 0 && !IsZombie(pid_) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (::kill(pid_, 0) == 0 && !IsZombie(pid_)) ::kill(pid_, SIGKILL);
        pid_ = -1;
    }

  private:
    static bool IsZombie(pid_t pid) {
        FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
        if (!f) return true;
        char buf[512] = {};
        const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
        std::fclose(f);
        const std::string stat(buf, n);
        const auto paren = stat.rfind(')');
        return paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] == 'Z';
    }

    TempDir dir_;
    std::string server_;
    pid_t pid_ = -1;
    std::string error_;
    std::optional<ScopedEnv> env_;
};

}  // namespace prn::test
