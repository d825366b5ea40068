#pragma once
// What the benchmarks share: a loopback world of simulated printers (a
// temporary spooler file, USB device folder and pipe folder, the module
// protocol on the benches' own UDP port), the one row format every bench
// prints, and medians.
//
// Benches use the loopback addresses 127.0.0.90-99 and module port 19061, so
// they never meet the tests' printers.

#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/context.h"
#include "link/module.h"
#include "sim/sim_printer.h"
#include "sim/spooler_writer.h"
#include "tests/support/temp_dir.h"

namespace prn::bench {

inline constexpr uint16_t kBenchModulePort = 19061;

using Clock = std::chrono::steady_clock;

inline double Millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// One row of the combined table: what was measured, the figure, what it is
// compared with, and the ratio or other figure that sums it up. scripts/bench
// collects every line that starts with "| " into one table.
inline void PrintRow(const std::string& what, const std::string& measured,
                     const std::string& reference, const std::string& figure) {
    std::printf("| %s | %s | %s | %s |\n", what.c_str(), measured.c_str(), reference.c_str(),
                figure.c_str());
    std::fflush(stdout);
}

inline std::string Format(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Stops the bench with a reason on stderr.
[[noreturn]] inline void Die(const std::string& why) {
    std::fprintf(stderr, "bench: %s\n", why.c_str());
    std::exit(1);
}

// A temporary folder with the spooler file, the USB device folder and the
// pipe folder, named in the environment for this process and its children,
// and the simulated printers listed in that spooler file.
class BenchWorld {
  public:
    BenchWorld() {
        if (dir_.Path().empty()) Die("no temporary folder");
        ::mkdir(UsbDir().c_str(), 0700);
        ::setenv("PRNSETUP_SPOOLER", dir_.File("spooler.conf").c_str(), 1);
        ::setenv("PRNSETUP_USB_DIR", UsbDir().c_str(), 1);
        ::setenv("PRNSETUP_PIPE_DIR", dir_.File("pipe").c_str(), 1);
        // scripts/bench names these; a bench started by hand gets the same.
        ::setenv("PRNSETUP_MODULE_DEST", "127.255.255.255", 0);
        ::setenv("PRNSETUP_MODULE_LOCAL", "127.0.0.1", 0);
        ::setenv("PRNSETUP_DATA_DIR", PRN_SOURCE_DIR "/data", 0);
    }
    ~BenchWorld() { printers_.clear(); }
    BenchWorld(const BenchWorld&) = delete;
    BenchWorld& operator=(const BenchWorld&) = delete;

    const std::string& Dir() const { return dir_.Path(); }
    std::string UsbDir() const { return dir_.File("usb"); }
    std::string File(const std::string& name) const { return dir_.File(name); }

    // The system's services with the documented waits, the module protocol
    // on this world's port.
    static LinkServices Services(UsbShare share) {
        LinkServices s = DefaultLinkServices(share);
        s.modulePort = kBenchModulePort;
        return s;
    }

    // The configuration of a printer in this world: TCP on address (if
    // any), USB on usbPort (if any), the module off unless asked for.
    sim::SimConfig Config(std::optional<std::string> address, std::optional<int> usbPort) const {
        sim::SimConfig c;
        c.tcp_address = std::move(address);
        c.usb_port = usbPort;
        c.usb_dir = UsbDir();
        c.module = false;
        c.module_port = kBenchModulePort;
        return c;
    }

    // Starts a printer; dies when it cannot.
    sim::SimPrinter& AddPrinter(const sim::SimConfig& config) {
        auto printer = std::make_unique<sim::SimPrinter>(config);
        std::string error;
        if (!printer->Start(&error)) Die("the simulated printer did not start: " + error);
        printers_.push_back(std::move(printer));
        return *printers_.back();
    }

    // Lists a queue on a USB port or a network address (rewrites the file).
    void AddQueue(const std::string& name, std::optional<int> usbPort,
                  std::optional<std::string> address) {
        sim::SpoolerQueue q;
        q.name = name;
        q.usb_port = usbPort;
        q.tcp_address = std::move(address);
        queues_.push_back(q);
        std::string error;
        if (!sim::WriteSpoolerFile(dir_.File("spooler.conf"), queues_, &error)) Die(error);
    }

  private:
    test::TempDir dir_;
    std::vector<sim::SpoolerQueue> queues_;
    std::vector<std::unique_ptr<sim::SimPrinter>> printers_;
};

}  // namespace prn::bench
