#pragma once
// The printer's status over either kind of link.

#include <cstdint>
#include <string>

#include "link/context.h"

namespace prn {

inline constexpr uint32_t kVendorGetCommand = 0x0022003C;
inline constexpr size_t kDeviceStatusSize = 40;

// Reads up to 40 status bytes of the queue's printer into status (which must
// hold 40) and their count into *length.
// 1: status read (USB vendor request, or the network module answered);
// 0: failure (no link, the device refused, another kind);
// -1: the network module did not answer the status query.
int QueryDeviceStatus(LinkContext& context, const std::string& queue, uint8_t* status, int* length);

}  // namespace prn
