// The first full read of a mode (ReadThread with the default timing table)
// against the simulated printer, over USB and over TCP, next to the waits
// the protocol imposes on that read: the block step wait before every block
// step and the reply delay of each exchange (0 for reads). The steps are
// counted from the printer's packet log. The printer's own deliberate delays
// (the gaps between the pieces of the version record) are named beside them.

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_world.h"
#include "bench/quiet_window.h"
#include "link/context.h"
#include "link/timing.h"
#include "operations/settings_workers.h"
#include "operations/state.h"
#include "sim/commands.h"

namespace prn::bench {
namespace {

constexpr int kRounds = 3;
constexpr const char* kAddress = "127.0.0.92";
constexpr int kUsbPort = 1;
constexpr const char* kUsbQueue = "Bench Read USB";
constexpr const char* kLanQueue = "Bench Read LAN";

// What the packet log says about one read.
struct StepCount {
    int blockSteps = 0;    // block, status and item reads: each waits the block step
    int exchanges = 0;     // packets whose reply is read: block steps and mode 0
    int versionReads = 0;  // version records served (in pieces)
    int packets = 0;
};

bool CarriesCommand(const sim::Packet& p) {
    return p.transport == sim::Transport::Tcp || p.transport == sim::Transport::Usb;
}

bool IsBlockStep(const sim::Packet& p) {
    const sim::Decoded d = sim::DecodeCommand(p.bytes);
    return d.status == sim::DecodeStatus::Complete &&
           (d.command.cmd == sim::Cmd::ReadBlock || d.command.cmd == sim::Cmd::ReadStatusBlock ||
            d.command.cmd == sim::Cmd::ReadItem);
}

// Where a read's time beyond the block step waits goes, from the times the
// printer received each packet: before the first packet (opening the link),
// between block steps that follow each other, across the version record's
// step (mode switches, the record in pieces), and after the last packet (its
// reply, closing, the list refill). The parts add up to the read's time
// less the block step waits.
struct Beyond {
    double open = 0, steps = 0, version = 0, end = 0;
    int plainSteps = 0;
    double Total() const { return open + steps + version + end; }
};

Beyond TimeBeyondWaits(const std::vector<sim::Packet>& all, Clock::time_point start,
                       Clock::time_point end, int blockStepMs) {
    std::vector<const sim::Packet*> packets;
    for (const auto& p : all)
        if (CarriesCommand(p)) packets.push_back(&p);
    Beyond b;
    if (packets.empty()) return b;
    b.open = Millis(packets.front()->time - start) - blockStepMs;
    const sim::Packet* lastStep = packets.front();
    bool between = false;  // packets other than block steps since lastStep
    for (size_t i = 1; i < packets.size(); ++i) {
        if (!IsBlockStep(*packets[i])) {
            between = true;
            continue;
        }
        const double extra = Millis(packets[i]->time - lastStep->time) - blockStepMs;
        if (between) {
            b.version += extra;
        } else {
            b.steps += extra;
            ++b.plainSteps;
        }
        lastStep = packets[i];
        between = false;
    }
    b.end = Millis(end - packets.back()->time);
    if (between) b.version += Millis(packets.back()->time - lastStep->time);
    return b;
}

StepCount CountSteps(const std::vector<sim::Packet>& packets) {
    StepCount c;
    for (const auto& p : packets) {
        if (!CarriesCommand(p)) continue;
        ++c.packets;
        const sim::Decoded d = sim::DecodeCommand(p.bytes);
        if (d.status != sim::DecodeStatus::Complete) Die("the printer got an unknown packet");
        switch (d.command.cmd) {
            case sim::Cmd::ReadBlock:
            case sim::Cmd::ReadStatusBlock:
            case sim::Cmd::ReadItem:
                ++c.blockSteps;
                ++c.exchanges;
                break;
            case sim::Cmd::ModeSelect:
                c.exchanges += d.command.code == 0;  // mode 0 reads its echo
                break;
            case sim::Cmd::ReadRecord:
                ++c.versionReads;
                break;
            default:
                break;
        }
    }
    return c;
}

struct ReadResult {
    double medianMs = 0;
    StepCount steps;
    Beyond beyond;  // of the read closest to the median
};

ReadResult MeasureFirstRead(sim::SimPrinter& printer, const std::string& queue, PortKind kind,
                            bool serviceMode) {
    std::vector<std::pair<double, Beyond>> reads;
    StepCount steps;
    const int blockStepMs = OperationTiming{}.blockStepMs;
    for (int round = 0; round < kRounds; ++round) {
        PrnSetupState state(queue, BenchWorld::Services(UsbShare::Shared));
        {
            std::lock_guard lock(state.settingsMutex);
            state.Settings.ServerMode = serviceMode;
        }
        state.BuildItemTables(serviceMode, kind);
        state.UiReady.store(true);
        QuietWindow window;
        printer.ClearPackets();

        const auto t0 = Clock::now();
        ReadThread(state, window);
        const auto t1 = Clock::now();

        if (!window.message.empty()) Die("the read failed: " + window.message);
        if (!state.ValuesValid() || state.FailedBlocks() != 0) Die("the read left blocks out");
        const std::vector<sim::Packet> packets = printer.Packets();
        const StepCount now = CountSteps(packets);
        if (round > 0 && now.packets != steps.packets) Die("reads of one mode differ");
        steps = now;
        reads.emplace_back(Millis(t1 - t0), TimeBeyondWaits(packets, t0, t1, blockStepMs));
    }
    std::sort(reads.begin(), reads.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    const auto& median = reads[reads.size() / 2];
    return {median.first, steps, median.second};
}

}  // namespace
}  // namespace prn::bench

int main() {
    using namespace prn;
    using namespace prn::bench;
    const OperationTiming o;

    BenchWorld world;
    sim::SimConfig config = world.Config(std::string(kAddress), kUsbPort);
    sim::SimPrinter& printer = world.AddPrinter(config);
    world.AddQueue(kUsbQueue, kUsbPort, std::nullopt);
    world.AddQueue(kLanQueue, std::nullopt, std::string(kAddress));
    const int pieceGapsMs = (std::max(1, config.version_pieces) - 1) * config.piece_gap_ms;

    struct Case {
        const char* mode;
        bool service;
        const char* link;
        const char* queue;
        PortKind kind;
    };
    const Case cases[] = {
        {"user", false, "USB", kUsbQueue, PortKind::Usb},
        {"user", false, "TCP", kLanQueue, PortKind::Network},
        {"service", true, "USB", kUsbQueue, PortKind::Usb},
        {"service", true, "TCP", kLanQueue, PortKind::Network},
    };
    for (const Case& c : cases) {
        const ReadResult r = MeasureFirstRead(printer, c.queue, c.kind, c.service);
        // Reads pass the reply delay 0 to every exchange.
        const int replyDelayMs = 0;
        const double imposed =
            r.steps.blockSteps * o.blockStepMs + r.steps.exchanges * replyDelayMs;
        const double printerDelays = r.steps.versionReads * pieceGapsMs;
        char what[160], reference[200];
        std::snprintf(what, sizeof what, "First full read, %s mode, %s (median of %d)", c.mode,
                      c.link, kRounds);
        std::snprintf(reference, sizeof reference,
                      "%.0f ms imposed (%d block steps x %d ms, reply delay 0) + %.0f ms "
                      "printer's piece gaps",
                      imposed, r.steps.blockSteps, o.blockStepMs, printerDelays);
        PrintRow(what, Format("%.0f ms", r.medianMs), reference,
                 Format("%.3f", r.medianMs / (imposed + printerDelays)) + " (" +
                     Format("%.3f", r.medianMs / imposed) + " of imposed alone)");

        const Beyond& b = r.beyond;
        char where[320];
        std::snprintf(
            where, sizeof where,
            "opening the link %.1f ms; %d steps after a step %.2f ms each; version "
            "record step %.1f ms (printer's gaps nominally %.0f ms); last reply, closing, list "
            "%.1f ms",
            b.open, b.plainSteps, b.plainSteps ? b.steps / b.plainSteps : 0.0, b.version,
            printerDelays, b.end);
        std::snprintf(what, sizeof what, "  where the time beyond the block step waits goes");
        PrintRow(what, Format("%.1f ms", b.Total()), where, "-");
    }
    return 0;
}
