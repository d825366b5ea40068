#pragma once
// Fault rules written as text, for printer-sim's --fault option:
//
//   KIND[=VALUE][@TARGET][+SKIP][*TIMES][/TRANSPORT]
//
//   KIND       refuse | foreign | silence | drop | delay | short | oversize
//   VALUE      delay: milliseconds (required); short: bytes kept (default
//              half the reply); oversize: the length value (default 0x7FF0)
//   TARGET     any (default) | connection | a command name with an optional
//              hexadecimal code: ReadBlock:5000, ReadItem:82, ServiceCommand:130
//   SKIP       how many matching commands (or connections) pass untouched
//              before the rule applies; default 0
//   TIMES      how many commands (or connections) it applies to; default: all
//   TRANSPORT  tcp | usb | usb-vendor; default: any
//
// Examples: "refuse@ReadBlock:5000*1", "delay=300", "drop@connection*2",
//           "drop+3*1" (drops the fourth command).

#include <optional>
#include <string>

#include "sim/types.h"

namespace prn::sim {

std::optional<FaultRule> ParseFaultText(const std::string& text, std::string* error);

}  // namespace prn::sim
