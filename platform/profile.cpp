/*
 * Reads one value from an INI file line by line. A flag tracks whether the current section is the
 * wanted one, and the function returns at the first matching key inside it. Lines are trimmed and
 * compared with ASCII-only case folding, and the value is cut to kProfileValueMax code points.
 */
#include "platform/profile.h"

#include <fstream>

#include "platform/utf.h"

namespace prn {
namespace {

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string CutToMax(std::string_view value) {
    size_t bytes = 0;
    for (size_t chars = 0; bytes < value.size() && chars < kProfileValueMax; ++chars)
        bytes += Utf8SequenceLength(value.substr(bytes));
    return std::string(value.substr(0, bytes));
}

}  // namespace

std::optional<std::string> ReadProfileString(const std::string& file, std::string_view section,
                                             std::string_view key) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string_view wantSection = Trim(section);
    const std::string_view wantKey = Trim(key);
    bool inSection = false;
    bool first = true;
    std::string line;
    while (std::getline(in, line)) {
        std::string_view text = line;
        if (first && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // UTF-8 mark
        first = false;
        text = Trim(text);
        if (text.empty() || text.front() == ';') continue;
        if (text.front() == '[') {
            const auto close = text.find(']');
            // A header without ']' is skipped and leaves the current section unchanged.
            if (close == std::string_view::npos) continue;
            // A header for another section ends the match, so keys after it are ignored until the
            // wanted section appears again; a repeated section matches again.
            inSection = EqualNoCase(Trim(text.substr(1, close - 1)), wantSection);
            continue;
        }
        if (!inSection) continue;
        const auto eq = text.find('=');
        if (eq == std::string_view::npos || !EqualNoCase(Trim(text.substr(0, eq)), wantKey))
            continue;
        std::string_view value = Trim(text.substr(eq + 1));
        // Quotes are removed only when both ends carry the same kind: 'a b' gives a b, while 'ab
        // stays as written.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
            value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return CutToMax(value);
    }
    return std::nullopt;
}

}  // namespace prn
