// The profile reader (ReadProfileString): the input is the INI file, written
// to a scratch file of this process; the sections and keys looked up are
// taken from the input's own "[...]" headers and "...=" lines, plus a few
// fixed ones. A value must be at most 259 characters, one line, and the
// same whatever the ASCII case of the names asked for.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "platform/profile.h"
#include "platform/utf.h"

namespace {

using prn::fuzz::Check;

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

void AddUnique(std::vector<std::string>& names, std::string_view name) {
    if (names.size() < 5 && std::find(names.begin(), names.end(), name) == names.end())
        names.emplace_back(name);
}

size_t Characters(std::string_view s) {
    size_t chars = 0;
    for (size_t i = 0; i < s.size(); i += prn::Utf8SequenceLength(s.substr(i))) ++chars;
    return chars;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static prn::fuzz::ScratchFile scratch("profile");
    scratch.Write(data, size);

    std::vector<std::string> sections{"English"};
    std::vector<std::string> keys{"0"};
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.front() == '[') {
            AddUnique(sections, line.substr(1, line.find(']') - 1));
        } else if (const size_t eq = line.find('='); eq != std::string_view::npos) {
            AddUnique(keys, line.substr(0, eq));
        }
    }

    for (const auto& section : sections) {
        for (const auto& key : keys) {
            const auto value = prn::ReadProfileString(scratch.Path(), section, key);
            if (value) {
                Check(Characters(*value) <= prn::kProfileValueMax,
                      "value longer than 259 characters");
                Check(value->find('\n') == std::string::npos, "value spans lines");
                Check(value->size() <= size, "value longer than the file");
            }
            Check(prn::ReadProfileString(scratch.Path(), Upper(section), Upper(key)) == value,
                  "names compared with regard to case");
        }
    }
    return 0;
}
