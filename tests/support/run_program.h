/*
 * Runs a program file directly with execv (no PATH lookup) and collects its stdout and stderr
 * separately within a time limit. The child gets its own pipes and applies the environment changes
 * itself after fork, so the calling process's environment is left alone. Both pipes are drained
 * together with poll, and the child is killed if the deadline passes first.
 */
#pragma once
// Runs one of the built programs as a child process with some environment
// variables changed, and hands back its exit code, stdout and stderr.

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace prn::test {

// The result of one run; out and err keep whatever was read, even when exitCode stays -1.
struct ProgramRun {
    int exitCode = -1;  // -1: killed or did not end in time
    std::string out, err;
};

// env: name and value to set, or nullopt to unset, in the child only.
inline ProgramRun RunProgram(
    const std::string& program, const std::vector<std::string>& args,
    const std::vector<std::pair<std::string, std::optional<std::string>>>& env,
    int timeoutMs = 20000) {
    ProgramRun run;
    int outPipe[2], errPipe[2];
    // A failed pipe returns at once with exitCode -1 and empty output.
    if (::pipe(outPipe) != 0) return run;
    if (::pipe(errPipe) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return run;
    }
    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    // A failed fork (negative pid) skips the read loop and returns at the pid check below with
    // exitCode -1.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        // The child drops every pipe end it no longer needs, so the parent sees end-of-file once
        // the child closes its stdout and stderr.
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) ::close(fd);
        for (const auto& [name, value] : env) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    int open = 2;
    // Both pipes are read as data comes, so a child that fills one pipe never blocks while the
    // other is being waited on.
    while (open > 0 && pid > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        // A passed deadline, a poll error or a poll timeout all end the loop with open still above
        // zero.
        if (left <= 0 || ::poll(fds, 2, static_cast<int>(left)) <= 0) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buf[4096];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                texts[i]->append(buf, static_cast<size_t>(n));
            } else {
                // End-of-file or a read error retires that pipe; poll ignores a negative fd.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    if (pid <= 0) return run;
    int status = 0;
    // An exit code is kept only when both pipes reached end-of-file and the child exited normally;
    // a child still holding a pipe is killed, and its result stays -1.
    if (open > 0) ::kill(pid, SIGKILL);
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && open == 0)
        run.exitCode = WEXITSTATUS(status);
    return run;
}

}  // namespace prn::test
