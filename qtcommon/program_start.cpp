/*
 * Decides, before any Qt object exists, whether a window program should stop. --help and --version
 * are answered on the given streams. The environment is checked for what the Qt platform in use
 * needs in order to open. NoDisplayReason predicts that from QT_QPA_PLATFORM, DISPLAY and
 * WAYLAND_DISPLAY, and BeforeWindowSystem turns its text into an error line and an exit code.
 */
#include "qtcommon/program_start.h"

#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/version.h"

namespace prn {
namespace {

// A variable set to an empty value counts as unset.
bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0';
}

}  // namespace

std::string NoDisplayReason() {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    // Qt's own default on this system: X11, or Wayland in a Wayland session.
    std::string platforms = chosen != nullptr && *chosen != '\0' ? chosen : "";
    if (platforms.empty()) {
        if (Set("DISPLAY") || Set("WAYLAND_DISPLAY")) return {};
        return "no display (DISPLAY is not set)";
    }
    // "wayland;xcb": Qt tries each in turn; one that can open is enough.
    size_t at = 0;
    // '<=' lets the piece after the last ';' be read. For "wayland;xcb" the pieces run 0 to 7 and
    // 8 to 11, then at becomes 12 and the loop ends. Empty pieces, as between ";;", are skipped.
    while (at <= platforms.size()) {
        size_t end = platforms.find(';', at);
        if (end == std::string::npos) end = platforms.size();
        std::string_view name = std::string_view(platforms).substr(at, end - at);
        name = name.substr(0, name.find(':'));  // "xcb:option" carries options
        if (name == "xcb") {
            if (Set("DISPLAY")) return {};
        } else if (name.substr(0, 7) == "wayland") {
            if (Set("WAYLAND_DISPLAY")) return {};
        } else if (!name.empty()) {
            return {};
        }
        at = end + 1;
    }
    return "no display (DISPLAY is not set for the platform \"" + platforms + "\")";
}

int BeforeWindowSystem(int argc, const char* const* argv, const ProgramInfo& info, std::FILE* out,
                       std::FILE* err) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(info.usage, out);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::fprintf(out, "%s %s\n", info.name, kToolsVersion);
        return 0;
    }
    const std::string why = NoDisplayReason();
    if (!why.empty()) {
        std::fprintf(err, "%s: %s\n", info.name, why.c_str());
        return 1;
    }
    return -1;
}

}  // namespace prn
