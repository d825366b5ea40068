#include "backend/job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "backend/cups_out.h"
#include "backend/device_uri.h"
#include "backend/printer_state.h"
#include "backend/status_pipes.h"
#include "backend/uri_spooler.h"
#include "link/connection.h"
#include "link/handles.h"
#include "link/module.h"
#include "link/module_lookup.h"
#include "link/status_query.h"
#include "operations/timing.h"
#include "platform/event.h"
#include "platform/resolve.h"
#include "platform/settings.h"
#include "platform/unique_fd.h"

namespace prn::backend {
namespace {

constexpr size_t kChunk = 64 * 1024;

std::string Join(const std::set<std::string>& items, const char* sign) {
    std::string out;
    for (const std::string& s : items) out += (out.empty() ? "" : ",") + std::string(sign) + s;
    return out;
}

// Reads the printer's status the way the status monitor does for its port
// kind (module status query or USB vendor request, never a second 9100
// connection) and tells CUPS and the paused PrnSetups when it changes.
class StatusReporter {
  public:
    // address: a network printer's IPv4 address; empty for USB.
    StatusReporter(const LinkServices& services, JobPipes& pipes, std::string address)
        : services_(services), pipes_(pipes), address_(std::move(address)) {}

    // One read; true when the printer answered.
    bool Poll() {
        uint8_t bytes[kDeviceStatusSize] = {};
        int length = 0;
        PrinterState state;
        if (!Read(bytes, length) || !DecodePrinterState(bytes, static_cast<size_t>(length), state))
            return false;
        if (known_ && state == last_) return true;
        pipes_.Update(UpdateStatusMessage(state));
        const std::set<std::string> now = StateReasons(state);
        std::set<std::string> gone, added;
        for (const auto& r : reasons_)
            if (!now.count(r)) gone.insert(r);
        for (const auto& r : now)
            if (!reasons_.count(r)) added.insert(r);
        if (!gone.empty()) CupsLine("STATE: " + Join(gone, "-"));
        if (!added.empty()) CupsLine("STATE: " + Join(added, "+"));
        CupsLine("INFO: " + StateInfo(state));
        reasons_ = now;
        last_ = state;
        known_ = true;
        return true;
    }

    // Polls every intervalMs on a thread of its own until Stop.
    void Start(int intervalMs) {
        thread_ = std::thread([this, intervalMs] {
            do Poll();
            while (!stop_.Wait(intervalMs));
        });
    }
    void Stop() {
        stop_.Set();
        if (thread_.joinable()) thread_.join();
    }
    ~StatusReporter() { Stop(); }

  private:
    // A network printer: its module's status query, with the module found
    // once per job (a discovery that stops at the printer's record instead
    // of waiting out the silence after the last one). A USB printer, or a
    // module not found: QueryDeviceStatus as the status monitor uses it.
    bool Read(uint8_t* bytes, int& length) {
        if (!address_.empty()) {
            if (!module_) module_ = FindModule();
            if (module_) {
                ModuleClient client(services_.modulePort, services_.timing);
                if (client.QueryStatus(*module_, bytes, kDeviceStatusSize, length) ==
                    QueryResult::Answered)
                    return true;
                module_.reset();  // found again at the next read
            }
        }
        LinkContext context(services_);
        return QueryDeviceStatus(context, kQueueName, bytes, &length) == 1;
    }

