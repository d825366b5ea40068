#include "platform/settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/support/temp_dir.h"

namespace prn {
namespace {

using test::ScopedEnv;
using test::TempDir;

struct PlainSetting {
    const char* variable;
    std::function<std::string()> read;
    std::string fallback;  // empty: no fixed default to check here
};

const PlainSetting kPlain[] = {
    {"PRNSETUP_CODEPAGE", settings::CodePage, "CP1252"},
    {"PRNSETUP_MODULE_DEST", settings::ModuleDest, "255.255.255.255"},
    {"PRNSETUP_MODULE_LOGIN", settings::ModuleLogin, "kovex"},
    {"PRNSETUP_MODULE_PASSWORD", settings::ModulePassword, "kovex"},
    {"PRNSETUP_USB_DEV_ROOT", settings::UsbDevRoot, "/dev/usb"},
    {"PRNSETUP_SPOOLER", settings::SpoolerFile, ""},
    {"PRNSETUP_USB_DIR", settings::UsbDir, ""},
    {"PRNSETUP_DATA_DIR", settings::DataDir, ""},
    {"PRNSETUP_PIPE_DIR", settings::PipeDir, ""},
};

TEST(Settings, EachVariableIsReadOnEveryCallAndEmptyMeansDefault) {
    for (const auto& s : kPlain) {
        SCOPED_TRACE(s.variable);
        {
            ScopedEnv set(s.variable, std::string("/x/value-1"));
            EXPECT_EQ(s.read(), "/x/value-1");
        }
        ScopedEnv unset(s.variable, std::nullopt);
        const std::string byDefault = s.read();
        EXPECT_FALSE(byDefault.empty());
        if (!s.fallback.empty()) {
            EXPECT_EQ(byDefault, s.fallback);
        }
        ScopedEnv empty(s.variable, std::string());
        EXPECT_EQ(s.read(), byDefault);
    }
}

TEST(Settings, RuntimeFoldersFollowXdgRuntimeDirElseTmpOfTheUser) {
    ScopedEnv noUsb("PRNSETUP_USB_DIR", std::nullopt);
    ScopedEnv noPipe("PRNSETUP_PIPE_DIR", std::nullopt);
    {
        ScopedEnv xdg("XDG_RUNTIME_DIR", std::string("/run/user/77"));
        EXPECT_EQ(settings::UsbDir(), "/run/user/77/prnsetup/usb");
        EXPECT_EQ(settings::PipeDir(), "/run/user/77/prnsetup");
    }
    ScopedEnv xdg("XDG_RUNTIME_DIR", std::nullopt);
    const std::string tmp = "/tmp/prnsetup-" + std::to_string(::geteuid());
    EXPECT_EQ(settings::UsbDir(), tmp + "/usb");
    EXPECT_EQ(settings::PipeDir(), tmp);
}

TEST(Settings, SpoolerFileTakesTheUsersFileWhenItExistsElseEtc) {
    TempDir home;
    ScopedEnv unset("PRNSETUP_SPOOLER", std::nullopt);
    ScopedEnv config("XDG_CONFIG_HOME", home.Path());
    EXPECT_EQ(settings::SpoolerFile(), "/etc/prnsetup/spooler.conf");
    std::filesystem::create_directories(home.File("prnsetup"));
    const std::string user = home.Write("prnsetup/spooler.conf", "");
    EXPECT_EQ(settings::SpoolerFile(), user);
}

TEST(Settings, ModuleLocalSplitsOnCommasAndDropsBlanks) {
    {
        ScopedEnv unset("PRNSETUP_MODULE_LOCAL", std::nullopt);
        EXPECT_TRUE(settings::ModuleLocal().empty());
    }
    ScopedEnv set("PRNSETUP_MODULE_LOCAL", std::string(" 127.0.0.1, ,127.0.0.5 ,"));
    EXPECT_EQ(settings::ModuleLocal(), (std::vector<std::string>{"127.0.0.1", "127.0.0.5"}));
}

}  // namespace
}  // namespace prn

namespace prn {
namespace {

using test::ScopedEnv;
using test::TempDir;

TEST(Settings, DataFolderBesideTheProgramShareBeforeBuildTree) {
    TempDir root;
    ASSERT_FALSE(root.Path().empty());
    std::filesystem::create_directories(root.File("bin"));
    const std::string program = root.File("bin/PrnSetup");  // need not exist
    EXPECT_EQ(settings::DataDirBeside(program), "");
    EXPECT_EQ(settings::DataDirBeside("PrnSetup"), "");

    std::filesystem::create_directories(root.File("data"));
    EXPECT_EQ(settings::DataDirBeside(program), root.File("bin/../data"));
    std::filesystem::create_directories(root.File("share/prnsetup"));
    EXPECT_EQ(settings::DataDirBeside(program), root.File("bin/../share/prnsetup"));

    // A plain file of that name is no data folder.
    TempDir other;
    std::filesystem::create_directories(other.File("bin"));
    other.Write("data", "x");
    EXPECT_EQ(settings::DataDirBeside(other.File("bin/PrnSetup")), "");
}

TEST(Settings, DataFolderTheSettingWinsThenBesideThisProgramThenInstalled) {
    {
        ScopedEnv set("PRNSETUP_DATA_DIR", std::string("/x/data"));
        EXPECT_EQ(settings::DataDir(), "/x/data");
    }
    ScopedEnv unset("PRNSETUP_DATA_DIR", std::nullopt);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string beside = settings::DataDirBeside(self);
    if (!beside.empty())
        EXPECT_EQ(settings::DataDir(), beside);
    else
        EXPECT_EQ(settings::DataDir(), PRN_INSTALL_DATADIR_FOR_TEST);
}

}  // namespace
}  // namespace prn
