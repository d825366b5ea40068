#pragma once
// A print job arriving on one connection: the bytes that follow the last
// command, kept in the printer's job folder. While any job arrives the
// printer reports "printing" as its main status.

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "sim/engine.h"

namespace prn::sim {

class PrintJob {
  public:
    // Opens the next job file in engine.Config().job_dir (written under a
    // hidden name, renamed to "job-NNNN.prn" once complete).
    explicit PrintJob(Engine& engine);
    ~PrintJob();  // Finish()
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;

    void Append(std::span<const uint8_t> bytes);
    // Closes the file, gives it its final name, logs its size and ends the
    // "printing" status once no other job arrives. Safe to call twice.
    void Finish();

    std::uint64_t Size() const { return size_; }

  private:
    Engine& engine_;
    std::FILE* file_ = nullptr;
    std::string part_;
    std::string final_;
    std::uint64_t size_ = 0;
    bool finished_ = false;
    bool failed_ = false;
};

}  // namespace prn::sim
