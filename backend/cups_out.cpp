/*
 * Writes each line to stderr under a mutex and flushes it, so it arrives whole.
 */
#include "backend/cups_out.h"

#include <cstdio>
#include <mutex>

namespace prn::backend {

void CupsLine(const std::string& line) {
    static std::mutex mu;
    std::lock_guard l(mu);
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace prn::backend
