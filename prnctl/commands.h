#pragma once
// The commands' bodies for one printer. Each runs on a worker thread of the
// fleet and reports through its result; the messages the operations show
// go to env.message as they come.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fwloader/ready_check.h"
#include "link/context.h"
#include "operations/timing.h"
#include "prnctl/result.h"

namespace prn::ctl_line {

struct CommandEnv {
    LinkServices services;
    OperationTiming waits;
    ReadyCheckTiming readyCheck;
    // A message of one queue's operation (one line on the error stream).
    std::function<void(const std::string& queue, const std::string& text)> message;
    // Firmware progress of one queue: a line, or on a terminal a "\r" bar.
    std::function<void(const std::string& queue, const std::string& text)> progress;
    bool progressBar = false;
};

// Service Mode and its password (already read from its source).
struct ModeChoice {
    bool service = false;
    std::string password;
};

struct Assignment {
    std::string item;
    std::string value;
};

// Columns of the read rows.
Table ValueTable();

PrinterResult StatusCommand(const CommandEnv& env, const std::string& queue);
// category: only that category's rows (empty: all).
PrinterResult ReadCommand(const CommandEnv& env, const std::string& queue, const ModeChoice& mode,
                          const std::string& category);
PrinterResult GetCommand(const CommandEnv& env, const std::string& queue, const ModeChoice& mode,
                         const std::vector<std::string>& items);
PrinterResult SetCommand(const CommandEnv& env, const std::string& queue, const ModeChoice& mode,
                         const std::vector<Assignment>& assignments);
PrinterResult ExportCommand(const CommandEnv& env, const std::string& queue, const ModeChoice& mode,
                            const std::string& path);
PrinterResult ImportCommand(const CommandEnv& env, const std::string& queue, const ModeChoice& mode,
                            const std::string& path);
PrinterResult DiffCommand(const CommandEnv& env, const std::string& queue, const ModeChoice& mode,
                          const std::string& path);
PrinterResult RestoreCommand(const CommandEnv& env, const std::string& queue, bool service);
PrinterResult PasswordCommand(const CommandEnv& env, const std::string& queue,
                              const std::string& oldPassword, const std::string& newPassword);
PrinterResult FirmwareCommand(const CommandEnv& env, const std::string& queue,
                              const std::string& path, bool root);

// Checks the assignments against the rules of the mode before any printer
// is touched: every item named, writable, and its value readable and in
// range. The message of the first refusal, nullopt when all pass.
std::optional<std::string> PrecheckAssignments(bool service,
                                               const std::vector<Assignment>& assignments);

// The not-supported text of a restore in Service Mode.
inline constexpr const char* kRestoreNotSupported = "Restore All is not supported in Service Mode";

}  // namespace prn::ctl_line
