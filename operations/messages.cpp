/*
 * Serves the message texts shared with the status strings from one catalogue, and builds the
 * export messages around the block names the caller passes.
 */
#include "operations/messages.h"

#include "params/catalogue.h"
#include "params/text_ids.h"

namespace prn::msg {
namespace {

constexpr int32_t kBusyCode = 0x00570003;

// A function-local static, built on the first call. C++ makes that first construction thread-safe,
// and the references returned stay valid for the program's life.
const TextCatalogue& Catalogue() {
    static const TextCatalogue catalogue;
    return catalogue;
}

}  // namespace

const std::string& ConnectionInterrupted() {
    return Catalogue().Text(text::ConnectionInterrupted);
}
const std::string& InterfaceBusy() {
    // This text is looked up by the numeric code kBusyCode, not by a text id.
    return Catalogue().Text(kBusyCode);
}
const std::string& NoPrinter() {
    return Catalogue().Text(text::NoPrinter);
}

std::string ExportUnread(const std::string& blockNames) {
    return "Export Failed: could not read " + blockNames +
           " from the printer. No file was written. Check the printer, then try again.";
}
std::string ExportRefusedKept(const std::string& blockNames) {
    return "The printer refused to send " + blockNames +
           "; the exported file holds the values shown before.";
}

}  // namespace prn::msg
