// prnctl against simulated printers: each command on a USB and a TCP
// printer, refused values, the settings-file round trip, diff, fleets with a
// printer that is off, and the exit statuses.

#include <algorithm>
#include <fstream>
#include <thread>

#include "operations/messages.h"
#include "params/parse.h"
#include "prnctl/commands.h"
#include "prnctl/fleet.h"
#include "prnsetup/texts.h"
#include "tests/prnctl/prnctl_world.h"

namespace prn::test {
namespace {

constexpr const char* kQueue = "Card Printer";
constexpr const char* kDecurl = "Card Setup/Decurl Time(Front)";  // 0 to 5 s, block 0x4300
constexpr uint16_t kCardSetupCode = 0x4300;
constexpr const char* kPosition = "Print Pos Set/Film VTC Print Pos";  // Service Mode, 0x4D02
constexpr uint16_t kPrintPositionCode = 0x4D02;

// The rows of a printer in a --json document, by item name.
std::map<std::string, std::string> Values(const nlohmann::json& printer) {
    // Keys are category + "/" + item, the same form kDecurl and the other item names use, so rows
    // can be looked up by full name.
    std::map<std::string, std::string> out;
    for (const auto& v : printer.at("values"))
        out[v.at("category").get<std::string>() + "/" + v.at("item").get<std::string>()] =
            v.at("value").get<std::string>();
    return out;
}

// The parameter picks the port: true adds a USB printer on port 1, false a network printer, so
// each test runs once on each.
class PrnctlPortTest : public PrnctlWorld, public ::testing::WithParamInterface<bool> {
  protected:
    sim::SimPrinter& AddOne() {
        if (GetParam()) return AddPrinter(kQueue, std::nullopt, 1);
        return AddPrinter(kQueue, "127.0.5.2", std::nullopt);
    }
    // Exports the printer's settings to a file of dir_; "" when that failed.
    std::string ExportTo(const char* name) {
        // The expectation reports a failed export, and the empty return lets the caller stop with
        // ASSERT_FALSE(empty()).
        const std::string path = dir_.File(name);
        RunResult exported = Prnctl({"export", kQueue, path});
        EXPECT_EQ(exported.status, 0) << exported.err;
        return exported.status == 0 ? path : std::string();
    }
    // Sets kDecurl to another value than it has; returns {before, after}.
    std::pair<std::string, std::string> ChangeDecurl() {
        const std::string before =
            Values(Prnctl({"--json", "get", kQueue, kDecurl}).Json().at("printers").at(0))
                .at(kDecurl);
        // Choosing "2" when the value is "4" and "4" otherwise always gives a value other than the
        // current one, so diff and import have a change to undo.
        const std::string changed = before == "4" ? "2" : "4";
        EXPECT_EQ(Prnctl({"set", kQueue, std::string(kDecurl) + "=" + changed}).status, 0);
        return {before, changed};
    }
};

TEST_P(PrnctlPortTest, StatusReadAndGet) {
    auto& printer = AddOne();
    // Temperatures are given in hundredths: 4250 is shown as "42.50" and 17525 as "175.25".
    printer.SetTemperatures(4250, 17525);

    RunResult status = Prnctl({"--json", "status", kQueue});
    ASSERT_EQ(status.status, 0) << status.err;
    const auto s = status.Json().at("printers").at(0);
    EXPECT_EQ(s.at("queue"), kQueue);
    EXPECT_EQ(s.at("result"), "ok");
    EXPECT_EQ(s.at("values").at(0).at("head_temp"), "42.50");
    EXPECT_EQ(s.at("values").at(0).at("heater_temp"), "175.25");
    EXPECT_FALSE(s.at("values").at(0).at("main_status").get<std::string>().empty());

    RunResult read = Prnctl({"--json", "read", kQueue});
    ASSERT_EQ(read.status, 0) << read.err;
    const auto values = Values(read.Json().at("printers").at(0));
    // Counters and versions are rows like any other.
    ASSERT_TRUE(values.count("Printer Info/Card Count"));
    ASSERT_TRUE(values.count("Version Info/Main Version"));
    EXPECT_FALSE(values.at("Version Info/Main Version").empty());
    ASSERT_TRUE(values.count(kDecurl));
    EXPECT_TRUE(values.count("Card Type Config/Heater Speed[6]"));

    // --category limits the rows to that category; every returned row must carry it.
    RunResult one = Prnctl({"--json", "read", kQueue, "--category", "Card Setup"});
    ASSERT_EQ(one.status, 0) << one.err;
    const auto oneDoc = one.Json();
    for (const auto& v : oneDoc.at("printers").at(0).at("values"))
        EXPECT_EQ(v.at("category"), "Card Setup");

    // Without --json, get prints the short item name and its value as text.
    RunResult get = Prnctl({"get", kQueue, kDecurl});
    ASSERT_EQ(get.status, 0) << get.err;
    EXPECT_NE(get.out.find(values.at(kDecurl)), std::string::npos) << get.out;
    EXPECT_NE(get.out.find("Decurl Time(Front)"), std::string::npos) << get.out;
}

TEST_P(PrnctlPortTest, SetWritesOnlyTheChangedBlockAndRefusesBadValuesUnsent) {
    auto& printer = AddOne();
    printer.ClearPackets();
    // Changing one Card Setup item writes only that block, kCardSetupCode, and a following get
    // reads the new value back.
    RunResult set = Prnctl({"set", kQueue, std::string(kDecurl) + "=3"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(BlockWrites(printer), std::vector<uint16_t>{kCardSetupCode});
    RunResult get = Prnctl({"--json", "get", kQueue, kDecurl});
    ASSERT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(Values(get.Json().at("printers").at(0)).at(kDecurl), "3");

    struct Refused {
        std::string assignment;
        std::string message;
        bool printerRead;  // the check needs the printer's choices
    };
    // Out-of-range, read-only and unknown items are refused before anything is sent. For Buzzer
    // and Card Count the allowed choices come from the printer, so it is read but no block is
    // written. Each refusal exits with status 1.
    const Refused cases[] = {
        {std::string(kDecurl) + "=9", OutOfRangeMessage("Decurl Time(Front)"), false},
        {"Version Info/Main Version=9", "Version Info/Main Version is read-only", false},
        {"Card Setup/No Such Item=1", "unknown item", false},
        {"Printer Setup/Buzzer=LOUD", "is not one of: OFF, ON", true},
        {"Printer Info/Card Count=5", "Printer Info/Card Count: \"5\" is not one of", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.assignment);
        printer.ClearPackets();
        RunResult refused = Prnctl({"set", kQueue, c.assignment});
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.err.find(c.message), std::string::npos) << refused.err;
        if (c.printerRead)
            EXPECT_TRUE(BlockWrites(printer).empty());
        else
            EXPECT_TRUE(Commands(printer).empty()) << "nothing is sent";
    }
}

TEST_P(PrnctlPortTest, DiffNamesTheItemsTheFileChanges) {
    auto& printer = AddOne();
    // The exported file has a fixed size of 753 bytes.
    const std::string first = ExportTo("first.ccfg");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(ReadFile(first).size(), 753u);

    // An unchanged printer: nothing to show, nothing written.
    printer.ClearPackets();
    // diff against an unchanged printer lists no rows and writes no block.
    RunResult same = Prnctl({"--json", "diff", kQueue, first});
    ASSERT_EQ(same.status, 0) << same.err;
    EXPECT_TRUE(same.Json().at("printers").at(0).at("values").empty()) << same.out;
    EXPECT_TRUE(BlockWrites(printer).empty());

    // The printer changes; diff names the item with both values.
    const auto [before, changed] = ChangeDecurl();
    ASSERT_FALSE(HasFailure());
    printer.ClearPackets();
    RunResult diff = Prnctl({"--json", "diff", kQueue, first});
    ASSERT_EQ(diff.status, 0) << diff.err;
    const auto rows = diff.Json().at("printers").at(0).at("values");
    // After the change, diff lists exactly one row, with the printer's value under "printer" and
    // the file's under "file", and still writes nothing.
    ASSERT_EQ(rows.size(), 1u) << diff.out;
    EXPECT_EQ(rows[0].at("item"), "Decurl Time(Front)");
    EXPECT_EQ(rows[0].at("printer"), changed);
    EXPECT_EQ(rows[0].at("file"), before);
    EXPECT_TRUE(BlockWrites(printer).empty()) << "diff sends nothing";
}

// The import puts the printer back: its export is the first file again.
TEST_P(PrnctlPortTest, ImportPutsThePrinterBack) {
    auto& printer = AddOne();
    const std::string first = ExportTo("first.ccfg");
    ASSERT_FALSE(first.empty());
    const std::string bytes = ReadFile(first);
    ChangeDecurl();
    ASSERT_FALSE(HasFailure());
    printer.ClearPackets();
    const auto blockBefore = printer.Block(sim::BlockSpace::Setting, kCardSetupCode);
    // The import must write blocks and restore the setting. A second export equal byte for byte to
    // the first shows the printer is back, and the Card Setup block differs from its changed
    // state.
    RunResult imported = Prnctl({"import", kQueue, first});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_FALSE(BlockWrites(printer).empty());
    const std::string second = dir_.File("second.ccfg");
    ASSERT_EQ(Prnctl({"export", kQueue, second}).status, 0);
    EXPECT_EQ(ReadFile(second), bytes);
    EXPECT_NE(printer.Block(sim::BlockSpace::Setting, kCardSetupCode), blockBefore);
}

// A file that is not a settings file is refused with the window's text.
TEST_P(PrnctlPortTest, ImportOfAFileThatIsNotASettingsFileIsRefused) {
    auto& printer = AddOne();
    const std::string junk = dir_.Write("junk.ccfg", "not a settings file");
    printer.ClearPackets();
    // An invalid file exits with status 1 and msg::kImportInvalid, and no block reaches the
    // printer.
    RunResult bad = Prnctl({"import", kQueue, junk});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find(msg::kImportInvalid), std::string::npos) << bad.err;
    EXPECT_TRUE(BlockWrites(printer).empty());
}

TEST_P(PrnctlPortTest, RestoreInUserModeAndNotSupportedInServiceMode) {
    auto& printer = AddOne();
    RunResult restored = Prnctl({"restore", kQueue});
    EXPECT_EQ(restored.status, 0) << restored.err;
    printer.ClearPackets();
    // Service-mode restore fails with kRestoreNotSupported before any command is sent, unlike the
    // user-mode restore that succeeds above.
    RunResult service = Prnctl({"--json", "restore", "--service", kQueue});
    EXPECT_EQ(service.status, 1);
    EXPECT_EQ(service.Json().at("printers").at(0).at("error"), ctl_line::kRestoreNotSupported);
    EXPECT_TRUE(Commands(printer).empty());
}

// The name generator labels the two runs Usb and Tcp.
INSTANTIATE_TEST_SUITE_P(Ports, PrnctlPortTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Usb" : "Tcp"; });

TEST_F(PrnctlWorld, ServicePasswordFromFileAndEnvironment) {
    auto& printer = AddPrinter(kQueue, std::nullopt, 1);
    const std::string right = dir_.Write("right", "000000\n");
    const std::string wrong = dir_.Write("wrong", "999999\n");

    // The service password is read from --password-file. A wrong one exits with status 1 and
    // msg::kWrongPassword.
    RunResult fromFile = Prnctl({"--json", "read", "--service", "--password-file", right, kQueue});
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    EXPECT_FALSE(fromFile.Json().at("printers").at(0).at("values").empty());

    RunResult wrongFile = Prnctl({"read", "--service", "--password-file", wrong, kQueue});
    EXPECT_EQ(wrongFile.status, 1);
    EXPECT_NE(wrongFile.err.find(msg::kWrongPassword), std::string::npos) << wrongFile.err;

    // PRNCTL_PASSWORD supplies the password when no file is given.
    loopback_.Env().Set("PRNCTL_PASSWORD", std::string("000000"));
    RunResult fromEnv = Prnctl({"--json", "get", "--service", kQueue, kPosition});
    ASSERT_EQ(fromEnv.status, 0) << fromEnv.err;
    // A print position written in Service Mode: its block, then EscI.
    const std::string position = Values(fromEnv.Json().at("printers").at(0)).at(kPosition);
    printer.ClearPackets();
    RunResult set = Prnctl({"set", "--service", kQueue, std::string(kPosition) + "=" + position});
    // The setting is cleared before the ASSERT so it is gone even if the ASSERT ends the test
    // early.
    loopback_.Env().Set("PRNCTL_PASSWORD", std::nullopt);
    ASSERT_EQ(set.status, 0) << set.err;
    // A Service Mode print position writes only block kPrintPositionCode, and a command starting
    // 0x1B 0x49 follows.
    EXPECT_EQ(BlockWrites(printer), std::vector<uint16_t>{kPrintPositionCode});
    const auto commands = Commands(printer);
    EXPECT_TRUE(std::any_of(commands.begin(), commands.end(), [](const auto& c) {
        return c.size() >= 2 && c[0] == 0x1B && c[1] == 0x49;
    })) << "EscI follows a print position";

    // No secret ever reaches the output.
    for (const auto* r : {&fromFile, &wrongFile, &fromEnv}) {
        EXPECT_EQ(r->out.find("000000"), std::string::npos);
        EXPECT_EQ(r->err.find("000000"), std::string::npos);
    }
}

// No password source and no terminal: a usage error before the printer is asked.
TEST_F(PrnctlWorld, ServiceModeWithoutAPasswordSourceIsAUsageError) {
    auto& printer = AddPrinter(kQueue, std::nullopt, 1);
    // Without a password source the run exits with status 2, names PRNCTL_PASSWORD, and no command
    // reaches the printer.
    RunResult none = Prnctl({"read", "--service", kQueue});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("PRNCTL_PASSWORD"), std::string::npos) << none.err;
    EXPECT_TRUE(Commands(printer).empty());
}

TEST_F(PrnctlWorld, PasswordChangeWithTheDialogsChecks) {
    auto& printer = AddPrinter(kQueue, std::nullopt, 1);
    const std::string old = dir_.Write("old", "000000\n");
    const std::string wrongOld = dir_.Write("wrong-old", "111111\n");
    const std::string shortNew = dir_.Write("short", "12345\n");
    const std::string fresh = dir_.Write("new", "123456\n");

    printer.ClearPackets();
    // A five-character new password is a usage error (status 2) caught before anything is sent.
    RunResult tooShort =
        Prnctl({"password", "--password-file", old, "--new-password-file", shortNew, kQueue});
    EXPECT_EQ(tooShort.status, 2);
    EXPECT_NE(tooShort.err.find(wtext::kPasswordLength), std::string::npos) << tooShort.err;
    EXPECT_TRUE(Commands(printer).empty());

    // A wrong old password exits with status 1 and leaves the printer's password unchanged.
    RunResult refused =
        Prnctl({"password", "--password-file", wrongOld, "--new-password-file", fresh, kQueue});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find(msg::kWrongOldPassword), std::string::npos) << refused.err;
    EXPECT_EQ(printer.ServicePassword(), "000000");

