/*
 * Finds the printer's network module: ModuleLocalAddresses gives the local IPv4 addresses, and
 * LookUpModule runs one discovery from each through the context's module until a record's address
 * equals the port monitor's address for the port.
 */
#include "link/module_lookup.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <chrono>
#include <thread>

#include "link/open_link.h"
#include "platform/settings.h"

namespace prn {

std::vector<std::string> ModuleLocalAddresses() {
    std::vector<std::string> out = settings::ModuleLocal();
    // A configured list is returned as is; if getifaddrs fails the list is empty and LookUpModule
    // gives up.
    if (!out.empty()) return out;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return out;
    for (ifaddrs* a = list; a != nullptr; a = a->ifa_next) {
        // Loopback is not filtered, so it is tried like any other interface.
        if (a->ifa_addr == nullptr || a->ifa_addr->sa_family != AF_INET) continue;
        char text[INET_ADDRSTRLEN];
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text)) out.emplace_back(text);
    }
    ::freeifaddrs(list);
    return out;
}

bool LookUpModule(LinkContext& context, const std::string& portName) {
    const auto locals = ModuleLocalAddresses();
    if (locals.empty() || context.Services().spooler == nullptr) return false;
    std::string portAddress;
    if (!ReadPortAddress(*context.Services().spooler, portName, false, portAddress)) return false;
    const LinkTiming& t = context.Services().timing;
    bool found = false;
    for (const auto& local : locals) {
        context.module.SetLocalAddress(local);
        if (context.module.StartDiscovery() == DiscoveryResult::Started) {
            // Reads records until none is ready and the module is not busy, sleeping between
            // polls; a later match overwrites an earlier one.
            for (;;) {
                ModuleRecord record;
                if (context.module.NextRecord(record)) {
                    // An empty port address matches nothing.
                    if (!portAddress.empty() && ModuleRecordAddress(record) == portAddress) {
                        context.moduleRecord = record;
                        found = true;
                    }
                    continue;
                }
                if (!context.module.Busy()) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(t.moduleLockRetryMs));
            }
        }
        // This pause follows every discovery, the successful one included.
        std::this_thread::sleep_for(std::chrono::milliseconds(t.moduleLookupPauseMs));
        if (found) break;
    }
    return found;
}

}  // namespace prn
