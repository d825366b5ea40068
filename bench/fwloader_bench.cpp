// A 4 MiB firmware update to the simulated printer with UpdateThread: Normal
// mode over TCP (header, about a hundred chunks, the printer's reply) and
// Root mode over USB (raw chunks to a printer in its update mode), each next
// to a plain blocking socket that sends the same bytes to the same kind of
// peer: TCP port 9100 with the reply read, or the USB device's data socket
// one message per USB transfer.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_world.h"
#include "fwloader/firmware_image.h"
#include "fwloader/texts.h"
#include "fwloader/update_thread.h"
#include "link/timing.h"
#include "platform/unique_fd.h"
#include "platform/usb_linux.h"

namespace prn::bench {
namespace {

constexpr int kRounds = 7;
constexpr size_t kFirmwareSize = 4u << 20;
constexpr const char* kAddress = "127.0.0.91";
constexpr int kRootUsbPort = 2;
constexpr const char* kLanQueue = "Bench FW LAN";
constexpr const char* kUsbQueue = "Bench FW USB";

// Notes when the sending starts (the progress range is set) and when the
// result arrives; every other call is ignored.
class TimingWindow : public UpdateWindow {
  public:
    void ShowProgress(bool) override {}
    void ShowHelp(bool) override {}
    void SetProgressRange(int, int) override { sendStart = Clock::now(); }
    void SetProgressPosition(int) override {}
    void SetProgressStep(int) override {}
    void StepProgress() override { ++steps; }
    void SetPercentText(const std::string&) override {}
    void EnableControls(bool) override {}
    void MessageBox(const std::string&, const std::string& text, UpdateIcon) override {
        result = Clock::now();
        sent = text == fwtext::kSent;
    }

    Clock::time_point sendStart, result;
    int steps = 0;
    bool sent = false;
};

bool SendAll(int fd, const uint8_t* data, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t n = ::send(fd, data + done, length - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Normal mode's bytes through one blocking TCP socket: connect, send all,
// read the reply.
bool PlainTcpSend(const std::vector<uint8_t>& image) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9100);
    ::inet_pton(AF_INET, kAddress, &to.sin_addr);
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return false;
    if (!SendAll(fd.Get(), image.data(), image.size())) return false;
    uint8_t reply[1024];
    return ::recv(fd.Get(), reply, sizeof reply, 0) > 0;
}

// Root mode's bytes through one blocking connection to the USB device's data
// socket, cut as the device cuts every write: one message per USB transfer
// of at most kUsbMaxMessage bytes.
bool PlainUsbSend(const std::string& dataPath, const std::vector<uint8_t>& image) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    if (dataPath.size() >= sizeof to.sun_path) return false;
    std::memcpy(to.sun_path, dataPath.c_str(), dataPath.size());
    if (::connect(fd.Get(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return false;
    const size_t chunk = kUsbMaxMessage;
    for (size_t at = 0; at < image.size(); at += chunk) {
        const size_t n = std::min(chunk, image.size() - at);
        if (::send(fd.Get(), image.data() + at, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n))
            return false;
    }
    return true;
}

// Waits until the printer holds the whole file as its last image.
bool Received(const sim::SimPrinter& printer, int images, const std::vector<uint8_t>& file) {
    const auto end = Clock::now() + std::chrono::seconds(5);
    for (;;) {
        const sim::FirmwareReceived fw = printer.Firmware();
        if (fw.complete && fw.images >= images) return fw.image == file;
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

struct Figures {
    double whole = 0, sending = 0, plain = 0;
};

Figures Measure(const std::string& queue, const std::string& path, UpdateMode mode,
                const std::vector<uint8_t>& file, const sim::SimPrinter& printer,
                const std::function<bool(const std::vector<uint8_t>&)>& plainSend) {
    // The echo probe is not what is measured.
    LinkServices services = BenchWorld::Services(UsbShare::Exclusive);
    services.echo = [](const std::string&) { return true; };
    const std::vector<uint8_t> image = FirmwareImage(file, mode);
    std::vector<double> whole, sending, plain;
    for (int i = 0; i < kRounds; ++i) {
        TimingWindow window;
        int images = printer.Firmware().images;
        const auto t0 = Clock::now();
        if (UpdateThread({queue, path, mode, {}}, services, window) != UpdateOutcome::Sent ||
            !window.sent)
            Die("the update failed");
        whole.push_back(Millis(Clock::now() - t0));
        sending.push_back(Millis(window.result - window.sendStart));
        if (!Received(printer, images + 1, file)) Die("the printer did not get the image");

        images = printer.Firmware().images;
        const auto p0 = Clock::now();
        if (!plainSend(image)) Die("the plain send failed");
        plain.push_back(Millis(Clock::now() - p0));
        if (!Received(printer, images + 1, file)) Die("the printer did not get the plain image");
    }
    return {Median(whole), Median(sending), Median(plain)};
}

// The sending against the plain copy, and the whole update against the plain
// copy plus the waits the update imposes (imposedMs, named in note).
void Print(const char* what, const char* plainWhat, const Figures& f, double imposedMs,
           const std::string& note) {
    char row[200];
    std::snprintf(row, sizeof row, "%s, sending and reply (median of %d)", what, kRounds);
    PrintRow(row, Format("%.1f ms", f.sending), Format("%.1f ms ", f.plain) + plainWhat,
             Format("%.2f", f.sending / f.plain));
    std::snprintf(row, sizeof row, "%s, whole update (median of %d)", what, kRounds);
    PrintRow(row, Format("%.1f ms", f.whole),
             Format("%.1f ms: the plain copy", f.plain + imposedMs) + note,
             Format("%.2f", f.whole / (f.plain + imposedMs)));
}

}  // namespace
}  // namespace prn::bench

int main() {
    using namespace prn;
    using namespace prn::bench;
    BenchWorld world;
    sim::SimPrinter& lan = world.AddPrinter(world.Config(std::string(kAddress), std::nullopt));
    sim::SimConfig rootConfig = world.Config(std::nullopt, kRootUsbPort);
    rootConfig.update_mode = true;
    sim::SimPrinter& root = world.AddPrinter(rootConfig);
    world.AddQueue(kLanQueue, std::nullopt, std::string(kAddress));
    world.AddQueue(kUsbQueue, kRootUsbPort, std::nullopt);

    std::vector<uint8_t> file(kFirmwareSize);
    std::mt19937 random(7);
    for (auto& b : file) b = static_cast<uint8_t>(random());
    const std::string path = world.File("bench.mot");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));

    const Figures normal =
        Measure(kLanQueue, path, UpdateMode::Normal, file, lan,
                [](const std::vector<uint8_t>& image) { return PlainTcpSend(image); });
    const std::string usbPath = root.UsbDataPath();
    const Figures rootFigures = Measure(
        kUsbQueue, path, UpdateMode::Root, file, root,
        [&usbPath](const std::vector<uint8_t>& image) { return PlainUsbSend(usbPath, image); });
    const ReadyCheckTiming ready;
    Print("4 MiB firmware, Normal mode over TCP",
          "plain blocking socket: connect, same bytes, reply", normal, ready.delayMs,
          Format(" + the ready check's %.0f ms reply delay", ready.delayMs));
    Print("4 MiB firmware, Root mode over USB",
          "plain blocking USB data socket, same bytes in the same 4 KiB transfers", rootFigures, 0,
          " (no imposed wait)");
    return 0;
}
