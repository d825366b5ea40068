// Device URIs to ports, without a scheduler: the URI pieces the mapping
// relies on and the forms the scheduler tests do not reach.

#include "platform/cups_ports.h"

#include <gtest/gtest.h>

namespace prn::cups {
namespace {

TEST(CupsPorts, SplitsUrisIntoTheirParts) {
    struct Case {
        const char* uri;
        bool ok;
        const char* scheme;
        const char* host;
        int port;
        const char* query;
    };
    const Case cases[] = {
        {"socket://127.0.0.2", true, "socket", "127.0.0.2", -1, ""},
        {"SOCKET://Printer.example:9100/x?y=1#frag", true, "socket", "Printer.example", 9100,
         "y=1"},
        {"ipp://user:secret@host:631/printers/a", true, "ipp", "host", 631, ""},
        {"socket://[::1]:9100", true, "socket", "[::1]", 9100, ""},
        {"kelvrix://usb?serial=A%20B", true, "kelvrix", "usb", -1, "serial=A%20B"},
        {"parallel:/dev/lp1", true, "parallel", "", -1, ""},
        {"socket://host:91x0", false, "", "", -1, ""},
        {"socket://host:99999", false, "", "", -1, ""},
        {"socket://[::1", false, "", "", -1, ""},
        {"no scheme here", false, "", "", -1, ""},
        {":nothing", false, "", "", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        UriParts u;
        ASSERT_EQ(SplitUri(c.uri, u), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(u.scheme, c.scheme);
        EXPECT_EQ(u.host, c.host);
        EXPECT_EQ(u.port, c.port);
        EXPECT_EQ(u.query, c.query);
    }
}

TEST(CupsPorts, QueryValuesAreFoundByWholeKeyAndDecoded) {
    EXPECT_EQ(QueryValue("serial=A%20B%2fC&interface=1", "serial"), "A B/C");
    EXPECT_EQ(QueryValue("interface=1&serial=X", "serial"), "X");
    EXPECT_EQ(QueryValue("myserial=X", "serial"), "");
    EXPECT_EQ(QueryValue("serial=100%", "serial"), "100%");
    EXPECT_EQ(QueryValue("", "serial"), "");
}

TEST(CupsPorts, PortNamesOfTheFormsWithoutAScheduler) {
    const std::vector<UsbInterface> usb = {{"/dev/usb/lp0", 1, "A B"}, {"/x", 12, "S12"}};
    struct Case {
        const char* uri;
        const char* port;
        bool kelvrix;
    };
    const Case cases[] = {
        {"usb://Kelvrix/Card?serial=A%20B", "USB001", false},
        {"usb://Kelvrix/Card?serial=S12&interface=0", "USB012", false},
        {"usb://Kelvrix/Card", "USB?serial=", false},
        {"kelvrix://usb?serial=", "USB?serial=", false},
        {"kelvrix://usb", "kelvrix:Q", true},  // no serial=: a host named usb
        {"parallel:/dev/lp2", "LPT3:", false},
        {"parallel:", "LPT1:", false},
        {"serial:/dev/ttyS0?baud=9600", "COM1:", false},
        {"socket://host:9100", "kelvrix:Q", true},
        {"socket://:9100", "socket:Q", false},
        {"http://host/ipp", "http:Q", false},
        {"dnssd://Card._ipp._tcp.local/", "dnssd:Q", false},
        {"USBX://host", "usbx:Q", false},
        {"", "cups:Q", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        const DestinationPort p = PortOfDestination("Q", c.uri, usb);
        EXPECT_EQ(p.record.name, c.port);
        EXPECT_EQ(p.kelvrix, c.kelvrix);
        EXPECT_EQ(p.record.monitor == kKelvrixMonitorName, c.kelvrix);
    }
}

}  // namespace
}  // namespace prn::cups
