/*
 * Turns PrnSetup's arguments into a queue name and refuses names longer than the queue name limit.
 */
#include "prnsetup/command_line.h"

#include "platform/command_line.h"
#include "prnsetup/texts.h"

namespace prn {

PrinterNameResult PrinterNameFromArguments(int argc, const char* const* argv) {
    PrinterNameResult result;
    result.name = JoinArguments(argc, argv);
    if (Utf8PrefixBytes(result.name, kMaxQueueNameChars) < result.name.size()) {
        // On refusal the name is emptied and ok stays false.
        result.error = wtext::kNameTooLong;
        result.name.clear();
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace prn
