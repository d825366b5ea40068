/*
 * Formats fleet results for stdout. PrintTable pads the columns to their widest cell, PrintResults
 * lists only the printers that succeeded, and PrintJson writes every printer with either its
 * values or its error. ExitStatus turns the outcomes into 0 or 1.
 */
#include "prnctl/output.h"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace prn::ctl_line {

const char* OutcomeName(Outcome outcome) {
    switch (outcome) {
        case Outcome::Ok:
            return "ok";
        case Outcome::Skipped:
            return "skipped";
        case Outcome::Failed:
            break;
    }
    // Failed, and any value outside the enum, both map to "failed".
    return "failed";
}

void PrintTable(std::ostream& out, const Table& t, const std::string& indent) {
    // Widths start at the title lengths and grow to the widest cell; cells past the title count
    // are dropped. For example, titles "Item", "Value" and a row "Speed", "3" give widths 5 and 5,
    // so the lines read "Item   Value" and "Speed  3".
    std::vector<size_t> widths(t.titles.size(), 0);
    for (size_t c = 0; c < t.titles.size(); ++c) widths[c] = t.titles[c].size();
    for (const auto& row : t.rows)
        for (size_t c = 0; c < row.size() && c < widths.size(); ++c)
            widths[c] = std::max(widths[c], row[c].size());
    // Each cell except the last is padded to its width plus two blanks; trailing blanks, such as
    // those left before an empty last cell, are cut afterwards.
    auto line = [&](const std::vector<std::string>& cells) {
        std::string text = indent;
        for (size_t c = 0; c < cells.size() && c < widths.size(); ++c) {
            text += cells[c];
            if (c + 1 < cells.size()) text += std::string(widths[c] - cells[c].size() + 2, ' ');
        }
        while (!text.empty() && text.back() == ' ') text.pop_back();
        out << text << '\n';
    };
    line(t.titles);
    for (const auto& row : t.rows) line(row);
}

void PrintResults(std::ostream& out, const std::vector<PrinterResult>& results) {
    for (const auto& r : results) {
        // A printer with no value columns, as after a write, is shown as "ok".
        if (r.outcome != Outcome::Ok) continue;  // told on the error stream
        if (r.values.titles.empty()) {
            out << r.queue << ": ok\n";
        } else {
            out << r.queue << ":\n";
            PrintTable(out, r.values, "  ");
        }
    }
    out.flush();
}

void PrintJson(std::ostream& out, const std::string& command,
               const std::vector<PrinterResult>& results) {
    nlohmann::json doc;
    doc["command"] = command;
    doc["printers"] = nlohmann::json::array();
    for (const auto& r : results) {
        nlohmann::json p;
        p["queue"] = r.queue;
        p["result"] = OutcomeName(r.outcome);
        if (r.outcome != Outcome::Ok) {
            p["error"] = r.error;
        } else {
            nlohmann::json values = nlohmann::json::array();
            for (const auto& row : r.values.rows) {
                nlohmann::json v = nlohmann::json::object();
                // Each row becomes an object keyed by the table's keys; cells with no matching key
                // are left out.
                for (size_t c = 0; c < row.size() && c < r.values.keys.size(); ++c)
                    v[r.values.keys[c]] = row[c];
                values.push_back(std::move(v));
            }
            p["values"] = std::move(values);
        }
        doc["printers"].push_back(std::move(p));
    }
    // Texts from the printer need not be UTF-8: replace what is not.
    out << doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
    out.flush();
}

int ExitStatus(const std::vector<PrinterResult>& results) {
    // A skipped printer counts as not Ok as well, so it makes the status 1.
    for (const auto& r : results)
        if (r.outcome != Outcome::Ok) return 1;
    return 0;
}

}  // namespace prn::ctl_line
