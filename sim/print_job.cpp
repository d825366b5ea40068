/*
 * Keeps one incoming print job in a file and shows the engine's main status as printing while any
 * job on that engine is arriving. The constructor counts the job in under a global mutex,
 * remembering the main status the first job saw. It then reserves a numbered file by exclusively
 * creating its hidden part file. Append writes the bytes, and Finish closes the file, renames it,
 * logs it and counts the job out. When the last job ends, the remembered main status comes back.
 * Failures to keep the file are only logged; the status handling still runs.
 */
#include "sim/print_job.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>

#include "sim/printer_data.h"
#include "sim/status_codes.h"

namespace prn::sim {
namespace {

// Jobs arriving per printer, and the main status each printer had before its
// first one, so the last job to end puts it back.
struct Arrivals {
    // Jobs between BeginArrival and EndArrival for one engine; main_before is only meaningful
    // while this is above zero.
    int count = 0;
    uint32_t main_before = 0;
};
std::mutex g_mu;
// Keyed by engine address. The entry is erased when its count drops to zero, so the next first job
// records a fresh status.
std::map<const Engine*, Arrivals> g_arrivals;

// Reads the big-endian word at offset `at`; for example, bytes 00 00 01 2C give 300.
uint32_t Be32(const BlockImage& b, std::size_t at) {
    return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) |
           uint32_t{b[at + 3]};
}

struct Codes {
    uint32_t main = 0, error = 0, warning = 0;
};
// When the engine has no status block, all three codes stay 0.
Codes CurrentCodes(const Engine& engine) {
    Codes c;
    if (const auto s = engine.Block(BlockSpace::Status, kStatusBlock)) {
        c.main = Be32(*s, kStatusMain);
        c.error = Be32(*s, kStatusError);
        c.warning = Be32(*s, kStatusWarning);
    }
    return c;
}

void BeginArrival(Engine& engine) {
    std::lock_guard l(g_mu);
    Arrivals& a = g_arrivals[&engine];
    const Codes c = CurrentCodes(engine);
    // Only the first of overlapping jobs records the old status. A second job would see "printing"
    // here, and saving that would leave the printer stuck in printing.
    if (a.count++ == 0) a.main_before = c.main;
    // Error and warning are passed through, so only the main code changes.
    engine.SetStatus(status::kMainPrinting, c.error, c.warning);
}

void EndArrival(Engine& engine) {
    std::lock_guard l(g_mu);
    auto it = g_arrivals.find(&engine);
    if (it == g_arrivals.end()) return;
    if (--it->second.count > 0) return;
    const Codes c = CurrentCodes(engine);
    // Someone who set another main status meanwhile keeps it.
    if (c.main == status::kMainPrinting)
        engine.SetStatus(it->second.main_before, c.error, c.warning);
    g_arrivals.erase(it);
}

// The first free "job-NNNN.prn" of dir, reserved by creating its hidden
// part file exclusively.
int ReserveJob(const std::string& dir, std::string& part, std::string& final_name) {
    // Tries numbers upward, skipping any whose final file exists. EEXIST on the part file means
    // another job holds that number. Any other open error gives up with errno set. %04d only sets
    // a minimum width, so 12345 gives "job-12345.prn".
    for (int n = 1; n < 1000000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "job-%04d.prn", n);
        final_name = dir + "/" + name;
        part = dir + "/." + name + ".part";
        if (::access(final_name.c_str(), F_OK) == 0) continue;
        const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) return fd;
        if (errno != EEXIST) return -1;
    }
    return -1;
}

void LogLine(const Engine& engine, const std::string& line) {
    const std::string& path = engine.Config().log_file;
    if (path.empty()) return;
    // Opened and closed for each line, so a log file that is replaced or removed is picked up at
    // the next line. Failures are ignored.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string text = line + "\n";
    // One write, so the line does not mix with the packet log's lines.
    [[maybe_unused]] const ssize_t n = ::write(fd, text.data(), text.size());
    ::close(fd);
}

}  // namespace

PrintJob::PrintJob(Engine& engine) : engine_(engine) {
    BeginArrival(engine_);
    // The job is counted in even if no file can be reserved; Finish always counts it out, which
    // keeps the count balanced.
    const int fd = ReserveJob(engine_.Config().job_dir, part_, final_);
    if (fd >= 0) file_ = ::fdopen(fd, "wb");
    if (!file_) {
        // fdopen failed, so the raw descriptor is still open and must be closed here.
        if (fd >= 0) ::close(fd);
        failed_ = true;
        LogLine(engine_, "print job: cannot keep it in " + engine_.Config().job_dir + ": " +
                             std::strerror(errno));
    }
}

PrintJob::~PrintJob() {
    Finish();
}

void PrintJob::Append(std::span<const uint8_t> bytes) {
    // Counted before the checks, so the logged size is what arrived even when nothing could be
    // stored.
    size_ += bytes.size();
    if (!file_ || bytes.empty()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) failed_ = true;
}

void PrintJob::Finish() {
    // Makes the destructor's call after an explicit Finish do nothing, so EndArrival runs once per
    // job.
    if (finished_) return;
    finished_ = true;
    if (file_) {
        if (std::fclose(file_) != 0) failed_ = true;
        file_ = nullptr;
        // A failed write or close skips the rename. The part file is then removed, so a partial
        // job never gets a final name.
        if (failed_ || ::rename(part_.c_str(), final_.c_str()) != 0) {
            ::unlink(part_.c_str());
            failed_ = true;
        }
    }
    LogLine(engine_, "print job: " + std::to_string(size_) + " bytes" +
                         (failed_ ? " (not kept)" : " -> " + final_));
    EndArrival(engine_);
}

}  // namespace prn::sim
