#pragma once
// The process-wide table behind link handles: a handle names an open USB
// device or a connected TCP socket, and the table owns it until CloseLink,
// together with the waits of the services that opened it.
// Handles count up from a high start, so they are never 0 or -1 and never
// look like a file descriptor.

#include <memory>

#include "link/port.h"
#include "link/timing.h"
#include "platform/unique_fd.h"
#include "platform/usb_devices.h"

namespace prn::handles {

LinkHandle AddUsb(std::unique_ptr<UsbDevice> device, const LinkTiming& timing);
LinkHandle AddSocket(UniqueFd socket, const LinkTiming& timing);

// The object behind a handle (shared, so a concurrent close cannot free it
// under a running transfer); null when the handle names no such object.
std::shared_ptr<UsbDevice> Usb(LinkHandle handle);
std::shared_ptr<UniqueFd> Socket(LinkHandle handle);
// The waits the link was opened with; the defaults when the handle names none.
LinkTiming Timing(LinkHandle handle);

// Closes and forgets the object; false when the handle named none.
bool Close(LinkHandle handle);

}  // namespace prn::handles
