// prnctl read of a fleet: 32 simulated network printers (127.0.0.10 to
// 127.0.0.41) read with --jobs 32 against the read of one of them. The
// protocol's fixed waits dominate a read, so the 32 should take about as
// long as one when they are read side by side. The program runs as a child
// process with the documented waits; its peak resident memory comes from
// the kernel's account of the child (wait4).

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "bench/bench_world.h"

extern char** environ;

namespace prn::bench {
namespace {

constexpr int kPrinters = 32;
constexpr int kRuns = 3;

struct ChildRun {
    double ms = 0;
    long maxRssKiB = 0;
    int status = -1;
};

// Runs prnctl with args, its output thrown away.
ChildRun RunPrnctl(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(PRN_PRNCTL_PATH));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ChildRun run;
    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, PRN_PRNCTL_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) Die("prnctl did not start");
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) Die("wait4 failed");
    run.ms = Millis(Clock::now() - start);
    run.maxRssKiB = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

struct Figures {
    double ms;
    long maxRssKiB;
};

Figures Measure(const std::vector<std::string>& args) {
    std::vector<double> times;
    long rss = 0;
    for (int i = 0; i < kRuns; ++i) {
        const ChildRun run = RunPrnctl(args);
        if (run.status != 0)
            Die("prnctl read failed (exit status " + std::to_string(run.status) + ")");
        times.push_back(run.ms);
        rss = std::max(rss, run.maxRssKiB);
    }
    return {Median(times), rss};
}

}  // namespace
}  // namespace prn::bench

int main() {
    using namespace prn::bench;
    BenchWorld world;
    std::vector<std::string> queues;
    for (int i = 0; i < kPrinters; ++i) {
        const std::string address = "127.0.0." + std::to_string(10 + i);
        auto config = world.Config(address, std::nullopt);
        world.AddPrinter(config);
        queues.push_back("Fleet " + std::to_string(i + 1));
        world.AddQueue(queues.back(), std::nullopt, address);
    }

    const Figures one = Measure({"read", queues.front()});
    std::vector<std::string> all = {"--jobs", std::to_string(kPrinters), "read"};
    all.insert(all.end(), queues.begin(), queues.end());
    const Figures fleet = Measure(all);

    PrintRow("prnctl read, one network printer (median of 3)",
             Format("%.0f ms", one.ms) + ", peak " + Format("%.1f MiB", one.maxRssKiB / 1024.0),
             "-", "-");
    PrintRow("prnctl read --jobs 32, 32 network printers 127.0.0.10-41 (median of 3)",
             Format("%.0f ms", fleet.ms) + ", peak " + Format("%.1f MiB", fleet.maxRssKiB / 1024.0),
             Format("%.0f ms one printer", one.ms),
             Format("%.2f (goal at most 1.30)", fleet.ms / one.ms));
    return 0;
}
