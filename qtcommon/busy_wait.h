#pragma once
// Work that talks to the printer on behalf of a dialog runs on a worker
// thread, so a slow or silent printer never freezes the window: the window
// thread shows the busy cursor and keeps serving events (the worker's calls
// among them) except the user's input until the work has ended.

#include <functional>

namespace prn {

// Call on the window thread. `work` runs on a new thread and is joined
// before this returns; it reaches widgets only through WindowCalls.
void RunWhileBusy(const std::function<void()>& work);

}  // namespace prn
