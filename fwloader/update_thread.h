#pragma once
// The firmware update: one run per click of the Update button, on a worker
// thread of its own.

#include <string>

#include "fwloader/firmware_image.h"
#include "fwloader/ready_check.h"
#include "fwloader/update_window.h"
#include "link/context.h"

namespace prn {

struct UpdateRequest {
    std::string queue;  // the printer queue
    std::string path;   // the firmware file
    UpdateMode mode = UpdateMode::Normal;
    ReadyCheckTiming readyCheck;  // Normal mode's check before sending
};

// How an update ended; each outcome but Sent has shown its message.
enum class UpdateOutcome {
    Sent,            // every byte went out ("Finish")
    FileUnreadable,  // the file could not be read, is empty or too large
    NoPrinter,       // OpenLink failed
    NotReady,        // Normal mode: the printer is not in "ready print"
    WrongPortType,   // Root mode on a network printer
    SendFailed,      // a chunk failed ("Version update fail !")
};

// Sends the firmware file to the queue's printer, driving the window's
// progress bar and percent text and showing the result in a message box.
// Ends on every path with the window back in its idle state: progress
// hidden and at 0, help text shown, controls enabled.
UpdateOutcome UpdateThread(const UpdateRequest& request, const LinkServices& services,
                           UpdateWindow& window);

// The services FwLoader runs with: the system's, opening a USB printer
// exclusively so that nothing else talks to it during an update.
LinkServices FwLoaderLinkServices();

// The percent text for a counter value ("%d%%").
std::string PercentText(int value);

}  // namespace prn
