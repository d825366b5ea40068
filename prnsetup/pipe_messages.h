#pragma once
// The messages of the status pipe, as the driver's status component sends
// them (UTF-16 text, recognised by their beginning).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace prn::pipemsg {

inline constexpr std::u16string_view kUpdateStatus = u"UpdateStatus";
inline constexpr std::u16string_view kEndPrintJob = u"EndPrintJob";
inline constexpr std::u16string_view kStartPrintJob = u"StartPrintJob";
inline constexpr std::u16string_view kExit = u"Exit";
// What the window sends its own pipe at shut-down: five code units, no
// terminator (10 bytes).
inline constexpr std::u16string_view kExitRequest = u"Exit/";

// The StartPrintJob wait polls MonitorPaused this often.
inline constexpr int kStartJobPollMs = 200;
// The exit request waits this long for a busy pipe.
inline constexpr int kExitBusyWaitMs = 20000;

// What one connection carried: its text (UTF-16LE, up to the first zero
// code unit) and which message that is.
enum class Kind { UpdateStatus, EndPrintJob, StartPrintJob, Exit, Other };
struct Message {
    Kind kind = Kind::Other;
    std::u16string text;
};
Message ReadMessage(const uint8_t* bytes, size_t count);

}  // namespace prn::pipemsg
