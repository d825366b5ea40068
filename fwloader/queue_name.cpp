#include "fwloader/queue_name.h"

#include <string_view>

#include "fwloader/texts.h"
#include "platform/utf.h"

namespace prn {

std::string QueueNameFromArguments(int argc, const char* const* argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    size_t end = 0;
    for (size_t chars = 0; chars < kMaxQueueNameChars && end < line.size(); ++chars)
        end += Utf8SequenceLength(std::string_view(line).substr(end));
    line.resize(end);
    return line;
}

std::string UpdaterTitle(const std::string& queue) {
    if (queue.empty()) return fwtext::kTitleSuffix;
    return queue + "_" + fwtext::kTitleSuffix;
}

}  // namespace prn
