#pragma once
// Work that talks to the printer on behalf of a dialog runs on a worker
// thread, so a slow or silent printer never freezes the window: the window
// thread shows the busy cursor and keeps serving events (the worker's calls
// among them) except the user's input until the work has ended.

#include <functional>

namespace prn {

// How often a waiting window thread looks again, serving events meanwhile.
inline constexpr int kServeSliceMs = 5;

// Call on the window thread. Serves every event but the user's input (so
// the calls workers post to the window thread run) until ready() is true,
// looking again every kServeSliceMs.
void ServeUntil(const std::function<bool()>& ready);

// Call on the window thread. `work` runs on a new thread and is joined
// before this returns; it reaches widgets only through WindowCalls.
void RunWhileBusy(const std::function<void()>& work);

}  // namespace prn
