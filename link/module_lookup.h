#pragma once
// Finding the printer's network module by discovery on each local address.

#include <string>
#include <vector>

#include "link/context.h"

namespace prn {

// The local IPv4 addresses to discover from: PRNSETUP_MODULE_LOCAL when set,
// else this host's addresses.
std::vector<std::string> ModuleLocalAddresses();

// Runs a discovery from each local address in turn until a module whose
// address equals the port's address answers; stores its record in the
// context. True when found.
bool LookUpModule(LinkContext& context, const std::string& portName);

}  // namespace prn
