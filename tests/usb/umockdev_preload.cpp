// The scripted USB printers need umockdev's preload library in this process
// from its start: without it, the binary starts itself again with the
// library added to LD_PRELOAD (as umockdev-wrapper does), so ctest, the test
// discovery and a plain run all work alike.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char* kPreload = "libumockdev-preload.so.0";

std::vector<std::string> OwnArguments() {
    std::vector<std::string> args;
    FILE* f = std::fopen("/proc/self/cmdline", "rb");
    if (f == nullptr) return args;
    std::string current;
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) {
        if (c == '\0') {
            args.push_back(current);
            current.clear();
        } else {
            current.push_back(static_cast<char>(c));
        }
    }
    std::fclose(f);
    return args;
}

__attribute__((constructor)) void StartUnderPreload() {
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload != nullptr && std::strstr(preload, "libumockdev-preload") != nullptr) return;
    std::string value = kPreload;
    if (preload != nullptr && *preload != '\0') value += std::string(":") + preload;
    ::setenv("LD_PRELOAD", value.c_str(), 1);
    // AddressSanitizer wants its runtime first among the loaded libraries;
    // the preload library comes before it, which is harmless here.
    std::string asan = "verify_asan_link_order=0";
    if (const char* old = std::getenv("ASAN_OPTIONS"); old != nullptr && *old != '\0')
        asan = std::string(old) + ":" + asan;
    ::setenv("ASAN_OPTIONS", asan.c_str(), 1);
    std::vector<std::string> args = OwnArguments();
    if (args.empty()) return;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    std::perror("umockdev preload: exec");  // then run on and fail with a clear message
}

}  // namespace
