/*
 * Gets the service password from the first of three sources that gives one: the first line of a
 * file, an environment variable, or a line typed on a terminal with echo off. ReadSecret chooses
 * the source, Prompt does the terminal read, and StripLineEnd trims line endings on the file and
 * terminal paths.
 */
#include "prnctl/secrets.h"

#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace prn::ctl_line {
namespace {

void StripLineEnd(std::string& line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
}

// Reads one line from a terminal with its echo turned off, and puts the
// terminal's settings back on every path.
std::optional<std::string> Prompt(int fd, int promptFd, const std::string& prompt) {
    termios saved{};
    if (::tcgetattr(fd, &saved) != 0) return std::nullopt;
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    // ECHONL still echoes the Enter key, so the cursor moves to a new line after the hidden
    // password.
    quiet.c_lflag |= ECHONL;
    // TCSAFLUSH drops input typed before the prompt, so stray keystrokes do not become part of the
    // password.
    if (::tcsetattr(fd, TCSAFLUSH, &quiet) != 0) return std::nullopt;
    [[maybe_unused]] ssize_t w = ::write(promptFd, prompt.data(), prompt.size());
    std::string line;
    bool ended = false;
    char c;
    while (true) {
        // One byte at a time, so nothing past the newline is consumed; a read error or end of
        // input ends the line.
        const ssize_t n = ::read(fd, &c, 1);
        if (n <= 0) break;
        if (c == '\n') {
            ended = true;
            break;
        }
        line.push_back(c);
    }
    ::tcsetattr(fd, TCSAFLUSH, &saved);
    // End of input before any character means no answer; a partial line without a newline is still
    // returned.
    if (!ended && line.empty()) return std::nullopt;
    StripLineEnd(line);
    return line;
}

}  // namespace

std::optional<std::string> ReadSecret(const SecretSource& source, const std::string& prompt,
                                      std::string& error) {
    if (!source.file.empty()) {
        std::ifstream in(source.file);
        std::string line;
        if (!in || !std::getline(in, line)) {
            error = "cannot read the password file " + source.file;
            return std::nullopt;
        }
        StripLineEnd(line);
        return line;
    }
    if (source.variable != nullptr) {
        // A set but empty variable gives an empty password instead of falling through to the
        // terminal.
        if (const char* value = std::getenv(source.variable)) return std::string(value);
    }
    if (::isatty(source.terminalFd)) {
        if (auto typed = Prompt(source.terminalFd, source.promptFd, prompt)) return typed;
        error = "no password was typed";
        return std::nullopt;
    }
    // With no variable given, the message names the default one.
    error = std::string("no password: give --password-file FILE or set ") +
            (source.variable ? source.variable : kPasswordVariable) + ", or run on a terminal";
    return std::nullopt;
}

}  // namespace prn::ctl_line
