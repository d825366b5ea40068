#pragma once
// What the printer operations need from PrnSetup's main window. The workers
// run on their own threads and never touch a control themselves: the window
// carries every call over to its own thread and returns when it has been
// handled (a call made on the window thread runs directly). The tests put a
// recording fake in its place.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "operations/messages.h"
#include "params/rows.h"

namespace prn {

// Why the display timer is armed; the window decides how long it waits.
enum class DisplayTimer {
    Now,        // a status text came from the pipe
    Refresh,    // a refresh begins
    AfterPoll,  // after each status poll
};

// A window's delays for each reason (the documented ones by default).
struct DisplayDelays {
    int refreshMs = 100;
    int afterPollMs = 200;

    int For(DisplayTimer why) const {
        switch (why) {
            case DisplayTimer::Refresh:
                return refreshMs;
            case DisplayTimer::AfterPoll:
                return afterPollMs;
            default:
                return 0;
        }
    }
};

// The owner of a message box: the main window, or a password dialog.
class MessageOwner {
  public:
    virtual ~MessageOwner() = default;
    // Shows a modal message box and returns the button pressed.
    virtual MessageAnswer MessageBox(const std::string& caption, const std::string& text,
                                     MessageIcon icon, MessageButtons buttons) = 0;
};

class SetupWindow : public MessageOwner {
  public:
    // Controls by id (operations/control_ids.h).
    virtual void EnableControl(int id, bool enable) = 0;
    virtual void ShowControl(int id, bool show) = 0;
    virtual void SetControlText(int id, const std::string& text) = 0;
    virtual std::string ControlText(int id) = 0;
    // Edit 1038 is read-only except while the customer characters are edited.
    virtual void SetReadOnly(int id, bool readOnly) = 0;
    // Drop-down lists: the selected entry, -1 for none.
    virtual void SelectListEntry(int id, int index) = 0;
    virtual int SelectedListEntry(int id) = 0;

    // Replaces the parameter list with the rows of a category (the window
    // keeps its own copy: the row cache of that category).
    virtual void FillList(size_t category, const std::vector<ListRow>& rows) = 0;
    // The value cells of the category's row cache in row order, nullopt while
    // the list holds no rows for it.
    virtual std::optional<std::vector<std::string>> ListValueCells(size_t category) = 0;

    // Sends WM_PAUSE_MONITOR / WM_RESUME_MONITOR and returns once the window
    // has handled it (with PauseMonitorHandler / ResumeMonitorHandler).
    virtual void SendPauseMonitor() = 0;
    virtual void SendResumeMonitor() = 0;

    // (Re)arms the display timer with the window's delay for `why`; when it
    // fires, the window kills it and copies the four status texts into their
    // controls.
    virtual void ArmDisplayTimer(DisplayTimer why) = 0;
};

}  // namespace prn
