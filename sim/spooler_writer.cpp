/*
 * Turns a list of queues into spooler description sections and merges them into a spooler file.
 * FormatSpoolerSections checks each queue and renders its queue section, plus a port record for a
 * TCP queue. WriteSpoolerFile collects the header lines of those sections and takes an flock on
 * the file. It then drops any sections with those headers from the current text using
 * WithoutSections and appends the new ones. WriteWhole writes a per-process temporary file, fsyncs
 * it and renames it over the path, so a writer that locked the old inode must notice the swap and
 * retry.
 */
#include "sim/spooler_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>

#include "platform/unique_fd.h"

namespace prn::sim {
namespace {

// A name sits between quotes in a header line and must not start a line of its own, so it must be
// non-empty and free of quotes, brackets and line breaks.
bool NameFits(const std::string& name) {
    return !name.empty() && name.find_first_of("\"[]\r\n") == std::string::npos;
}

// Example: kind "queue" and name "Card Printer LAN" give [queue "Card Printer LAN"], which is the
// trimmed form that WithoutSections compares against.
std::string Header(const char* kind, const std::string& name) {
    return std::string("[") + kind + " \"" + name + "\"]";
}

// Stops at end of file or at the first read error, and returns whatever was read up to then.
std::string ReadAll(int fd) {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    return text;
}

// Drops the sections whose header line is in `headers`; keeps the rest as it is.
std::string WithoutSections(const std::string& text, const std::set<std::string>& headers) {
    // Any trimmed line starting with '[' opens a section and decides whether that section is
    // skipped. Lines before the first header are kept because skipping starts false.
    std::istringstream in(text);
    std::string line, out;
    bool skipping = false;
    while (std::getline(in, line)) {
        std::string trimmed = line;
        trimmed.erase(0, trimmed.find_first_not_of(" \t"));
        // Also strips a trailing '\r', so headers in CRLF files still match.
        trimmed.erase(trimmed.find_last_not_of(" \t\r") + 1);
        if (!trimmed.empty() && trimmed[0] == '[') skipping = headers.count(trimmed) > 0;
        if (!skipping) out += line + "\n";
    }
    while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0) out.pop_back();
    return out;
}

bool WriteWhole(const std::string& path, const std::string& text, std::string* error) {
    // The pid suffix keeps concurrent processes from sharing a temporary file. Building the name
    // from the path keeps it in the same directory as the target for the rename.
    const std::string tmp = path + ".tmp" + std::to_string(::getpid());
    UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    bool ok = fd.Valid();
    std::size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t n = ::write(fd.Get(), text.data() + done, text.size() - done);
        // A zero-byte write counts as failure, so the loop cannot spin forever.
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    // Flushing before the rename means the new name only ever points at completely written
    // contents.
    ok = ok && ::fsync(fd.Get()) == 0 && ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) {
        if (error) *error = path + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
    }
    return ok;
}

}  // namespace

std::string SpoolerPortName(const SpoolerQueue& q) {
    if (q.usb_port) {
        char name[16];
        // Zero-padded to three digits, so port 7 becomes USB007. The 1..999 range checked in
        // FormatSpoolerSections keeps the name within the buffer.
        std::snprintf(name, sizeof name, "USB%03d", *q.usb_port);
        return name;
    }
    if (q.tcp_address) return kNetworkPortPrefix + *q.tcp_address;
    return {};
}

bool FormatSpoolerSections(const std::vector<SpoolerQueue>& queues, std::string* text,
                           std::string* error) {
    std::string out;
    for (const SpoolerQueue& q : queues) {
        if (!NameFits(q.name)) {
            if (error) *error = "queue name cannot stand in the spooler file: '" + q.name + "'";
            return false;
        }
        // Equal has_value means the queue has both ports or neither.
        if (q.usb_port.has_value() == q.tcp_address.has_value()) {
            if (error)
                *error =
                    "queue '" + q.name + "' needs exactly one port: a USB port or a TCP address";
            return false;
        }
        if (q.usb_port && (*q.usb_port < 1 || *q.usb_port > 999)) {
            if (error) *error = "queue '" + q.name + "': USB port number out of range";
            return false;
        }
        if (q.tcp_address && !NameFits(*q.tcp_address)) {
            if (error) *error = "queue '" + q.name + "': bad address";
            return false;
        }
        for (const std::string& job : q.jobs) {
            // Statuses are joined with ", " on a single line, so a comma or line break in a status
            // could not be told from the separator.
            if (job.empty() || job.find_first_of(",\r\n") != std::string::npos) {
                if (error) *error = "queue '" + q.name + "': bad job status '" + job + "'";
                return false;
            }
        }
        const std::string port = SpoolerPortName(q);
        // A blank line separates consecutive queues.
        if (!out.empty()) out += "\n";
        out += Header("queue", q.name) + "\nport = " + port + "\n";
        if (!q.jobs.empty()) {
            out += "jobs = ";
            for (std::size_t i = 0; i < q.jobs.size(); ++i) out += (i ? ", " : "") + q.jobs[i];
            out += "\n";
        }
        // The record's header uses the same port string as the queue's "port =" line, so the two
        // refer to each other.
        if (q.tcp_address) {
            out += "\n" + Header("port", port) + "\nmonitor = " + kPortMonitorName +
                   "\ndescription = " + kPortDescription + "\naddress = " + *q.tcp_address + "\n";
        }
    }
    *text = out;
    return true;
}

bool WriteSpoolerFile(const std::string& path, const std::vector<SpoolerQueue>& queues,
                      std::string* error) {
    std::string sections;
    if (!FormatSpoolerSections(queues, &sections, error)) return false;
    std::set<std::string> headers;
    for (const SpoolerQueue& q : queues) {
        headers.insert(Header("queue", q.name));
        // Only TCP queues own a port record, so only their port headers are removed from the
        // existing text.
        if (q.tcp_address) headers.insert(Header("port", SpoolerPortName(q)));
    }
    for (;;) {
        UniqueFd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
        if (!fd.Valid() || ::flock(fd.Get(), LOCK_EX) != 0) {
            if (error) *error = path + ": " + std::strerror(errno);
            return false;
        }
        // Another writer may have replaced the file while we waited for the lock.
        struct stat held {
        }, now{};
        // If another writer renamed a new file into place while this one waited, the lock is held
        // on the old inode and excludes no one. A differing inode, or a failed stat, reopens the
        // path.
        if (::fstat(fd.Get(), &held) != 0 || ::stat(path.c_str(), &now) != 0 ||
            held.st_ino != now.st_ino)
            continue;
        std::string text = WithoutSections(ReadAll(fd.Get()), headers);
        // Guarantees text is non-empty before back() is read.
        if (text.empty()) text = "# Spooler description written by printer-sim.\n";
        if (text.back() != '\n') text += "\n";
        // The lock is held until fd closes on return, which is after the rename, so the next
        // writer sees the new inode and retries.
        return WriteWhole(path, text + "\n" + sections, error);
    }
}

}  // namespace prn::sim
