// One Exchange with a 40-byte reply against the simulated printer, next to a
// plain blocking socket round trip of the same bytes to the same peer.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_world.h"
#include "link/context.h"
#include "link/open_link.h"
#include "link/packets.h"
#include "link/transfers.h"
#include "platform/unique_fd.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 2000;
constexpr const char* kAddress = "127.0.0.90";

}  // namespace

int main() {
    using namespace prn;
    bench::BenchWorld world;
    world.AddPrinter(world.Config(std::string(kAddress), std::nullopt));
    world.AddQueue("Bench", std::nullopt, std::string(kAddress));
    // An 8-byte ReadBlock command for code 0x5000, sent unchanged on both paths; the plain send
    // below checks for exactly those 8 bytes.
    const std::vector<uint8_t> command = BuildPacket(cmd::ReadBlock, 0x5000);

    // The printer link.
    LinkServices services = bench::BenchWorld::Services(UsbShare::Shared);
    // An echo hook that always reports success, so no echo probe adds to what is timed.
    services.echo = [](const std::string&) { return true; };
    LinkContext context(services);
    LinkHandle handle = 0;
    PortKind kind = PortKind::None;
    // OpenLink must return 1 and a positive handle. kind records the port type, which ExchangeInto
    // and CloseLink are then given.
    if (OpenLink(context, "Bench", &handle, &kind, OpenMode::Connect) != 1 || handle <= 0) {
        std::fprintf(stderr, "bench: no link\n");
        return 1;
    }
    // A plain socket to the same peer.
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Port 9100 of kAddress, the same peer the link reaches.
    to.sin_port = htons(9100);
    ::inet_pton(AF_INET, kAddress, &to.sin_addr);
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        std::fprintf(stderr, "bench: plain connect failed\n");
        return 1;
    }

    // One of each per round, so that a change in the machine's load meets
    // both alike.
    std::vector<double> link, plain;
    std::vector<uint8_t> reply;
    uint8_t buf[1024];
    for (int i = 0; i < kRounds; ++i) {
        auto t0 = Clock::now();
        // Each link round must bring back exactly the 40-byte reply, or the bench stops.
        if (ExchangeInto(&handle, kind, command, reply, 0) != 40) {
            std::fprintf(stderr, "bench: exchange failed\n");
            return 1;
        }
        link.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());

        t0 = Clock::now();
        if (::send(fd.Get(), command.data(), command.size(), MSG_NOSIGNAL) != 8) return 1;
        size_t got = 0;
        // TCP may deliver the reply in pieces, so recv repeats until all 40 bytes are in.
        while (got < 40) {
            const ssize_t n = ::recv(fd.Get(), buf + got, sizeof buf - got, 0);
            if (n <= 0) return 1;
            got += static_cast<size_t>(n);
        }
        plain.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    CloseLink(&context, &handle, kind, false);

    // Medians are in microseconds. The ratio is the link's cost per exchange against the bare
    // socket: 60 us against 50 us gives 1.20.
    const double l = bench::Median(link), p = bench::Median(plain);
    char what[128];
    std::snprintf(what, sizeof what,
                  "One Exchange over TCP, 8-byte command, 40-byte reply (median of %d)", kRounds);
    bench::PrintRow(
        what, bench::Format("%.1f us", l),
        bench::Format("%.1f us plain blocking socket round trip, same bytes, same peer", p),
        bench::Format("%.2f", l / p));
    return 0;
}
