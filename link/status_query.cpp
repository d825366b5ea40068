/*
 * Reads a queue's printer status over whichever link OpenLink reports. For USB it makes a vendor
 * request on the opened device. For a network link it asks the module, and if the module lookup
 * gets no answer it reopens in address-only mode and asks once more. Whatever was read is copied
 * out, and CloseLink runs on every path, including when opening failed.
 */
#include "link/status_query.h"

#include <algorithm>
#include <cstring>

#include "link/handles.h"
#include "link/open_link.h"
#include "link/transfers.h"

namespace prn {

int QueryDeviceStatus(LinkContext& context, const std::string& queue, uint8_t* status,
                      int* length) {
    uint8_t area[kDeviceStatusSize] = {};
    int got = 0;
    int result = 0;
    LinkHandle handle = kNoLink;
    PortKind kind = PortKind::None;
    if (OpenLink(context, queue, &handle, &kind, OpenMode::ModuleLookup) == 1) {
        if (kind == PortKind::Usb) {
            if (auto dev = handles::Usb(handle)) {
                const int n = dev->VendorGetCommand(area, sizeof area);
                if (n >= 1) {
                    got = n;
                    result = 1;
                }
            }
        } else if (kind == PortKind::Network) {
            int n = 0;
            if (context.module.QueryStatus(context.moduleRecord, area, sizeof area, n) ==
                QueryResult::Answered) {
                got = n;
                result = 1;
            } else if (OpenLink(context, queue, &handle, &kind, OpenMode::AddressOnly) == 1) {
                result = context.module.QueryStatus(context.moduleRecord, area, sizeof area, n) ==
                                 QueryResult::Answered
                             ? 1
                             : -1;
                if (result == 1) got = n;
            }
        }
    }
    if (status != nullptr && got > 0)
        std::memcpy(status, area, std::min<size_t>(static_cast<size_t>(got), sizeof area));
    if (length != nullptr) *length = got;
    // Closes the USB device, or shuts the module client down.
    CloseLink(&context, &handle, kind, true);
    return result;
}

}  // namespace prn