    std::optional<ModuleRecord> FindModule() const {
        for (const std::string& local : ModuleLocalAddresses()) {
            ModuleClient client(services_.modulePort, services_.timing);
            client.SetLocalAddress(local);
            if (client.StartDiscovery() != DiscoveryResult::Started) continue;
            ModuleRecord record{};
            for (;;) {
                if (client.NextRecord(record)) {
                    if (ModuleRecordAddress(record) == address_) return record;
                    continue;
                }
                if (!client.Busy() && !client.NextRecord(record)) break;
                if (ModuleRecordAddress(record) == address_) return record;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
        return std::nullopt;
    }

    const LinkServices& services_;
    JobPipes& pipes_;
    const std::string address_;
    std::optional<ModuleRecord> module_;
    Event stop_;
    std::thread thread_;
    PrinterState last_;
    bool known_ = false;
    std::set<std::string> reasons_;
};

// Reads what it can into buf; 0 at the end, -1 on failure or cancel.
ssize_t ReadSome(int fd, uint8_t* buf, size_t cap, const std::atomic<bool>& cancel) {
    for (;;) {
        if (cancel.load()) return -1;
        const ssize_t n = ::read(fd, buf, cap);
        if (n >= 0) return n;
        if (errno != EINTR) return -1;
    }
}

}  // namespace

int RunJob(const JobArgs& args, const std::string& deviceUri, const std::string& queue,
           const PipeRoots& roots, const std::atomic<bool>& cancel) {
    std::string error;
    const auto uri = ParseDeviceUri(deviceUri, error);
    if (!uri) {
        CupsLine("ERROR: " + error);
        return kExitFailed;
    }

    UniqueFd input;
    int inFd = STDIN_FILENO;
    int copies = 1;
    if (!args.file.empty()) {
        input = UniqueFd(::open(args.file.c_str(), O_RDONLY | O_CLOEXEC));
        if (!input) {
            CupsLine("ERROR: cannot read the print file " + args.file + ": " +
                     std::strerror(errno));
            return kExitFailed;
        }
        inFd = input.Get();
        copies = args.copies < 1 ? 1 : args.copies;
    }

    // The printer behind the URI, as a one-queue spooler the link resolves.
    const std::unique_ptr<UsbPrinterDevices> usb = MakeDefaultUsbPrinterDevices();
    std::unique_ptr<UriSpooler> spooler;
    std::string printerName;
    if (uri->kind == DeviceUri::Kind::Network) {
        const std::string address = ResolveIpv4(uri->host);
        if (address.empty()) {
            CupsLine("ERROR: cannot find the address of printer " + uri->host);
            return kExitRetry;
        }
        spooler = std::make_unique<UriSpooler>(UriSpooler::Network(address));
        printerName = address;
    } else {
        const std::string port = UsbPortOfSerial(*usb, uri->serial);
        if (port.empty()) {
            CupsLine("STATE: +offline-report");
            CupsLine("ERROR: the USB printer with serial number " + uri->serial +
                     " is not connected");
            return kExitRetry;
        }
        spooler = std::make_unique<UriSpooler>(UriSpooler::Usb(port));
        printerName = "USB printer " + uri->serial;
    }
    LinkServices services;
    services.spooler = spooler.get();
    services.usb = usb.get();
    services.usbShare = UsbShare::Shared;
    // Reachability is the connect itself; the echo probe would only add its waits.
    services.echo = [](const std::string&) { return false; };

    JobPipes pipes(queue, FindPipeFolders(roots.runRoot, roots.tmpRoot, roots.extraDir),
                   [](const std::string& line) {
                       CupsLine(line.rfind("WARNING:", 0) == 0 ? line : "DEBUG: " + line);
                   });
    pipes.Start(settings::PipeAckWaitMs());

    LinkConnection link(services);
    if (!link.OpenConnected(kQueueName)) {
        CupsLine("STATE: +offline-report");
        CupsLine("ERROR: the printer (" + printerName +
                 ") cannot be reached; the job waits for a retry");
        return kExitRetry;  // pipes resumed by JobPipes' destructor
    }
    CupsLine("STATE: -offline-report");

    StatusReporter status(services, pipes,
                          uri->kind == DeviceUri::Kind::Network ? printerName : std::string());
    status.Start(OperationTiming{}.statusPollMs);

    // With a file the copies are ours to make; from standard input once.
    struct stat st {};
    const off_t total = (!args.file.empty() && ::fstat(inFd, &st) == 0) ? st.st_size : -1;
    std::vector<uint8_t> buf(kChunk);
    uint64_t sent = 0;
    int lastPercent = -1;
    for (int copy = 0; copy < copies; ++copy) {
        if (copy > 0 && ::lseek(inFd, 0, SEEK_SET) != 0) {
            CupsLine("ERROR: cannot read the print file again for copy " +
                     std::to_string(copy + 1));
            return kExitFailed;
        }
        uint64_t copySent = 0;
        for (;;) {
            const ssize_t n = ReadSome(inFd, buf.data(), buf.size(), cancel);
            if (n < 0) {
                if (cancel.load()) {
                    CupsLine("INFO: the job was cancelled");
                    return kExitOk;
                }
                CupsLine(std::string("ERROR: cannot read the print data: ") + std::strerror(errno));
                return kExitFailed;
            }
            if (n == 0) break;
            if (link.Send(std::span<const uint8_t>(buf.data(), static_cast<size_t>(n))) != n) {
                CupsLine("STATE: +offline-report");
                CupsLine("ERROR: the connection to the printer (" + printerName +
                         ") was lost; the job waits for a retry");
                return kExitRetry;
            }
            sent += static_cast<uint64_t>(n);
            copySent += static_cast<uint64_t>(n);
            if (total > 0) {
                const int percent = static_cast<int>(copySent * 100 / static_cast<uint64_t>(total));
                if (percent / 10 != lastPercent / 10) {
                    lastPercent = percent;
                    CupsLine("INFO: Sending copy " + std::to_string(copy + 1) + " of " +
                             std::to_string(copies) + ": " + std::to_string(percent) + "%");
                }
            }
        }
        lastPercent = -1;
    }
    link.Close();
    CupsLine("DEBUG: sent " + std::to_string(sent) + " bytes");
    status.Stop();
    // The printer's state once the job is in, for CUPS and PrnSetup alike.
    status.Poll();
    CupsLine("INFO: Sent the print job, " + std::to_string(sent) + " bytes");
    pipes.End();
    return kExitOk;
}

}  // namespace prn::backend
