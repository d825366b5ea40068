#pragma once
// One print job: pause the queue's PrnSetups, send the job's bytes to the
// printer, keep CUPS and PrnSetup told of the printer's status, resume.

#include <atomic>
#include <string>

namespace prn::backend {

// The exit statuses of a CUPS backend.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the job is refused or the URI is bad
inline constexpr int kExitRetry = 6;   // the printer cannot be reached: keep the job

struct JobArgs {
    std::string jobId, user, title, options;
    int copies = 1;
    std::string file;  // empty: standard input
};

// Where PrnSetups serve their pipes (tests move the roots).
struct PipeRoots {
    std::string runRoot = "/run/user";
    std::string tmpRoot = "/tmp";
    std::string extraDir;  // PRNSETUP_PIPE_DIR when the scheduler passes it
};

// Runs the job on the printer of deviceUri, for CUPS queue `queue`. cancel is
// set (from the SIGTERM handler) when the job is cancelled.
int RunJob(const JobArgs& args, const std::string& deviceUri, const std::string& queue,
           const PipeRoots& roots, const std::atomic<bool>& cancel);

}  // namespace prn::backend
