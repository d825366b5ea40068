#pragma once
// A loopback world for the printer link's tests: a temporary spooler file
// and USB device folder, the module protocol on loopback with a port of its
// own, a shortened timing table, and simulated printers to talk to.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/context.h"
#include "link/module.h"
#include "link/timing.h"
#include "sim/sim_printer.h"
#include "sim/spooler_writer.h"
#include "tests/platform/temp_dir.h"

namespace prn::test {

// The link tests' own module port, so other test binaries' printers never answer.
inline constexpr uint16_t kLinkTestModulePort = 19011;

inline Timing FastTiming() {
    Timing t;
    t.usbExchangeStepMs = 400;
    t.usbStepMs = 500;
    t.tcpReplyWindowMs = 500;
    t.tcpPollMs = 20;
    t.tcpConnectMs = 300;
    t.echoAttempts = 4;
    t.echoTimeoutMs = 50;
    t.echoSliceMs = 10;
    t.moduleReplyMs = 200;
    t.moduleLookupPauseMs = 10;
    return t;
}

class LinkWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.Path().empty());
        usbDir_ = dir_.File("usb");
        ::mkdir(usbDir_.c_str(), 0700);
        spoolerFile_ = dir_.File("spooler.conf");
        ::setenv("PRNSETUP_SPOOLER", spoolerFile_.c_str(), 1);
        ::setenv("PRNSETUP_USB_DIR", usbDir_.c_str(), 1);
        ::setenv("PRNSETUP_MODULE_DEST", "127.255.255.255", 1);
        ::setenv("PRNSETUP_MODULE_LOCAL", "127.0.2.1", 1);
        SetModulePort(kLinkTestModulePort);
        SetTiming(FastTiming());
        services_ = DefaultLinkServices(UsbShare::Shared);
        services_.echo = [this](const std::string&) { return echoAnswers_; };
    }
    void TearDown() override {
        printers_.clear();
        ResetTiming();
        SetModulePort(kModulePort);
    }

    // Starts a simulated printer and lists its queue in the spooler file.
    sim::SimPrinter& AddPrinter(const std::string& queue, std::optional<std::string> address,
                                std::optional<int> usbPort, bool module = true) {
        sim::SimConfig c;
        c.tcp_address = address;
        c.usb_port = usbPort;
        c.usb_dir = usbDir_;
        c.module = module && address.has_value();
        c.module_port = kLinkTestModulePort;
        c.restart_ms = 300;
        auto p = std::make_unique<sim::SimPrinter>(c);
        std::string error;
        EXPECT_TRUE(p->Start(&error)) << error;
        AddQueue(queue, address, usbPort);
        printers_.push_back(std::move(p));
        return *printers_.back();
    }

    // Lists a queue without starting a printer behind it.
    void AddQueue(const std::string& queue, std::optional<std::string> address,
                  std::optional<int> usbPort) {
        sim::SpoolerQueue q;
        q.name = queue;
        q.tcp_address = address;
        q.usb_port = usbPort;
        std::string error;
        ASSERT_TRUE(sim::WriteSpoolerFile(spoolerFile_, {q}, &error)) << error;
    }

    TempDir dir_;
    std::string usbDir_;
    std::string spoolerFile_;
    LinkServices services_;
    bool echoAnswers_ = true;
    std::vector<std::unique_ptr<sim::SimPrinter>> printers_;
};

}  // namespace prn::test
