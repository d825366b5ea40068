/*
 * Checks SpoolerFile and ParseSpoolerDescription, the parser beneath it. SpoolerFile answers
 * queue, job-status, port and port-configuration questions from a text description made of [queue
 * "name"] and [port "name"] sections with key = value lines. The fixture writes kGood to a
 * temporary file and builds a SpoolerFile on that path. The tests show the file is read again at
 * each call, so a rewrite shows up at the next query. Any malformed input yields no queue and a
 * single-line LastError of the form path:line: message; a missing file gives an error that starts
 * with path: .
 */
#include "platform/spooler_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/utf.h"
#include "tests/support/temp_dir.h"

namespace prn {
namespace {

// kGood covers both comment marks, CRLF line ends, a queue with no jobs key, one with four job
// entries that mix names, a "+" combination and a hex value, and an empty jobs value. It also has
// a queue name holding unescaped quotes, which the tests expect to run up to the last quote before
// ], a port with a description and one without.
const char kGood[] =
    "# Lines starting with # or ; are comments; names are exact and case-sensitive.\n"
    "[queue \"Card Printer USB\"]\n"
    "port = USB001\n"
    "\n"
    "; the network printer\n"
    "[queue \"Card Printer LAN\"]\n"
    "port = KVX_127.0.0.2\n"
    "jobs = queued, printing, paused+printing, 0x8\n"
    "\n"
    "[queue \"Say \"hi\"\"]\r\n"
    "port=usb002\r\n"
    "jobs =\n"
    "[port \"KVX_127.0.0.2\"]\n"
    "monitor = Kelvrix TCP/IP Port Monitor\n"
    "description = Kelvrix TCP/IP Port\n"
    "address = 127.0.0.2\n"
    "[port \"Other\"]\n"
    "monitor = Standard TCP/IP Port\n";

class SpoolerFileTest : public ::testing::Test {
  protected:
    // Members are initialised in declaration order. So dir exists before path writes into it, and
    // path is set before spooler is built from it; reordering these three would build on an empty
    // directory or path.
    test::TempDir dir;
    std::string path = dir.Write("spooler.conf", kGood);
    SpoolerFile spooler{path};
};

// Names match byte for byte, so a lowercase name and one with a trailing space both miss. jobCount
// is the number of jobs entries: 4 for the network queue, 0 where jobs is absent. Successful
// lookups leave LastError empty.
TEST_F(SpoolerFileTest, AnswersQueuesByExactName) {
    auto usb = spooler.GetQueueInfo("Card Printer USB");
    ASSERT_TRUE(usb);
    EXPECT_EQ(usb->portName, "USB001");
    EXPECT_EQ(usb->jobCount, 0u);
    auto lan = spooler.GetQueueInfo("Card Printer LAN");
    ASSERT_TRUE(lan);
    EXPECT_EQ(lan->portName, "KVX_127.0.0.2");
    EXPECT_EQ(lan->jobCount, 4u);
    auto quoted = spooler.GetQueueInfo("Say \"hi\"");
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->portName, "usb002");
    EXPECT_FALSE(spooler.GetQueueInfo("card printer usb"));
    EXPECT_FALSE(spooler.GetQueueInfo("Card Printer USB "));
    EXPECT_EQ(spooler.LastError(), "");
}

TEST_F(SpoolerFileTest, ListsJobStatusesInOrder) {
    // The stale 99 shows that EnumJobStatuses replaces the vector's contents rather than
    // appending. queued maps to 0, paused+printing ORs two flags, and 0x8 is taken as a raw value
    // that here equals kJobStatusSpooling.
    std::vector<uint32_t> jobs{99};
    ASSERT_TRUE(spooler.EnumJobStatuses("Card Printer LAN", jobs));
    EXPECT_EQ(jobs,
              (std::vector<uint32_t>{0, kJobStatusPrinting, kJobStatusPaused | kJobStatusPrinting,
                                     kJobStatusSpooling}));
    ASSERT_TRUE(spooler.EnumJobStatuses("Card Printer USB", jobs));
    EXPECT_TRUE(jobs.empty());
    // An unknown queue makes EnumJobStatuses return false, and the vector is still emptied, so
    // callers never see the previous queue's statuses.
    jobs = {1};
    EXPECT_FALSE(spooler.EnumJobStatuses("Nobody", jobs));
    EXPECT_TRUE(jobs.empty());
}

TEST_F(SpoolerFileTest, ListsQueuesInFileOrder) {
    // The stale entry must disappear. The three queues come back in the order of their sections,
    // and the third one's description is its name.
    std::vector<QueueSummary> queues{{"stale", "stale"}};
    ASSERT_TRUE(spooler.EnumQueues(queues));
    ASSERT_EQ(queues.size(), 3u);
    EXPECT_EQ(queues[0].name, "Card Printer USB");
    EXPECT_EQ(queues[1].name, "Card Printer LAN");
    EXPECT_EQ(queues[2].name, "Say \"hi\"");
    EXPECT_EQ(queues[2].description, queues[2].name);
}

TEST(SpoolerFileMissing, ListsNoQueues) {
    test::TempDir dir;
    // With no file, EnumQueues fails and still clears the stale entry rather than leaving it.
    SpoolerFile spooler{dir.Path() + "/absent.conf"};
    std::vector<QueueSummary> queues{{"stale", "stale"}};
    EXPECT_FALSE(spooler.EnumQueues(queues));
    EXPECT_TRUE(queues.empty());
}

TEST_F(SpoolerFileTest, ListsPortRecordsInFileOrder) {
    std::vector<PortRecord> ports;
    // Ports keep file order, and a port without a description key reports an empty description.
    ASSERT_TRUE(spooler.EnumPorts(ports));
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].name, "KVX_127.0.0.2");
    EXPECT_EQ(ports[0].monitor, "Kelvrix TCP/IP Port Monitor");
    EXPECT_EQ(ports[0].description, "Kelvrix TCP/IP Port");
    EXPECT_EQ(ports[1].name, "Other");
    EXPECT_EQ(ports[1].description, "");
}

