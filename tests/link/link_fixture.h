#pragma once
// The printer link's tests' world: the loopback world with the link's own
// module port and local address, and simulated printers to talk to.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/loopback_world.h"

namespace prn::test {

// The link tests' own module port, so other test binaries' printers never answer.
inline constexpr uint16_t kLinkTestModulePort = 19011;

inline WorldOptions LinkWorldOptions() {
    WorldOptions o;
    o.modulePort = kLinkTestModulePort;
    o.moduleLocal = "127.0.2.1";
    o.timing.link.tcpPollMs = 20;
    o.timing.link.echoAttempts = 4;
    return o;
}

class LinkWorld : public ::testing::Test {
  protected:
    LinkWorld() : loopback_(LinkWorldOptions()) {}

    void SetUp() override {
        ASSERT_TRUE(loopback_.Ok());
        usbDir_ = loopback_.UsbDir();
        spoolerFile_ = loopback_.SpoolerFile();
        services_ = loopback_.Services();
        services_.echo = [this](const std::string&) { return echoAnswers_; };
    }
    void TearDown() override { printers_.clear(); }

    // Starts a simulated printer and lists its queue in the spooler file.
    sim::SimPrinter& AddPrinter(const std::string& queue, std::optional<std::string> address,
                                std::optional<int> usbPort, bool module = true) {
        sim::SimConfig c = loopback_.PrinterConfig(address, usbPort);
        c.module = module && address.has_value();
        c.restart_ms = 300;
        c.piece_gap_ms = sim::SimConfig{}.piece_gap_ms;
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
        std::string error;
        ASSERT_TRUE(loopback_.DescribeQueues({{queue, usbPort, address, {}}}, &error)) << error;
    }

    LoopbackWorld loopback_;
    std::string usbDir_;
    std::string spoolerFile_;
    LinkServices services_;
    bool echoAnswers_ = true;
    std::vector<std::unique_ptr<sim::SimPrinter>> printers_;
};

}  // namespace prn::test