    RunResult changed =
        Prnctl({"password", "--password-file", old, "--new-password-file", fresh, kQueue});
    EXPECT_EQ(changed.status, 0) << changed.err;
    // The new password is sent without a reply to wait for.
    for (int i = 0; i < 100 && printer.ServicePassword() != "123456"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(printer.ServicePassword(), "123456");
}

TEST_F(PrnctlWorld, FirmwareInBothModesWithProgressLines) {
    auto& lan = AddPrinter("Lan", "127.0.5.3", std::nullopt);
    auto& usb = AddPrinter("Usb", std::nullopt, 2);
    std::string image(20000, '\0');
    // The image bytes vary with position so a misplaced byte changes the comparison.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 7 + i / 251);
    const std::string path = dir_.Write("fw.mot", image);

    RunResult normal = Prnctl({"firmware", "Lan", path});
    ASSERT_EQ(normal.status, 0) << normal.err;
    EXPECT_EQ(lan.Firmware().image, std::vector<uint8_t>(image.begin(), image.end()));
    // Normal mode over the network reports progress on stderr as "Lan: N%" lines at each 10% step
    // up to 100.
    for (int p = 10; p <= 100; p += 10)
        EXPECT_NE(normal.err.find("Lan: " + std::to_string(p) + "%\n"), std::string::npos)
            << normal.err;

    usb.SetUpdateMode(true);
    // Root mode needs the USB printer in update mode. The command returns before the simulator has
    // the whole image, so the test polls until Firmware().complete.
    RunResult root = Prnctl({"firmware", "--root", "Usb", path});
    ASSERT_EQ(root.status, 0) << root.err;
    ASSERT_TRUE(usb.WaitForPackets(1, std::chrono::milliseconds(100)));
    for (int i = 0; i < 100 && !usb.Firmware().complete; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(usb.Firmware().image, std::vector<uint8_t>(image.begin(), image.end()));
    EXPECT_NE(root.err.find("Usb: 100%"), std::string::npos) << root.err;

    // Root mode over the network is the window's refusal.
    RunResult wrongPort = Prnctl({"firmware", "--root", "Lan", path});
    EXPECT_EQ(wrongPort.status, 1);
    EXPECT_NE(wrongPort.err.find("not support to update in current update mode"), std::string::npos)
        << wrongPort.err;
}

TEST_F(PrnctlWorld, FleetWithOnePrinterOffAndOnePrinting) {
    AddPrinter("A", "127.0.5.10", std::nullopt);
    auto& b = AddPrinter("B", "127.0.5.11", std::nullopt);
    AddPrinter("C", "127.0.5.12", std::nullopt);
    auto& busy = AddPrinter("D", "127.0.5.13", std::nullopt, {"printing"});
    SwitchOff(b, "127.0.5.11");
    busy.ClearPackets();

    // --jobs 4 works on the printers in parallel, yet the results come back in argument order. B
    // is off and fails with ConnectionInterrupted, and D has a printing job and is skipped with
    // nothing sent. The overall status is 1 because one printer failed.
    RunResult r = Prnctl({"--json", "--jobs", "4", "read", "A", "B", "C", "D"});
    EXPECT_EQ(r.status, 1);
    const auto printers = r.Json().at("printers");
    ASSERT_EQ(printers.size(), 4u);
    const char* expected[] = {"ok", "failed", "ok", "skipped"};
    const char* names[] = {"A", "B", "C", "D"};
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(printers[i].at("queue"), names[i]);
        EXPECT_EQ(printers[i].at("result"), expected[i]);
    }
    EXPECT_FALSE(printers[0].at("values").empty());
    EXPECT_EQ(printers[1].at("error"), msg::ConnectionInterrupted());
    EXPECT_EQ(printers[3].at("error"), ctl_line::kQueuePrinting);
    EXPECT_NE(r.err.find("B: failed"), std::string::npos) << r.err;
    EXPECT_TRUE(Commands(busy).empty()) << "a printing queue is never touched";

    // A nightly backup of the fleet: one file per queue in a folder.
    const std::string folder = dir_.File("backup");
    ::mkdir(folder.c_str(), 0700);
    // Exporting several queues to a folder writes one file per queue, named after the queue with
    // .ccfg.
    RunResult backup = Prnctl({"export", "A", "C", folder});
    EXPECT_EQ(backup.status, 0) << backup.err;
    EXPECT_EQ(ReadFile(folder + "/A.ccfg").size(), 753u);
    EXPECT_EQ(ReadFile(folder + "/C.ccfg").size(), 753u);
}

// A USB and a network printer, and a USB queue whose printer is not there.
class PrnctlQueuesTest : public PrnctlWorld {
  protected:
    void SetUp() override {
        PrnctlWorld::SetUp();
        AddPrinter("Usb", std::nullopt, 1);
        AddPrinter("Lan", "127.0.5.4", std::nullopt);
        // "Gone" is a USB queue on port 7 with no printer behind it.
        AddQueue("Gone", std::nullopt, 7);
    }
};

TEST_F(PrnctlQueuesTest, ListNamesEachQueueWithItsPort) {
    RunResult list = Prnctl({"--json", "list"});
    ASSERT_EQ(list.status, 0) << list.err;
    std::map<std::string, nlohmann::json> byName;
    const auto listed = list.Json();
    // Rows are keyed by name so the check does not depend on the listing's order.
    for (const auto& q : listed.at("queues")) byName[q.at("name").get<std::string>()] = q;
    EXPECT_EQ(byName.at("Usb").at("kind"), "USB");
    EXPECT_EQ(byName.at("Lan").at("kind"), "Network");
    EXPECT_EQ(byName.at("Lan").at("address"), "127.0.5.4");
    // The text table without --json also shows the network address.
    EXPECT_EQ(byName.at("Gone").at("usable"), false);
    RunResult table = Prnctl({"list"});
    EXPECT_NE(table.out.find("127.0.5.4"), std::string::npos) << table.out;
}

// A queue that cannot be used fails with the reason, before any transfer.
TEST_F(PrnctlQueuesTest, UnusableQueueFailsWithTheReason) {
    // The reason comes from the queue check and the exit status is 1.
    RunResult gone = Prnctl({"status", "Gone"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(gone.err.find("no USB printer is connected"), std::string::npos) << gone.err;
}

TEST_F(PrnctlQueuesTest, UsageErrorsAndHelpExitCodes) {
    struct Usage {
        std::vector<std::string> args;
        int status;
    };
    // Status 2 marks usage errors: no command, unknown command, missing queue, an assignment
    // without "=", several queues exported to a plain file, a missing firmware file, --jobs 0 and
    // an unknown category. Help and version exit with 0.
    const Usage cases[] = {
        {{}, 2},
        {{"frobnicate"}, 2},
        {{"status"}, 2},
        {{"set", "Usb", "no-equals-sign"}, 2},
        {{"export", "Usb", "Lan", dir_.File("plain.ccfg")}, 2},
        {{"firmware", "Usb", dir_.File("missing.mot")}, 2},
        {{"--jobs", "0", "status", "Usb"}, 2},
        {{"read", "Usb", "--category", "No Such Category"}, 2},
        {{"--help"}, 0},
        {{"read", "--help"}, 0},
        {{"--version"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(Prnctl(c.args).status, c.status);
    }
    // Command help lists that command's options, such as --category for read.
    EXPECT_NE(Prnctl({"read", "--help"}).out.find("--category"), std::string::npos);
}

// items: every name of the mode, the same the read uses.
TEST_F(PrnctlQueuesTest, ItemsNamesEveryItemOfTheMode) {
    RunResult items = Prnctl({"items"});
    // items prints one "category/item" name per line, indexed names included.
    EXPECT_NE(items.out.find(std::string(kDecurl) + "\n"), std::string::npos);
    EXPECT_NE(items.out.find("Card Type Config/Card Type[1]\n"), std::string::npos);
}

}  // namespace
}  // namespace prn::test
