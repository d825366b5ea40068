/*
 * Resolves a host to an IPv4 address with getaddrinfo limited to AF_INET, and formats it with
 * inet_ntop.
 */
#include "platform/resolve.h"

#include <arpa/inet.h>
#include <netdb.h>

namespace prn {

std::string ResolveIpv4(const std::string& host) {
    // A bracketed IPv6 literal is refused before any lookup.
    if (host.empty() || host.front() == '[') return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // Only the first result is used; the whole list is freed afterwards.
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto* in = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    const bool ok = ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) != nullptr;
    ::freeaddrinfo(found);
    return ok ? text : std::string();
}

}  // namespace prn
