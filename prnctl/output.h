#pragma once
// The results on stdout: aligned tables under each queue's name, or one
// JSON document for scripts.

#include <ostream>
#include <string>
#include <vector>

#include "prnctl/result.h"

namespace prn::ctl_line {

// The columns of t aligned, titles first, each line indented by indent.
void PrintTable(std::ostream& out, const Table& t, const std::string& indent = "");

// Table form: per printer that succeeded its name, then its values (or
// "ok"); the others are told on the error stream by the caller.
void PrintResults(std::ostream& out, const std::vector<PrinterResult>& results);

// {"command": ..., "printers": [{"queue", "result", "values" | "error"}]}
void PrintJson(std::ostream& out, const std::string& command,
               const std::vector<PrinterResult>& results);

// The exit status of a run: 0 when every printer succeeded, else 1.
int ExitStatus(const std::vector<PrinterResult>& results);

const char* OutcomeName(Outcome outcome);

}  // namespace prn::ctl_line
