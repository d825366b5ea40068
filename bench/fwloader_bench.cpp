// A 4 MiB firmware update over TCP to the simulated printer (UpdateThread in
// Normal mode, about a hundred chunks), next to a plain blocking socket that
// sends the same header and bytes to the same kind of peer and reads its
// reply. Prints the medians and their ratio.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fwloader/firmware_image.h"
#include "fwloader/texts.h"
#include "fwloader/update_thread.h"
#include "platform/unique_fd.h"
#include "sim/sim_printer.h"
#include "sim/spooler_writer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRounds = 7;
constexpr size_t kFirmwareSize = 4u << 20;
constexpr const char* kAddress = "127.0.0.91";
constexpr const char* kQueue = "Bench FW";

double Millis(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Notes when the sending starts (the progress range is set) and when the
// result arrives; every other call is ignored.
class TimingWindow : public prn::UpdateWindow {
  public:
    void ShowProgress(bool) override {}
    void ShowHelp(bool) override {}
    void SetProgressRange(int, int) override { sendStart = Clock::now(); }
    void SetProgressPosition(int) override {}
    void SetProgressStep(int) override {}
    void StepProgress() override { ++steps; }
    void SetPercentText(const std::string&) override {}
    void EnableControls(bool) override {}
    void MessageBox(const std::string&, const std::string& text, prn::MessageIcon) override {
        result = Clock::now();
        sent = text == prn::fwtext::kSent;
    }

    Clock::time_point sendStart, result;
    int steps = 0;
    bool sent = false;
};

// The same bytes through one blocking socket: connect, send all, read the reply.
bool PlainSend(const std::vector<uint8_t>& image) {
    prn::UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9100);
    ::inet_pton(AF_INET, kAddress, &to.sin_addr);
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return false;
    size_t done = 0;
    while (done < image.size()) {
        const ssize_t n = ::send(fd.Get(), image.data() + done, image.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    uint8_t reply[1024];
    return ::recv(fd.Get(), reply, sizeof reply, 0) > 0;
}

}  // namespace

int main() {
    using namespace prn;
    char dirTemplate[] = "/tmp/prn-bench-XXXXXX";
    if (::mkdtemp(dirTemplate) == nullptr) return 1;
    const std::string dir = dirTemplate;
    const std::string spooler = dir + "/spooler.conf";
    ::setenv("PRNSETUP_SPOOLER", spooler.c_str(), 1);
    ::setenv("PRNSETUP_USB_DIR", dir.c_str(), 1);
    ::setenv("PRNSETUP_MODULE_DEST", "127.0.0.1", 1);
    ::setenv("PRNSETUP_MODULE_LOCAL", "127.0.0.1", 1);
    struct Cleanup {
        std::string dir;
        ~Cleanup() {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
        }
    } cleanup{dir};

    sim::SimConfig config;
    config.tcp_address = kAddress;
    config.module = false;
    sim::SimPrinter printer(config);
    std::string error;
    if (!printer.Start(&error)) {
        std::fprintf(stderr, "bench: the simulated printer did not start: %s\n", error.c_str());
        return 1;
    }
    sim::SpoolerQueue q;
    q.name = kQueue;
    q.tcp_address = kAddress;
    if (!sim::WriteSpoolerFile(spooler, {q}, &error)) {
        std::fprintf(stderr, "bench: %s\n", error.c_str());
        return 1;
    }

    std::vector<uint8_t> file(kFirmwareSize);
    std::mt19937 random(7);
    for (auto& b : file) b = static_cast<uint8_t>(random());
    const std::string path = dir + "/bench.mot";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    const std::vector<uint8_t> image = FirmwareImage(file, UpdateMode::Normal);

    // The echo probe is not what is measured.
    LinkServices services = FwLoaderLinkServices();
    services.echo = [](const std::string&) { return true; };

    std::vector<double> whole, sending, plain;
    for (int i = 0; i < kRounds; ++i) {
        TimingWindow window;
        const auto t0 = Clock::now();
        if (UpdateThread({kQueue, path, UpdateMode::Normal}, services, window) !=
                UpdateOutcome::Sent ||
            !window.sent || printer.Firmware().image != file) {
            std::fprintf(stderr, "bench: the update failed\n");
            return 1;
        }
        whole.push_back(Millis(Clock::now() - t0));
        sending.push_back(Millis(window.result - window.sendStart));

        const auto p0 = Clock::now();
        if (!PlainSend(image)) {
            std::fprintf(stderr, "bench: the plain send failed\n");
            return 1;
        }
        plain.push_back(Millis(Clock::now() - p0));
    }
    printer.Stop();

    const double w = Median(whole), s = Median(sending), p = Median(plain);
    std::printf("| measure (4 MiB firmware over TCP, %d rounds) | median (ms) |\n|---|---|\n",
                kRounds);
    std::printf("| UpdateThread, whole update (link, ready check, send, reply) | %.1f |\n", w);
    std::printf("| UpdateThread, sending and reply only | %.1f |\n", s);
    std::printf("| plain blocking socket: connect, same bytes, reply | %.1f |\n", p);
    std::printf("| ratio sending / plain | %.2f |\n", s / p);
    std::printf("| ratio whole / plain | %.2f |\n", w / p);
    return 0;
}
