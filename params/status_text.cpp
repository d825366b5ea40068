/*
 * Looks up a status code's text by making the code into its hexadecimal key and reading that key
 * from the English section of the status-strings file in the data folder.
 */
#include "params/status_text.h"

#include <cstdio>

#include "platform/profile.h"
#include "platform/settings.h"

namespace prn {

std::string StatusKey(uint32_t code) {
    char buffer[16];
    // For example, code 0x1A2 gives key "1A2"; 16 bytes hold the eight digits of any uint32_t.
    std::snprintf(buffer, sizeof buffer, "%X", static_cast<unsigned>(code));
    return buffer;
}

bool LookupStatusText(uint32_t code, std::string& text) {
    const std::string file = settings::DataDir() + "/" + kStatusStringsFile;
    auto value = ReadProfileString(file, kStatusStringsSection, StatusKey(code));
    if (!value || value->empty()) return false;
    text = std::move(*value);
    return true;
}

}  // namespace prn
