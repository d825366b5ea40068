#pragma once
// Lines to the scheduler on standard error ("INFO: ...", "STATE: ...",
// "ERROR: ..."), whole lines from any thread.

#include <string>

namespace prn::backend {

void CupsLine(const std::string& line);

}  // namespace prn::backend
