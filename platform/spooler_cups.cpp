/*
 * Answers the Spooler queries from the CUPS scheduler, opening a new Connection for each call that
 * closes when the call returns. Every query first runs List, which fetches each printer's name,
 * info and device URI. Queue queries then pick one destination through Find, and port queries turn
 * device URIs into port records with cups::PortOfDestination and the current USB interface list.
 * Job counts and statuses come from the named queue's active jobs. Failures store a text in
 * lastError_ under mutex_ and print it once through ReportOnce, and a successful List clears the
 * stored text.
 */
#include "platform/spooler_cups.h"

#include <cups/cups.h>
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/resolve.h"
#include "platform/utf.h"

namespace prn {
namespace {

// How long a scheduler may take to accept the connection and to answer.
constexpr int kConnectMs = 5000;
constexpr double kAnswerSeconds = 10.0;

// Writes each new message once per process, so a tool polling the spooler
// does not repeat it endlessly.
void ReportOnce(const std::string& line) {
    // The mutex and the remembered line are shared by every caller in the process, and only the
    // latest line is kept, so messages A, B, A print three times while A, A prints once.
    static std::mutex mutex;
    static std::string last;
    std::lock_guard lock(mutex);
    // An empty line is neither printed nor remembered, so in the sequence SetError("x"),
    // SetError({}), SetError("x") the second "x" stays silent.
    if (line.empty() || line == last) return;
    last = line;
    std::fprintf(stderr, "%s\n", line.c_str());
}

struct IppDeleter {
    void operator()(ipp_t* p) const { ippDelete(p); }
};
using Ipp = std::unique_ptr<ipp_t, IppDeleter>;

// Maps the state of an active job to status bits; pending, and any state not listed, gives 0.
uint32_t JobStatusOf(ipp_jstate_t state) {
    switch (state) {
        case IPP_JSTATE_PROCESSING:
            return kJobStatusPrinting;
        case IPP_JSTATE_HELD:
            return kJobStatusPaused;
        case IPP_JSTATE_STOPPED:
            return kJobStatusError;
        default:
            return 0;  // pending
    }
}

}  // namespace

// One connection to the scheduler for one call. The server is looked up
// afresh (libcups keeps it per thread otherwise), so a changed CUPS_SERVER
// counts from the next call.
class CupsSpooler::Connection {
  public:
    Connection() {
        cupsSetServer(nullptr);
        server_ = cupsServer();
        // httpConnect2 waits at most kConnectMs and returns null on failure; http_ then stays
        // null, and callers see that through Get().
        http_ = httpConnect2(server_.c_str(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1,
                             kConnectMs, nullptr);
        if (http_) httpSetTimeout(http_, kAnswerSeconds, nullptr, nullptr);
    }
    ~Connection() {
        if (http_) httpClose(http_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    http_t* Get() const { return http_; }
    // The library's last error text is added only when a connection exists, so a failed connect
    // reports just the server name.
    std::string Unavailable() const {
        std::string text = "CUPS: the scheduler at " + server_ + " does not answer";
        if (http_) text += std::string(" (") + cupsLastErrorString() + ")";
        return text;
    }

  private:
    std::string server_;
    http_t* http_ = nullptr;
};

// After construction usb_ is never null: without a caller's devices, the default set is made and
// ownUsb_ keeps it alive for the object's lifetime, which UsbList relies on.
CupsSpooler::CupsSpooler(UsbPrinterDevices* usb) : usb_(usb) {
    if (!usb_) {
        ownUsb_ = MakeDefaultUsbPrinterDevices();
        usb_ = ownUsb_.get();
    }
}

CupsSpooler::~CupsSpooler() = default;

void CupsSpooler::SetError(const std::string& text) {
    {
        std::lock_guard lock(mutex_);
        lastError_ = text;
    }
    ReportOnce(text);
}

std::string CupsSpooler::LastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

bool CupsSpooler::List(Connection& c, std::vector<Destination>& out) {
    out.clear();
    if (!c.Get()) {
        SetError(c.Unavailable());
        return false;
    }
    static const char* const kAttributes[] = {"printer-name", "printer-info", "device-uri"};
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes",
                  static_cast<int>(std::size(kAttributes)), nullptr, kAttributes);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                 cupsUser());
    Ipp response(cupsDoRequest(c.Get(), request, "/"));  // takes request
    // Codes up to IPP_STATUS_OK_EVENTS_COMPLETE are successes, and not-found is accepted too; any
    // other code, or no reply at all, counts as the scheduler being unavailable.
    if (!response || (ippGetStatusCode(response.get()) > IPP_STATUS_OK_EVENTS_COMPLETE &&
                      ippGetStatusCode(response.get()) != IPP_STATUS_ERROR_NOT_FOUND)) {
        SetError(c.Unavailable());
        return false;
    }
    // The answer is one group of attributes per printer.
    Destination d;
    // Appends the group gathered so far only when it carried a printer-name, then resets d; a
    // group without one, such as the reply's operation attributes, is dropped.
    auto flush = [&] {
        if (!d.name.empty()) out.push_back(std::move(d));
        d = {};
    };
    for (ipp_attribute_t* a = ippFirstAttribute(response.get()); a;
         a = ippNextAttribute(response.get())) {
        const char* name = ippGetName(a);
        // A nameless attribute separates attribute groups in libcups, so it ends one printer; the
        // last group has no separator and is flushed after the loop.
        if (!name) {
            flush();
            continue;
        }
        // Only the first value of each attribute is read, and an attribute with no string value is
        // skipped.
        const char* value = ippGetString(a, 0, nullptr);
        if (!value) continue;
        if (std::strcmp(name, "printer-name") == 0) d.name = value;
        if (std::strcmp(name, "printer-info") == 0) d.info = value;
        if (std::strcmp(name, "device-uri") == 0) d.deviceUri = value;
    }
    flush();
    SetError({});
    return true;
}

// The exact search runs first; the case-insensitive pass only finds a name to quote. Example: with
// only "Office" listed, "office" fails the first loop, matches in the second and gets a message
// quoting "Office".
const CupsSpooler::Destination* CupsSpooler::Find(const std::vector<Destination>& all,
                                                  const std::string& queue) {
    for (const auto& d : all)
        if (d.name == queue) return &d;
    // The scheduler would take the name whatever its case; the status pipe
    // and the print backend name the queue exactly, so only the exact name is
    // this queue.
    for (const auto& d : all) {
        if (::strcasecmp(d.name.c_str(), queue.c_str()) == 0) {
            SetError("CUPS: there is no queue \"" + queue + "\"; the queue is named \"" + d.name +
                     "\" (names are compared exactly, letter case included)");
            return nullptr;
        }
    }
    return nullptr;
}

std::vector<UsbInterface> CupsSpooler::UsbList() {
    std::vector<UsbInterface> list;
    // A failed enumeration gives an empty list rather than whatever entries were gathered before
    // the failure.
    if (!usb_->List(list)) list.clear();
    return list;
}

std::optional<QueueInfo> CupsSpooler::GetQueueInfo(const std::string& queue) {
    Connection c;
    std::vector<Destination> all;
    if (!List(c, all)) return std::nullopt;
    const Destination* d = Find(all, queue);
    if (!d) return std::nullopt;
    cups_job_t* jobs = nullptr;
    // Uses the exact scheduler name from the listing and counts only active jobs; the jobs are
    // freed at once because only the count is kept, and a negative count frees zero entries.
    const int count = cupsGetJobs2(c.Get(), &jobs, d->name.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(count > 0 ? count : 0, jobs);
    if (count < 0) return std::nullopt;
    QueueInfo info;
    info.portName = cups::PortOfDestination(d->name, d->deviceUri, UsbList()).record.name;
    info.jobCount = static_cast<uint32_t>(count);
    return info;
}

bool CupsSpooler::EnumQueues(std::vector<QueueSummary>& out) {
    out.clear();
    Connection c;
    std::vector<Destination> all;
    if (!List(c, all)) return false;
    for (const auto& d : all) out.push_back({d.name, d.info.empty() ? d.name : d.info});
    return true;
}

bool CupsSpooler::EnumPorts(std::vector<PortRecord>& out) {
    out.clear();
    Connection c;
    std::vector<Destination> all;
    if (!List(c, all)) return false;
    const std::vector<UsbInterface> usb = UsbList();
    for (const auto& d : all) {
        PortRecord r = cups::PortOfDestination(d.name, d.deviceUri, usb).record;
        bool listed = false;  // queues on one USB printer share its port
        // A linear check against the records already added: the first destination on a port keeps
        // its record, in the order the scheduler listed them.
        for (const auto& o : out) listed = listed || o.name == r.name;
        if (!listed) out.push_back(std::move(r));
    }
    return true;
}

bool CupsSpooler::XcvGetConfig(const std::string& portName,
                               bool /*serverAccess: reading needs no rights*/, uint8_t* out,
                               uint32_t& error) {
    if (out == nullptr) {
        error = kErrorInvalidParameter;
        return false;
    }
    // The block is zeroed and the error preset before any work, so every later false return that
    // sets no code of its own reports kErrorCanNotComplete: no scheduler, no such port, or a port
    // whose p.kelvrix is false.
    std::memset(out, 0, kXcvConfigSize);
    error = kErrorCanNotComplete;
    Connection c;
    std::vector<Destination> all;
    if (!List(c, all)) return false;
    const std::vector<UsbInterface> usb = UsbList();
    for (const auto& d : all) {
        const cups::DestinationPort p = cups::PortOfDestination(d.name, d.deviceUri, usb);
        if (p.record.name != portName) continue;
        // Only the maker's monitor has a configuration to read.
        if (!p.kelvrix) return false;
        // An empty result means the host did not resolve to an IPv4 address, which is reported as
        // kErrorBadNetName.
        const std::string address = ResolveIpv4(p.host);
        if (address.empty()) {
            error = kErrorBadNetName;
            return false;
        }
        // The address is written as UTF-16LE at kXcvAddressOffset, and the memset's zeros that
        // follow end the text.
        const std::vector<uint8_t> text = Utf16ToLeBytes(Utf8ToUtf16(address));
        std::memcpy(out + kXcvAddressOffset, text.data(), text.size());  // at most 30 bytes
        error = 0;
        return true;
    }
    return false;
}

bool CupsSpooler::EnumJobStatuses(const std::string& queue, std::vector<uint32_t>& out) {
    out.clear();
    Connection c;
    std::vector<Destination> all;
    if (!List(c, all)) return false;
    const Destination* d = Find(all, queue);
    if (!d) return false;
    cups_job_t* jobs = nullptr;
    // Returns one status per active job in the order libcups gives them; the jobs are freed only
    // after they are read.
    const int count = cupsGetJobs2(c.Get(), &jobs, d->name.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
    if (count < 0) return false;
    for (int i = 0; i < count; ++i) out.push_back(JobStatusOf(jobs[i].state));
    cupsFreeJobs(count, jobs);
    return true;
}

}  // namespace prn
