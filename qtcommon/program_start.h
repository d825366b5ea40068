#pragma once
// What a window program does before the window system opens: answer
// --help and --version (they must work without a display), and end with one
// line instead of Qt's abort when no display is there to open.

#include <cstdio>
#include <string>

namespace prn {

struct ProgramInfo {
    const char* name;   // "PrnSetup"
    const char* usage;  // the --help text, ending with a newline
};

// The reason no window can open, or empty when the platform Qt will pick
// has what it needs: xcb a DISPLAY, wayland a WAYLAND_DISPLAY; any other
// platform (offscreen, vnc, ...) is taken at its word.
std::string NoDisplayReason();

// Runs before QApplication is made. "--help" or "--version" as the whole
// command line prints to `out` and gives 0; with no display one line goes
// to `err` and the result is 1; otherwise -1: go on (any other argument text
// is the queue name).
int BeforeWindowSystem(int argc, const char* const* argv, const ProgramInfo& info,
                       std::FILE* out = stdout, std::FILE* err = stderr);

}  // namespace prn
