/*
 * Builds the socket path of a queue's pipe. It uses the plain form when the name allows it and it
 * fits kSocketPathMax; otherwise it uses an escaped form made of a sanitised prefix and a hash of
 * the whole name. Both forms depend only on the name and folder, so server and client reach the
 * same path on their own.
 */
#include <cstdint>
#include <cstdio>

#include "platform/pipe.h"
#include "platform/unix_socket.h"

namespace prn {
namespace {

constexpr std::string_view kPipeSuffix = "namedpipe";
constexpr size_t kEscapedPrefixMax = 16;

uint64_t Fnv1a64(std::string_view s) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (char c : s) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

bool NeedsEscape(std::string_view name) {
    // front() is reached only with a non-empty name, because PipeSocketPath returns early for an
    // empty one.
    return name.front() == '#' || name.find('/') != std::string_view::npos ||
           name.find('\0') != std::string_view::npos;
}

std::string Escaped(std::string_view name) {
    std::string out = "#";
    for (char c : name.substr(0, kEscapedPrefixMax)) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        out += keep ? c : '_';
    }
    char hash[20];
    // Twenty bytes hold the dash, the 16 hexadecimal digits and the terminator; for example, the
    // name "a/b" becomes "#a_b-" followed by the digits.
    std::snprintf(hash, sizeof hash, "-%016llx", static_cast<unsigned long long>(Fnv1a64(name)));
    return out + hash;
}

}  // namespace

std::string PipeSocketPath(const std::string& dir, std::string_view queueName) {
    if (queueName.empty()) return {};
    std::string folder = dir;
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    const std::string base = folder == "/" ? folder : folder + "/";
    if (!NeedsEscape(queueName)) {
        std::string plain = base + std::string(queueName) + std::string(kPipeSuffix);
        if (plain.size() <= kSocketPathMax) return plain;
    }
    std::string escaped = base + Escaped(queueName) + std::string(kPipeSuffix);
    return escaped.size() <= kSocketPathMax ? escaped : std::string();
}

}  // namespace prn
