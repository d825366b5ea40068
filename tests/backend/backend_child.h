#pragma once
// Runs the built kelvrix program as the scheduler does: a clean environment
// given whole, the job's arguments, standard input from a pipe the test
// holds (or /dev/null), standard output and error collected.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

namespace prn::test {

inline std::string KelvrixPath() {
    return std::string(PRN_BINARY_DIR) + "/backend/kelvrix";
}

class BackendChild {
  public:
    // feedStdin: the test writes standard input (Write, CloseInput).
    // program: another program to run the same way (PrnSetup).
    BackendChild(const std::vector<std::string>& args, const std::vector<std::string>& env,
                 bool feedStdin = false, const std::string& program = KelvrixPath()) {
        int out[2], in[2] = {-1, -1};
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        if (feedStdin && ::pipe2(in, O_CLOEXEC) != 0) return;
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> a, e;
        for (auto& s : argv) a.push_back(s.data());
        a.push_back(nullptr);
        std::vector<std::string> envCopy = env;
        for (auto& s : envCopy) e.push_back(s.data());
        e.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int devnull = ::open("/dev/null", O_RDONLY);
            ::dup2(feedStdin ? in[0] : devnull, 0);
            ::dup2(out[1], 1);
            ::dup2(out[1], 2);
            ::execve(a[0], a.data(), e.data());
            ::_exit(127);
        }
        ::close(out[1]);
        if (feedStdin) {
            ::close(in[0]);
            input_ = in[1];
        }
        reader_ = std::thread([this, fd = out[0]] {
            char buf[4096];
            for (;;) {
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n > 0) {
                    output_.append(buf, static_cast<size_t>(n));
                    continue;
                }
                if (n < 0 && errno == EINTR) continue;
                break;
            }
            ::close(fd);
        });
    }
    ~BackendChild() {
        CloseInput();
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
        if (reader_.joinable()) reader_.join();
    }

    bool Write(const std::string& bytes) {
        size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t n = ::write(input_, bytes.data() + at, bytes.size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            at += static_cast<size_t>(n);
        }
        return true;
    }
    void CloseInput() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    void Terminate() { ::kill(pid_, SIGTERM); }
    void Kill() { ::kill(pid_, SIGKILL); }

    // The exit status (-1 when killed by a signal); joins the output reader.
    int Wait() {
        if (!waited_) {
            int status = 0;
            while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
            waited_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            if (reader_.joinable()) reader_.join();
        }
        return status_;
    }
    // Standard output and error, once Wait returned.
    const std::string& Output() const { return output_; }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    bool waited_ = false;
    int status_ = -1;
    std::string output_;
    std::thread reader_;
};

}  // namespace prn::test
