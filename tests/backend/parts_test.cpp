// The backend's parts in-process: device URIs, the printer's status as CUPS
// and PrnSetup get it, and the checks of the pipe folders it sends into.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "backend/device_uri.h"
#include "backend/printer_state.h"
#include "backend/status_pipes.h"
#include "backend/uri_spooler.h"
#include "link/open_link.h"
#include "prnsetup/status_update.h"
#include "tests/support/temp_dir.h"

namespace prn::backend {
namespace {

struct UriCase {
    const char* uri;
    bool ok;
    DeviceUri::Kind kind;
    const char* hostOrSerial;
};

TEST(DeviceUri, Forms) {
    const UriCase cases[] = {
        {"kelvrix://127.0.0.2", true, DeviceUri::Kind::Network, "127.0.0.2"},
        {"kelvrix://127.0.0.2:9100", true, DeviceUri::Kind::Network, "127.0.0.2"},
        {"kelvrix://printer.example/", true, DeviceUri::Kind::Network, "printer.example"},
        {"kelvrix://usb?serial=SN0001", true, DeviceUri::Kind::Usb, "SN0001"},
        // Any query holding serial= is the USB form, whatever stands before it.
        {"kelvrix://x?model=a&serial=A%20B%2F1", true, DeviceUri::Kind::Usb, "A B/1"},
        {"kelvrix://127.0.0.2:631", false, {}, ""},
        {"kelvrix://", false, {}, ""},
        {"kelvrix://usb?serial=", false, {}, ""},
        {"kelvrix://usb?serial=%4", false, {}, ""},
        {"socket://127.0.0.2", false, {}, ""},
        {"kelvrix://user@host", false, {}, ""},
    };
    for (const UriCase& c : cases) {
        SCOPED_TRACE(c.uri);
        std::string error;
        const auto d = ParseDeviceUri(c.uri, error);
        ASSERT_EQ(d.has_value(), c.ok) << error;
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        EXPECT_EQ(d->kind, c.kind);
        EXPECT_EQ(c.kind == DeviceUri::Kind::Usb ? d->serial : d->host, c.hostOrSerial);
    }
}

TEST(DeviceUri, UsbUriRoundTrips) {
    for (const std::string serial : {"SN0001", "a b&c=d/é"}) {
        std::string error;
        const auto d = ParseDeviceUri(UsbUri(serial), error);
        ASSERT_TRUE(d) << error;
        EXPECT_EQ(d->serial, serial);
    }
}

std::vector<uint8_t> StatusBytes(uint32_t main, uint32_t error, uint32_t warning, int16_t head,
                                 int16_t heater) {
    std::vector<uint8_t> b(40, 0);
    auto be = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
    };
    be(0, main);
    be(4, error);
    be(8, warning);
    b[12] = static_cast<uint8_t>(head);
    b[13] = static_cast<uint8_t>(static_cast<uint16_t>(head) >> 8);
    b[14] = static_cast<uint8_t>(heater);
    b[15] = static_cast<uint8_t>(static_cast<uint16_t>(heater) >> 8);
    return b;
}

// What the backend sends is what PrnSetup's own parser reads back.
TEST(PrinterState, UpdateMessageReadsBackInPrnSetup) {
    const test::ScopedEnv dataDir("PRNSETUP_DATA_DIR", std::string(PRN_SOURCE_DIR "/data"));
    const auto bytes = StatusBytes(0x4D000301, 0x45000000, 0x57000001, 3550, 12000);
    PrinterState s;
    ASSERT_TRUE(DecodePrinterState(bytes.data(), bytes.size(), s));
    EXPECT_EQ(s.headTemp, 3550);
    const std::u16string message = UpdateStatusMessage(s);
    StatusTexts texts;
    ApplyStatusUpdate(message, texts);
    EXPECT_EQ(texts.headTemp, "35.50");
    EXPECT_EQ(texts.heaterTemp, "120.00");
    EXPECT_EQ(texts.mainStatus, "Printing");  // the shipped status strings
    EXPECT_FALSE(texts.subStatus.empty());    // the warning's text (no error)
    EXPECT_EQ(StateInfo(s), texts.subStatus);
    EXPECT_FALSE(DecodePrinterState(bytes.data(), 15, s));
}

TEST(PrinterState, ReasonsFromCodes) {
    struct Case {
        uint32_t main, error, warning;
        std::set<std::string> reasons;
    } const cases[] = {
        {0x4D000201, 0x45000000, 0x57000000, {}},
        {0x4D000201, 0x45008002, 0x57000000, {"media-empty-error"}},
        {0x4D000201, 0x45008001, 0x57000002, {"cover-open", "marker-supply-low-warning"}},
        {0x4D000201, 0x4500A007, 0x57000000, {"marker-supply-empty-error"}},
        {0x4D000201, 0x4500BEEF, 0x57000001, {"other-error", "marker-supply-low-warning"}},
        {0x00000000, 0x4500A007, 0x57000000, {"offline-report"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const auto b = StatusBytes(c.main, c.error, c.warning, 0, 0);
        PrinterState s;
        ASSERT_TRUE(DecodePrinterState(b.data(), b.size(), s));
        EXPECT_EQ(StateReasons(s), c.reasons);
    }
}

TEST(PipeFolders, FoundPerUserAndChecked) {
    test::TempDir run, tmp, other;
    const uid_t me = ::geteuid();
    const std::string mine = run.Path() + "/" + std::to_string(me) + "/prnsetup";
    std::filesystem::create_directories(mine);
    ::chmod(mine.c_str(), 0700);
    // A folder named for another user but owned by us: that user's name, our folder.
    const std::string foreign = run.Path() + "/" + std::to_string(me + 1) + "/prnsetup";
    std::filesystem::create_directories(foreign);
    ::chmod(foreign.c_str(), 0700);
    const std::string open = tmp.Path() + "/prnsetup-" + std::to_string(me);
    std::filesystem::create_directories(open);
    ::chmod(open.c_str(), 0755);
    const std::string link = tmp.Path() + "/prnsetup-" + std::to_string(me + 2);
    ::symlink(mine.c_str(), link.c_str());
    std::filesystem::create_directories(tmp.Path() + "/prnsetup-notanumber");

    const auto folders = FindPipeFolders(run.Path(), tmp.Path(), "");
    std::map<std::string, bool> safe;
    for (const PipeFolder& f : folders) {
        std::string why;
        safe[f.path] = CheckPipeFolder(f, why);
        if (!safe[f.path]) {
            EXPECT_FALSE(why.empty());
        }
    }
    EXPECT_EQ(safe.size(), 4u);
    EXPECT_TRUE(safe[mine]);
    EXPECT_FALSE(safe[foreign]);  // not owned by the user it stands for
    EXPECT_FALSE(safe[open]);     // open to others
    EXPECT_FALSE(safe[link]);     // a symbolic link
}

class ListedUsb : public UsbPrinterDevices {
  public:
    explicit ListedUsb(std::vector<UsbInterface> list) : list_(std::move(list)) {}
    bool List(std::vector<UsbInterface>& out) override {
        out = list_;
        return true;
    }
    std::unique_ptr<UsbDevice> Open(const std::string&, UsbShare) override { return nullptr; }

  private:
    std::vector<UsbInterface> list_;
};

// The USB form finds the port the link opens: by serial number, among the
// interfaces the link examines, and only one with a Port Number.
TEST(UriSpooler, UsbSerialToPort) {
    std::vector<UsbInterface> list{
        {"/a", 1, "SN-A"}, {"/b", std::nullopt, "SN-B"}, {"/c", 3, "SN-C"}};
    for (int i = 0; i < 10; ++i) list.push_back({"/x", 20 + i, "filler"});
    list.push_back({"/late", 40, "SN-LATE"});
    ListedUsb usb(list);
    EXPECT_EQ(UsbPortOfSerial(usb, "SN-C"), "USB003");
    EXPECT_EQ(UsbPortOfSerial(usb, "SN-A"), "USB001");
    EXPECT_EQ(UsbPortOfSerial(usb, "SN-B"), "");     // no Port Number
    EXPECT_EQ(UsbPortOfSerial(usb, "SN-LATE"), "");  // past what the link examines
    EXPECT_EQ(UsbPortOfSerial(usb, "sn-c"), "");
    EXPECT_EQ(UsbPortOfSerial(usb, ""), "");
}

// The network form is a port of the maker's monitor whose configuration
// answers the address where the link reads it.
TEST(UriSpooler, NetworkPortAnswersItsAddress) {
    UriSpooler spooler = UriSpooler::Network("127.0.0.110");
    const auto info = spooler.GetQueueInfo(kQueueName);
    ASSERT_TRUE(info);
    std::string address;
    ASSERT_TRUE(ReadPortAddress(spooler, info->portName, true, address));
    EXPECT_EQ(address, "127.0.0.110");
    std::vector<PortRecord> ports;
    ASSERT_TRUE(spooler.EnumPorts(ports));
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].monitor, kMonitorName);
    EXPECT_FALSE(spooler.GetQueueInfo("other"));
}

}  // namespace
}  // namespace prn::backend
