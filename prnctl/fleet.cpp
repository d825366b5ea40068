/*
 * Runs one per-queue command over a list of printer queues on a small pool of threads. Workers
 * take queue indices from a shared atomic counter and store each RunOne result in that index's
 * slot, so the results keep the input order whatever order the threads finish in. RunOne checks
 * that the queue is usable and not printing before it calls the command.
 */
#include "prnctl/fleet.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "link/queue_list.h"
#include "operations/spooler_checks.h"

namespace prn::ctl_line {
namespace {

PrinterResult RunOne(const LinkServices& services, const std::string& queue,
                     const PrinterCommand& command) {
    const QueueEntry entry = DescribeQueue(services, queue);
    if (!entry.usable) return Failed(queue, entry.reason);
    if (services.spooler != nullptr && IsQueuePrinting(*services.spooler, queue)) {
        PrinterResult skipped;
        skipped.queue = queue;
        skipped.outcome = Outcome::Skipped;
        skipped.error = kQueuePrinting;
        return skipped;
    }
    // The queue is set after the command returns, so every result names its queue whatever the
    // command filled in.
    PrinterResult result = command(queue);
    result.queue = queue;
    return result;
}

}  // namespace

std::vector<PrinterResult> RunFleet(const LinkServices& services,
                                    const std::vector<std::string>& queues, int jobs,
                                    const PrinterCommand& command) {
    std::vector<PrinterResult> results(queues.size());
    std::atomic<size_t> next{0};
    auto worker = [&] {
        // Each next++ hands out a different index, so no two workers handle the same queue; a
        // worker stops at the first index past the end.
        for (size_t i = next++; i < queues.size(); i = next++)
            results[i] = RunOne(services, queues[i], command);
    };
    // For example, jobs 4 with 2 queues gives 2 threads, and jobs 0 or less counts as 1; with one
    // thread or no queues the work runs on the calling thread.
    const size_t threads = std::min(queues.size(), static_cast<size_t>(std::max(1, jobs)));
    if (threads <= 1) {
        worker();
        return results;
    }
    std::vector<std::jthread> pool;
    pool.reserve(threads);
    for (size_t t = 0; t < threads; ++t) pool.emplace_back(worker);
    pool.clear();  // joins
    return results;
}

}  // namespace prn::ctl_line