TEST_F(SpoolerFileTest, GetConfigPutsTheAddressAsUtf16AtByte520) {
    uint8_t block[kXcvConfigSize];
    // Filling with 0xAA makes any byte the call leaves unwritten show up as non-zero in the loop
    // below.
    std::memset(block, 0xAA, sizeof block);
    uint32_t error = 77;
    ASSERT_TRUE(spooler.XcvGetConfig("KVX_127.0.0.2", true, block, error));
    EXPECT_EQ(error, 0u);
    // want is the address as little-endian UTF-16 bytes. The loop then requires zero at every byte
    // outside [kXcvAddressOffset, kXcvAddressOffset + want.size()), so the call clears the whole
    // kXcvConfigSize block, not only the address range.
    const std::vector<uint8_t> want = Utf16ToLeBytes(u"127.0.0.2");
    EXPECT_EQ(
        std::vector<uint8_t>(block + kXcvAddressOffset, block + kXcvAddressOffset + want.size()),
        want);
    for (size_t i = 0; i < kXcvConfigSize; ++i) {
        if (i < kXcvAddressOffset || i >= kXcvAddressOffset + want.size()) {
            ASSERT_EQ(block[i], 0) << "byte " << i;
        }
    }

    // USB001 is used by a queue but has no [port] section, the second name differs from a real
    // port only in case, and the third is empty. Each fails with kErrorCanNotComplete. Because the
    // block is refilled with 0xAA first, the zero at the address offset shows that the call writes
    // it even on failure.
    for (const char* port : {"USB001", "kvx_127.0.0.2", ""}) {
        SCOPED_TRACE(port);
        std::memset(block, 0xAA, sizeof block);
        EXPECT_FALSE(spooler.XcvGetConfig(port, false, block, error));
        EXPECT_EQ(error, kErrorCanNotComplete);
        EXPECT_EQ(block[kXcvAddressOffset], 0);
    }
    // A null block is reported as kErrorInvalidParameter rather than kErrorCanNotComplete.
    EXPECT_FALSE(spooler.XcvGetConfig("KVX_127.0.0.2", false, nullptr, error));
    EXPECT_EQ(error, kErrorInvalidParameter);
}

TEST_F(SpoolerFileTest, FollowsChangesToTheFile) {
    // The same SpoolerFile, after the file is rewritten, loses the old queues and finds the new
    // one, so nothing is cached between calls.
    dir.Write("spooler.conf", "[queue \"New\"]\nport = USB003\n");
    EXPECT_FALSE(spooler.GetQueueInfo("Card Printer USB"));
    ASSERT_TRUE(spooler.GetQueueInfo("New"));
}

TEST(SpoolerFileMissing, NoFileMeansNoQueueAndAClearError) {
    test::TempDir dir;
    const std::string path = dir.File("absent.conf");
    SpoolerFile spooler(path);
    EXPECT_FALSE(spooler.GetQueueInfo("Card Printer USB"));
    std::vector<PortRecord> ports{{"x", "y", "z"}};
    EXPECT_FALSE(spooler.EnumPorts(ports));
    EXPECT_TRUE(ports.empty());
    // rfind(prefix, 0) == 0 tests that LastError starts with the path followed by ": ".
    EXPECT_EQ(spooler.LastError().rfind(path + ": ", 0), 0u) << spooler.LastError();
}

