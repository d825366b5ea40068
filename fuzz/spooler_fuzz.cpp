// The spooler description file (ParseSpoolerDescription, ParseJobStatus):
// the input is the file's text. A file is either understood whole or
// describes nothing with one error line naming the file and the line.

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "fuzz/fuzz_util.h"
#include "platform/spooler_file.h"

using prn::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    prn::SpoolerDescription out;
    out.queues.push_back({"stale", "stale", {}});
    std::string error = "stale";
    const bool ok = prn::ParseSpoolerDescription(text, "spooler.conf", out, error);
    if (!ok) {
        Check(out.queues.empty() && out.ports.empty(), "a broken file still describes something");
        Check(error.rfind("spooler.conf:", 0) == 0, "error line does not name the file");
        Check(error.find('\n') == std::string::npos, "error is more than one line");
        const size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
        const size_t line = std::stoul(error.substr(13));
        Check(line >= 1 && line <= lines, "error names a line the file does not have");
    } else {
        Check(error.empty(), "an understood file left an error");
        std::set<std::string> queues, ports;
        for (const auto& q : out.queues) {
            Check(!q.port.empty(), "a queue without a port");
            Check(queues.insert(q.name).second, "a queue described twice");
        }
        for (const auto& p : out.ports)
            Check(ports.insert(p.name).second, "a port described twice");
    }
    // Every comma-separated piece as one job status, as a jobs line gives them.
    const std::string_view view(text);
    for (size_t pos = 0; pos <= view.size() && pos < 4096;) {
        size_t comma = view.find(',', pos);
        if (comma == std::string_view::npos) comma = view.size();
        (void)prn::ParseJobStatus(view.substr(pos, comma - pos));
        pos = comma + 1;
    }
    return 0;
}
