#pragma once
// Host names to IPv4 addresses, for the printer's address in a device URI.

#include <string>

namespace prn {

// The IPv4 address of host in dotted form, resolved now (a dotted address
// answers itself); empty when it does not resolve to one. An IPv6 literal
// ("[...]") never does.
std::string ResolveIpv4(const std::string& host);

}  // namespace prn