TEST(SpoolerFileDefault, TakesThePathFromTheSettingOnEveryCall) {
    test::TempDir dir;
    const std::string a = dir.Write("a.conf", "[queue \"A\"]\nport = USB001\n");
    const std::string b = dir.Write("b.conf", "[queue \"B\"]\nport = USB002\n");
    // MakeDefaultSpooler reads PRNSETUP_SPOOLER at each call rather than once: one object sees
    // a.conf inside the first scope and b.conf after the setting changes.
    auto spooler = MakeDefaultSpooler();
    {
        test::ScopedEnv env("PRNSETUP_SPOOLER", a);
        EXPECT_TRUE(spooler->GetQueueInfo("A"));
    }
    test::ScopedEnv env("PRNSETUP_SPOOLER", b);
    EXPECT_FALSE(spooler->GetQueueInfo("A"));
    EXPECT_TRUE(spooler->GetQueueInfo("B"));
}

// One malformed description: its text, the line number the error must name, and a fragment the
// message must contain.
struct Malformed {
    const char* text;
    int line;
    const char* says;
};

const Malformed kMalformed[] = {
    {"port = USB001\n", 1, "outside"},
    {"[queue \"A\"]\nport = USB001\nfoo\n", 3, "expected"},
    {"[queue \"A\"\nport = USB001\n", 1, "closing"},
    {"[queue A]\nport = USB001\n", 1, "expected [queue"},
    {"[queue \"\"]\nport = USB001\n", 1, "empty queue name"},
    {"[printer \"A\"]\n", 1, "unknown section kind"},
    {"[queue \"A\"]\nport = USB001\n[queue \"A\"]\nport = USB002\n", 3, "described twice"},
    {"[queue \"A\"]\nport = USB001\nport = USB002\n", 3, "given twice"},
    {"[queue \"A\"]\njobs = printing\n\n[port \"P\"]\n", 1, "has no port"},
    {"[queue \"A\"]\nport = USB001\njobs = printing, flying\n", 3, "unknown job status \"flying\""},
    {"[queue \"A\"]\nport = USB001\njobs = printing,\n", 3, "unknown job status"},
    {"[queue \"A\"]\nport =\n", 2, "empty port"},
    {"[queue \"A\"]\nport = USB001\ncolour = red\n", 3, "unknown queue key"},
    {"[port \"P\"]\nspeed = 9600\n", 2, "unknown port key"},
    {"[queue \"A\"]\nport = USB001\n= x\n", 3, "without a key"},
    {"[queue \"A\"]\nport = USB001\njobs = 0x100000000\n", 3, "unknown job status"},
};

// Each case rewrites bad.conf and builds a fresh SpoolerFile. Both GetQueueInfo and
// EnumJobStatuses must fail, and the error must start with path:line: , contain the fragment and
// hold no newline.
TEST(SpoolerFileMalformed, OneErrorLineNamingFileAndLineAndNoQueue) {
    test::TempDir dir;
    for (const auto& m : kMalformed) {
        SCOPED_TRACE(m.text);
        const std::string path = dir.Write("bad.conf", m.text);
        SpoolerFile spooler(path);
        EXPECT_FALSE(spooler.GetQueueInfo("A"));
        std::vector<uint32_t> jobs;
        EXPECT_FALSE(spooler.EnumJobStatuses("A", jobs));
        const std::string error = spooler.LastError();
        EXPECT_EQ(error.rfind(path + ":" + std::to_string(m.line) + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(m.says), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
}

TEST(SpoolerFileMalformed, AddressLongerThanTheBlockHoldsIsRefused) {
    SpoolerDescription d;
    std::string error;
    const std::string fits = "[port \"P\"]\naddress = " + std::string(259, '1') + "\n";
    EXPECT_TRUE(ParseSpoolerDescription(fits, "f", d, error)) << error;
    const std::string tooLong = "[port \"P\"]\naddress = " + std::string(260, '1') + "\n";
    EXPECT_FALSE(ParseSpoolerDescription(tooLong, "f", d, error));
    EXPECT_EQ(error.rfind("f:2: address longer", 0), 0u) << error;
    EXPECT_TRUE(d.ports.empty());
}

TEST(SpoolerFileMalformed, BinaryGarbageIsAnErrorNotACrash) {
    std::string garbage;
    // Every byte value appears here, including NUL and bytes above 0x7F. The parser must refuse
    // the input with a message rather than crash or succeed.
    for (int i = 0; i < 4096; ++i) garbage += static_cast<char>((i * 7919) & 0xFF);
    SpoolerDescription d;
    std::string error;
    EXPECT_FALSE(ParseSpoolerDescription(garbage, "g", d, error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace prn
