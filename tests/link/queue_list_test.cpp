// The queue list: each queue of the spooler with its port kind, the
// network printer's address, and the reason a queue cannot be used.

#include "link/queue_list.h"

#include <fstream>

#include "tests/link/link_fixture.h"

namespace prn::test {
namespace {

// WriteSpooler replaces the whole spooler file with the given text, including what AddPrinter or
// AddQueue wrote there.
class QueueListTest : public LinkWorld {
  protected:
    void WriteSpooler(const std::string& text) { std::ofstream(spoolerFile_) << text; }
};

// The file written for "Usb On" is read back and further sections are appended, so the fixture's
// printer entry survives the rewrite. The expected list follows the order of the queues in the
// file.
TEST_F(QueueListTest, EveryKindOfPortWithItsReason) {
    // A USB printer that is connected on USB001; USB002 has none.
    AddPrinter("Usb On", std::nullopt, 1);
    std::string text;
    {
        std::ifstream in(spoolerFile_);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    text +=
        "[queue \"Usb Off\"]\nport = USB002\n\n"
        "[queue \"Lan\"]\nport = KVX_127.0.2.7\n\n"
        "[port \"KVX_127.0.2.7\"]\nmonitor = Kelvrix TCP/IP Port Monitor\n"
        "description = Kelvrix TCP/IP Port\naddress = 127.0.2.7\n\n"
        "[queue \"Lan By Description\"]\nport = IP_B\n\n"
        "[port \"IP_B\"]\nmonitor = Other\ndescription = Kelvrix TCP/IP Port\naddress = "
        "127.0.2.8\n\n"
        "[queue \"No Address\"]\nport = IP_C\n\n"
        "[port \"IP_C\"]\nmonitor = Kelvrix TCP/IP Port Monitor\ndescription = x\naddress =\n\n"
        "[queue \"Standard TCP\"]\nport = IP_D\n\n"
        "[port \"IP_D\"]\nmonitor = Standard TCP/IP Port\ndescription = Standard\n"
        "address = 127.0.2.9\n\n"
        "[queue \"Parallel\"]\nport = LPT1:\n\n"
        "[queue \"Serial\"]\nport = COM1:\n\n"
        "[queue \"Lower Case\"]\nport = usb001\n";
    WriteSpooler(text);

    std::vector<QueueEntry> list;
    // The queue list also holds the unusable queues, each with the kind, address and reason
    // checked below.
    ASSERT_TRUE(ListQueues(services_, list));
    struct Want {
        const char* name;
        PortKind kind;
        const char* address;
        const char* reason;  // empty: usable
    };
    const Want wants[] = {
        {"Usb On", PortKind::Usb, "", ""},
        {"Usb Off", PortKind::Usb, "", queue_reason::kNoUsbDevice},
        {"Lan", PortKind::Network, "127.0.2.7", ""},
        {"Lan By Description", PortKind::Network, "127.0.2.8", ""},
        {"No Address", PortKind::Network, "", queue_reason::kNoAddress},
        {"Standard TCP", PortKind::None, "", queue_reason::kOtherMonitor},
        {"Parallel", PortKind::Lpt, "", queue_reason::kParallel},
        {"Serial", PortKind::Com, "", queue_reason::kSerial},
        {"Lower Case", PortKind::None, "", queue_reason::kPortNotListed},
    };
    // A queue counts as usable exactly when its reason is empty.
    ASSERT_EQ(list.size(), std::size(wants));
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(wants[i].name);
        EXPECT_EQ(list[i].name, wants[i].name);
        EXPECT_EQ(list[i].kind, wants[i].kind);
        EXPECT_EQ(list[i].address, wants[i].address);
        EXPECT_EQ(list[i].reason, wants[i].reason);
        EXPECT_EQ(list[i].usable, std::string(wants[i].reason).empty());
    }
}

// An unknown name is described as unusable with kQueueUnreadable. Pointing PRNSETUP_SPOOLER at a
// file that does not exist makes ListQueues fail and empty a list that held one entry before.
TEST_F(QueueListTest, UnknownQueueAndMissingSpooler) {
    AddQueue("Known", "127.0.2.7", std::nullopt);
    const QueueEntry unknown = DescribeQueue(services_, "Unknown");
    EXPECT_FALSE(unknown.usable);
    EXPECT_EQ(unknown.reason, queue_reason::kQueueUnreadable);

    loopback_.Env().Set("PRNSETUP_SPOOLER", loopback_.Dir().File("none.conf"));
    std::vector<QueueEntry> list{QueueEntry{}};
    EXPECT_FALSE(ListQueues(services_, list));
    EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace prn::test
