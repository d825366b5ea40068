// The private scheduler the CUPS tests stand on: it takes every URI scheme
// the tests use and is gone after Stop.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/cups/private_cupsd.h"

namespace prn::test {
namespace {

TEST(PrivateCupsd, TakesQueuesOfEveryStubSchemeAndStopsByItsPid) {
    PrivateCupsd cupsd;
    if (!cupsd.Ok()) GTEST_SKIP() << cupsd.Error();
    EXPECT_EQ(std::string(::getenv("CUPS_SERVER")), cupsd.Server());
    const char* uris[] = {"socket://127.0.0.1:9100",    "usb://Kelvrix/K1?serial=A1",
                          "parallel:/dev/lp0",          "lpd://127.0.0.1/q",
                          "ipp://127.0.0.1/printers/q", "kelvrix://127.0.0.1"};
    int n = 0;
    for (const char* uri : uris) {
        std::string out;
        EXPECT_TRUE(cupsd.Lpadmin({"-p", "Q" + std::to_string(n++), "-E", "-v", uri}, &out))
            << uri << ": " << out;
    }
    std::string list;
    ASSERT_TRUE(cupsd.Client({"lpstat", "-v"}, &list)) << list;
    for (const char* uri : uris) EXPECT_NE(list.find(uri), std::string::npos) << list;

    cupsd.Stop();
    std::string out;
    cupsd.Client({"lpstat", "-r"}, &out);
    EXPECT_NE(out.find("not running"), std::string::npos) << out;
}

}  // namespace
}  // namespace prn::test
