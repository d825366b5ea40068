#pragma once
// What one command did on one printer, and how a command runs over many.

#include <functional>
#include <string>
#include <vector>

namespace prn::ctl_line {

enum class Outcome { Ok, Failed, Skipped };

// A table of values: the column titles, the JSON keys of the columns, rows.
struct Table {
    std::vector<std::string> titles;
    std::vector<std::string> keys;
    std::vector<std::vector<std::string>> rows;
};

struct PrinterResult {
    std::string queue;
    Outcome outcome = Outcome::Failed;
    std::string error;  // why it failed or was skipped
    Table values;       // empty for commands that bring no data back
};

inline PrinterResult Failed(const std::string& queue, std::string why) {
    PrinterResult r;
    r.queue = queue;
    r.outcome = Outcome::Failed;
    r.error = std::move(why);
    return r;
}

inline PrinterResult Succeeded(const std::string& queue, Table values = {}) {
    PrinterResult r;
    r.queue = queue;
    r.outcome = Outcome::Ok;
    r.values = std::move(values);
    return r;
}

}  // namespace prn::ctl_line
