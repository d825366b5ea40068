/*
 * Reads each setting from its environment variable on every call, falling back to a default when
 * the variable is unset or empty. Several defaults are derived: from the per-user runtime folder,
 * from the config home, or from where the running executable sits.
 */
#include "platform/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifndef PRN_INSTALL_DATADIR
// The installed data folder, used when neither PRNSETUP_DATA_DIR nor a folder beside the program
// is found; the build can override it.
#define PRN_INSTALL_DATADIR "/usr/local/share/prnsetup"
#endif

namespace prn::settings {
namespace {

// The variable's value, or fallback when it is unset or empty.
std::string Env(const char* name, std::string fallback = {}) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') return fallback;
    return v;
}

// The per-user runtime folder of the tools, without trailing slash.
std::string RuntimeBase() {
    std::string xdg = Env("XDG_RUNTIME_DIR");
    // Without XDG_RUNTIME_DIR, the uid in the name keeps users apart; for example, euid 1000 gives
    // /tmp/prnsetup-1000.
    if (!xdg.empty()) return xdg + "/prnsetup";
    return "/tmp/prnsetup-" + std::to_string(::geteuid());
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

bool SpoolerFileGiven() {
    return !Env("PRNSETUP_SPOOLER").empty();
}

std::string SpoolerFile() {
    std::string set = Env("PRNSETUP_SPOOLER");
    if (!set.empty()) return set;
    std::string config = Env("XDG_CONFIG_HOME");
    if (config.empty()) {
        std::string home = Env("HOME");
        if (!home.empty()) config = home + "/.config";
    }
    if (!config.empty()) {
        std::string user = config + "/prnsetup/spooler.conf";
        if (Exists(user)) return user;
    }
    // The system file is returned even when it does not exist; only the user file is checked for
    // existence.
    return "/etc/prnsetup/spooler.conf";
}

std::string UsbDir() {
    return Env("PRNSETUP_USB_DIR", RuntimeBase() + "/usb");
}

std::string DataDirBeside(const std::string& executable) {
    const size_t slash = executable.rfind('/');
    if (slash == std::string::npos) return {};
    // For example, /opt/p/bin/prnsetup tries /opt/p/bin/../share/prnsetup and then
    // /opt/p/bin/../data; a bare name without '/' gives empty.
    const std::string up = executable.substr(0, slash) + "/..";
    // A relocated install (<prefix>/bin beside <prefix>/share/prnsetup), then
    // the build tree (build/prnsetup beside build/data).
    for (const char* folder : {"/share/prnsetup", "/data"}) {
        struct stat st {};
        const std::string path = up + folder;
        if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return path;
    }
    return {};
}

std::string DataDir() {
    std::string set = Env("PRNSETUP_DATA_DIR");
    if (!set.empty()) return set;
    std::error_code ec;
    // /proc/self/exe names the running program's file; if it cannot be read, the installed folder
    // is used.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        std::string beside = DataDirBeside(self.string());
        if (!beside.empty()) return beside;
    }
    return PRN_INSTALL_DATADIR;
}

std::string CodePage() {
    return Env("PRNSETUP_CODEPAGE", "CP1252");
}

std::string ModuleDest() {
    return Env("PRNSETUP_MODULE_DEST", "255.255.255.255");
}

std::vector<std::string> ModuleLocal() {
    std::vector<std::string> out;
    const std::string all = Env("PRNSETUP_MODULE_LOCAL");
    size_t start = 0;
    // The <= makes the text after the last comma count, and an unset variable yields one empty
    // item, which is then dropped; for example, " a, ,b" gives a and b.
    while (start <= all.size()) {
        size_t comma = all.find(',', start);
        if (comma == std::string::npos) comma = all.size();
        std::string item = all.substr(start, comma - start);
        const auto first = item.find_first_not_of(" \t");
        if (first != std::string::npos) {
            const auto last = item.find_last_not_of(" \t");
            out.push_back(item.substr(first, last - first + 1));
        }
        start = comma + 1;
    }
    return out;
}

std::string ModuleLogin() {
    return Env("PRNSETUP_MODULE_LOGIN", "kovex");
}

std::string ModulePassword() {
    return Env("PRNSETUP_MODULE_PASSWORD", "kovex");
}

std::string PipeDir() {
    return Env("PRNSETUP_PIPE_DIR", RuntimeBase());
}

int PipeAckWaitMs() {
    const std::string text = Env("PRNSETUP_PIPE_ACK_MS", "");
    char* end = nullptr;
    const long ms = text.empty() ? -1 : std::strtol(text.c_str(), &end, 10);
    // A value that is no whole number of 0 to 600000 ms keeps the default.
    if (text.empty() || *end != '\0' || ms < 0 || ms > 600000) return 10000;
    return static_cast<int>(ms);
}

std::string UsbDevRoot() {
    return Env("PRNSETUP_USB_DEV_ROOT", "/dev/usb");
}

std::string UsbLockDir() {
    return Env("PRNSETUP_USB_LOCK_DIR", "/run/lock");
}

}  // namespace prn::settings
