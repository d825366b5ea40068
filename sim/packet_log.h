#pragma once
// Lines of the packet log. Secrets never reach the log: the new service
// password of WriteItem type 13 and the module login of a status query are
// masked ("**"), with their checksums, which would give them away.

#include <chrono>
#include <string>

#include "sim/types.h"

namespace prn::sim {

// "+12.345678 tcp #3 8 bytes: 1C 72 50 00 00 00 00 00"
std::string FormatPacketLine(const Packet& packet, std::chrono::steady_clock::time_point start);

}  // namespace prn::sim
