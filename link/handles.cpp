/*
 * Keeps every open link object in one mutex-guarded map keyed by handle. Add hands out the next
 * counter value, and lookups copy the shared_ptr out under the lock. Close removes the entry, so
 * later lookups fail, while transfers already holding the object keep it alive.
 */
#include "link/handles.h"

#include <map>
#include <mutex>
#include <variant>

namespace prn::handles {
namespace {

using Object = std::variant<std::shared_ptr<UsbDevice>, std::shared_ptr<UniqueFd>>;

struct Entry {
    Object object;
    LinkTiming timing;
};

struct Table {
    std::mutex mutex;
    std::map<LinkHandle, Entry> entries;
    LinkHandle next = 0x10000;
};

Table& TheTable() {
    static Table table;
    return table;
}

LinkHandle Add(Entry entry) {
    auto& t = TheTable();
    std::lock_guard lock(t.mutex);
    const LinkHandle h = t.next++;
    t.entries.emplace(h, std::move(entry));
    return h;
}

template <typename T>
std::shared_ptr<T> Find(LinkHandle handle) {
    auto& t = TheTable();
    std::lock_guard lock(t.mutex);
    auto it = t.entries.find(handle);
    if (it == t.entries.end()) return nullptr;
    // get_if is null when the entry holds the other kind, so Usb on a socket handle gives null.
    if (auto* p = std::get_if<std::shared_ptr<T>>(&it->second.object)) return *p;
    return nullptr;
}

}  // namespace

LinkHandle AddUsb(std::unique_ptr<UsbDevice> device, const LinkTiming& timing) {
    return Add({std::shared_ptr<UsbDevice>(std::move(device)), timing});
}

LinkHandle AddSocket(UniqueFd socket, const LinkTiming& timing) {
    return Add({std::make_shared<UniqueFd>(std::move(socket)), timing});
}

std::shared_ptr<UsbDevice> Usb(LinkHandle handle) {
    return Find<UsbDevice>(handle);
}
std::shared_ptr<UniqueFd> Socket(LinkHandle handle) {
    return Find<UniqueFd>(handle);
}

LinkTiming Timing(LinkHandle handle) {
    auto& t = TheTable();
    std::lock_guard lock(t.mutex);
    auto it = t.entries.find(handle);
    return it == t.entries.end() ? LinkTiming{} : it->second.timing;
}

bool Close(LinkHandle handle) {
    Entry doomed;
    {
        auto& t = TheTable();
        std::lock_guard lock(t.mutex);
        auto it = t.entries.find(handle);
        if (it == t.entries.end()) return false;
        // The entry is moved out under the lock. Cancelling and releasing it happen after the lock
        // is dropped, so other lookups are not held up.
        doomed = std::move(it->second);
        t.entries.erase(it);
    }
    if (auto* usb = std::get_if<std::shared_ptr<UsbDevice>>(&doomed.object); usb && *usb)
        (*usb)->CancelIo();
    return true;  // the object itself closes when its last user lets go
}

}  // namespace prn::handles
