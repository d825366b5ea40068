/*
 * Turns the command line into a queue name and builds the window title from it.
 */
#include "fwloader/queue_name.h"

#include "fwloader/texts.h"
#include "platform/command_line.h"

namespace prn {

std::string QueueNameFromArguments(int argc, const char* const* argv) {
    std::string line = JoinArguments(argc, argv);
    line.resize(Utf8PrefixBytes(line, kMaxQueueNameChars));
    return line;
}

std::string UpdaterTitle(const std::string& queue) {
    // An empty queue gives the bare suffix, with no leading underscore.
    if (queue.empty()) return fwtext::kTitleSuffix;
    return queue + "_" + fwtext::kTitleSuffix;
}

}  // namespace prn
