#pragma once
// Where the service password comes from: a file, the environment, or a
// prompt on the terminal without echo. Never from an argument, which every
// user could read in the process list.

#include <optional>
#include <string>

namespace prn::ctl_line {

inline constexpr const char* kPasswordVariable = "PRNCTL_PASSWORD";
inline constexpr const char* kNewPasswordVariable = "PRNCTL_NEW_PASSWORD";

struct SecretSource {
    std::string file;      // read its first line; empty: not given
    const char* variable;  // the environment variable to try next
    int terminalFd = 0;    // prompted on when it is a terminal
    int promptFd = 2;      // where the prompt goes
};

// The secret from the first source that has one: the file (an unreadable
// file is an error, not a fall-through), the variable, then the terminal
// (echo off while typing). nullopt with error set when none gives one.
std::optional<std::string> ReadSecret(const SecretSource& source, const std::string& prompt,
                                      std::string& error);

}  // namespace prn::ctl_line
