// Both window programs before the window system opens: --help and --version
// work without a display, and no display ends the program with one line
// instead of Qt's abort. Any other argument text is a queue name.

#include "qtcommon/program_start.h"

#include <gtest/gtest.h>

#include "platform/version.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace prn {
namespace {

using Env = std::vector<std::pair<std::string, std::optional<std::string>>>;

// No display at all, as under CI or over ssh without X forwarding.
const Env kNoDisplay = {{"DISPLAY", std::nullopt},
                        {"WAYLAND_DISPLAY", std::nullopt},
                        {"QT_QPA_PLATFORM", std::nullopt}};

struct Program {
    const char* name;
    std::string path;
};

const Program kPrograms[] = {
    {"PrnSetup", PRN_BINARY_DIR "/prnsetup/PrnSetup"},
    {"FwLoader", PRN_BINARY_DIR "/fwloader/FwLoader"},
};

TEST(ProgramStart, HelpAndVersionPrintToStdoutWithoutADisplay) {
    for (const Program& p : kPrograms) {
        SCOPED_TRACE(p.name);
        const test::ProgramRun help = test::RunProgram(p.path, {"--help"}, kNoDisplay);
        EXPECT_EQ(help.exitCode, 0);
        EXPECT_EQ(help.out.rfind(std::string("Usage: ") + p.name + " QUEUE NAME\n", 0), 0u)
            << help.out;
        EXPECT_EQ(help.err, "");

        const test::ProgramRun version = test::RunProgram(p.path, {"--version"}, kNoDisplay);
        EXPECT_EQ(version.exitCode, 0);
        EXPECT_EQ(version.out, std::string(p.name) + " " + kToolsVersion + "\n");
        EXPECT_EQ(version.err, "");
    }
}

TEST(ProgramStart, WithoutADisplayOneLineAndExitOne) {
    // "--help" among other words is part of a queue name, so the program
    // goes on to open its window, and there is no display for it.
    const std::vector<std::vector<std::string>> lines = {
        {}, {"Card", "Printer"}, {"--help", "me"}, {"-platform", "offscreen"}};
    for (const Program& p : kPrograms) {
        for (const auto& args : lines) {
            SCOPED_TRACE(std::string(p.name) + " with " + std::to_string(args.size()) + " words");
            const test::ProgramRun run = test::RunProgram(p.path, args, kNoDisplay);
            EXPECT_EQ(run.exitCode, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, std::string(p.name) + ": no display (DISPLAY is not set)\n");
        }
        const test::ProgramRun xcb = test::RunProgram(p.path, {"Q"},
                                                      {{"DISPLAY", std::nullopt},
                                                       {"WAYLAND_DISPLAY", std::nullopt},
                                                       {"QT_QPA_PLATFORM", std::string("xcb")}});
        EXPECT_EQ(xcb.exitCode, 1);
        EXPECT_NE(xcb.err.find("no display"), std::string::npos) << xcb.err;
    }
}

TEST(ProgramStart, NoDisplayReasonFollowsThePlatformQtWouldPick) {
    struct Case {
        std::optional<std::string> platform, display, wayland;
        bool opens;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, false},
        {std::nullopt, ":0", std::nullopt, true},
        {std::nullopt, std::nullopt, "wayland-0", true},
        {"", std::nullopt, std::nullopt, false},
        {"offscreen", std::nullopt, std::nullopt, true},
        {"xcb", std::nullopt, "wayland-0", false},
        {"xcb:nomitshm", ":1", std::nullopt, true},
        {"wayland;xcb", ":1", std::nullopt, true},
        {"wayland;xcb", std::nullopt, std::nullopt, false},
        {"wayland-egl", std::nullopt, "wayland-0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.platform.value_or("(unset)"));
        test::ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
        test::ScopedEnv display("DISPLAY", c.display);
        test::ScopedEnv wayland("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(NoDisplayReason().empty(), c.opens) << NoDisplayReason();
    }
}

}  // namespace
}  // namespace prn
