// A queue name is "unknown" only when the spooler answers without it.

#include "platform/queue_check.h"

#include <gtest/gtest.h>

#include "platform/spooler_file.h"
#include "tests/support/temp_dir.h"

namespace prn {
namespace {

TEST(QueueCheck, UnknownOnlyWhenTheSpoolerAnswersWithoutTheName) {
    test::TempDir dir;
    SpoolerFile listed(dir.Write("spooler.conf",
                                 "[queue \"Card Printer USB\"]\nport = USB001\n"
                                 "[queue \"Card Printer LAN\"]\nport = KVX_1\n"));
    SpoolerFile missing(dir.File("no-such.conf"));
    SpoolerFile broken(dir.Write("broken.conf", "[queue \"Unclosed\nport\n"));
    struct Case {
        const char* what;
        Spooler* spooler;
        std::string queue;
        bool unknown;
    };
    const Case cases[] = {
        {"listed", &listed, "Card Printer USB", false},
        {"another listed", &listed, "Card Printer LAN", false},
        {"not listed", &listed, "Card Printer", true},
        {"names are exact", &listed, "card printer usb", true},
        {"an empty name keeps its own messages", &listed, "", false},
        {"no spooler file", &missing, "Card Printer", false},
        {"unreadable spooler file", &broken, "Card Printer", false},
        {"no spooler", nullptr, "Card Printer", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(QueueUnknown(c.spooler, c.queue), c.unknown);
    }
    EXPECT_EQ(UnknownQueueMessage("Q 1"),
              "There is no printer queue named \"Q 1\". Start the program with the name of an "
              "installed printer queue.");
}

}  // namespace
}  // namespace prn
