/*
 * Answers the Spooler queries from a description text file that is read and parsed again on every
 * query. Load picks the path, reads the whole file, enforces kMaxFileSize and passes the text to
 * ParseSpoolerDescription. That function runs a Parser line by line: headers open queue or port
 * sections, key = value lines fill the newest section, and Finish checks each section when the
 * next one begins and at the end. Any error leaves the description empty, stores one "file:line:
 * what" text in lastError_ and prints it once to stderr.
 */
#include "platform/spooler_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/settings.h"
#include "platform/utf.h"

namespace prn {
namespace {

// Larger description files are refused rather than read into memory.
constexpr size_t kMaxFileSize = 1 << 20;
// The room after kXcvAddressOffset in UTF-16 units, less one unit for a terminating zero; if 520
// bytes follow the offset, that is 260 units, of which 259 are usable.
constexpr size_t kMaxAddressUnits = (kXcvConfigSize - kXcvAddressOffset) / 2 - 1;

struct StatusWord {
    std::string_view word;
    uint32_t bits;
};
// Words match exactly, letter case included; "queued" adds no bits, so it means the same as 0.
constexpr StatusWord kStatusWords[] = {
    {"queued", 0},
    {"paused", kJobStatusPaused},
    {"error", kJobStatusError},
    {"deleting", kJobStatusDeleting},
    {"spooling", kJobStatusSpooling},
    {"printing", kJobStatusPrinting},
    {"offline", kJobStatusOffline},
    {"paperout", kJobStatusPaperOut},
    {"printed", kJobStatusPrinted},
    {"deleted", kJobStatusDeleted},
    {"blocked", kJobStatusBlocked},
    {"user-intervention", kJobStatusUserIntervention},
    {"restart", kJobStatusRestart},
    {"complete", kJobStatusComplete},
    {"retained", kJobStatusRetained},
};

// Strips spaces, tabs and carriage returns from both ends, so CR LF lines parse like LF lines; an
// all-blank string becomes empty.
std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// Reads decimal, or hexadecimal after 0x or 0X, into 64 bits, and fails on any other character or
// once the value passes 32 bits. Example: "0x10" gives 1, then 1*16+0 = 16; a bare "0x" keeps base
// 10 and fails at 'x'.
std::optional<uint32_t> ParseNumber(std::string_view s) {
    if (s.empty()) return std::nullopt;
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    uint64_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        v = v * base + d;
        if (v > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<uint32_t>(v);
}

enum class Section { None, Queue, Port };

// Holds references to its caller's file name, output and error text, so it must not outlive them.
// Sections are built in place in out_, and seenKeys_ and sectionLine_ belong to the section being
// read.
class Parser {
  public:
    Parser(const std::string& file, SpoolerDescription& out, std::string& error)
        : file_(file), out_(out), error_(error) {}

    bool Run(std::string_view text) {
        size_t lineNo = 0;
        size_t pos = 0;
        while (pos < text.size()) {
            // Lines are split on LF only; a final LF ends the text without an extra empty line,
            // and lineNo counts from 1 for error lines.
            size_t end = text.find('\n', pos);
            if (end == std::string_view::npos) end = text.size();
            std::string_view line = text.substr(pos, end - pos);
            pos = end + 1;
            ++lineNo;
            // A fixed three-byte prefix is dropped from the first line only, before trimming.
            if (lineNo == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
            if (!Line(Trim(line), lineNo)) return false;
        }
        // The last section has no header after it, so it is checked here.
        return Finish();
    }

  private:
    bool Fail(size_t line, const std::string& what) {
        error_ = file_ + ":" + std::to_string(line) + ": " + what;
        return false;
    }

    bool Line(std::string_view line, size_t no) {
        // Comment marks count only at the start of the trimmed line; a # later in the line is part
        // of the value.
        if (line.empty() || line.front() == '#' || line.front() == ';') return true;
        if (line.front() == '[') return Header(line, no);
        // The first '=' splits the line, so a value may itself hold '=': "a = b=c" gives key a and
        // value b=c.
        const auto eq = line.find('=');
        if (eq == std::string_view::npos)
            return Fail(no, "expected [queue \"NAME\"], [port \"NAME\"] or key = value");
        const std::string key(Trim(line.substr(0, eq)));
        const std::string_view value = Trim(line.substr(eq + 1));
        if (section_ == Section::None)
            return Fail(no, "\"" + key + "\" outside a [queue] or [port] section");
        if (key.empty()) return Fail(no, "a value without a key");
        // A repeated key is caught before the key is recognized, within the section only, since
        // seenKeys_ is cleared at each header.
        if (!seenKeys_.insert(key).second)
            return Fail(no, "\"" + key + "\" given twice in one section");
        if (section_ == Section::Queue) return QueueKey(key, value, no);
        return PortKey(key, value, no);
    }

    bool Header(std::string_view line, size_t no) {
        if (line.back() != ']') return Fail(no, "section header without a closing ']'");
        // Example: for [queue "A"] the inner text is queue "A", and the quotes at 6 and 8 give
        // kind queue and name A. A single quote makes open equal close and fails, as does anything
        // but blanks after the last quote.
        const std::string_view inner = line.substr(1, line.size() - 2);
        const auto open = inner.find('"');
        const auto close = inner.rfind('"');
        if (open == std::string_view::npos || close == open ||
            !Trim(inner.substr(close + 1)).empty())
            return Fail(no, "expected [queue \"NAME\"] or [port \"NAME\"]");
        const std::string_view kind = Trim(inner.substr(0, open));
        const std::string name(inner.substr(open + 1, close - open - 1));
        if (name.empty()) return Fail(no, "empty " + std::string(kind) + " name");
        // The section being left is checked before the new one starts, so a queue without a port
        // is reported at its own header line.
        if (!Finish()) return false;
        seenKeys_.clear();
        sectionLine_ = no;
        if (kind == "queue") {
            for (const auto& q : out_.queues)
                if (q.name == name) return Fail(no, "queue \"" + name + "\" described twice");
            section_ = Section::Queue;
            // The new entry is appended at once, and later key lines write into back().
            out_.queues.push_back({name, {}, {}});
            return true;
        }
        if (kind == "port") {
            for (const auto& p : out_.ports)
                if (p.name == name) return Fail(no, "port \"" + name + "\" described twice");
            section_ = Section::Port;
            out_.ports.push_back({name, {}, {}, {}});
            return true;
        }
        return Fail(no,
                    "unknown section kind \"" + std::string(kind) + "\" (expected queue or port)");
    }

    bool QueueKey(const std::string& key, std::string_view value, size_t no) {
        SpoolerQueue& q = out_.queues.back();
        if (key == "port") {
            if (value.empty()) return Fail(no, "empty port name");
            q.port = value;
            return true;
        }
        if (key == "jobs") {
            // An empty list is allowed and leaves the queue with no jobs.
            if (value.empty()) return true;
            size_t start = 0;
            // The loop runs once more after the last comma, so "printing," ends in an empty item,
            // which ParseJobStatus refuses. Example: "printing, queued" appends two statuses in
            // that order.
            while (start <= value.size()) {
                size_t comma = value.find(',', start);
                if (comma == std::string_view::npos) comma = value.size();
                const std::string_view item = Trim(value.substr(start, comma - start));
                const auto status = ParseJobStatus(item);
                if (!status) return Fail(no, "unknown job status \"" + std::string(item) + "\"");
                q.jobs.push_back(*status);
                start = comma + 1;
            }
            return true;
        }
        return Fail(no, "unknown queue key \"" + key + "\" (expected port or jobs)");
    }

    bool PortKey(const std::string& key, std::string_view value, size_t no) {
        SpoolerPort& p = out_.ports.back();
        if (key == "monitor") {
            p.monitor = value;
        } else if (key == "description") {
            p.description = value;
        } else if (key == "address") {
            // The length counts UTF-16 units, so a character that needs a surrogate pair counts
            // twice, matching the bytes XcvGetConfig copies.
            if (Utf8ToUtf16(value).size() > kMaxAddressUnits)
                return Fail(
                    no, "address longer than " + std::to_string(kMaxAddressUnits) + " characters");
            p.address = value;
        } else {
            return Fail(
                no, "unknown port key \"" + key + "\" (expected monitor, description or address)");
        }
        return true;
    }

    // Checks the section that just ended.
    bool Finish() {
        // Only queues need a value; a port section with no keys is valid.
        if (section_ == Section::Queue && out_.queues.back().port.empty())
            return Fail(sectionLine_, "queue \"" + out_.queues.back().name + "\" has no port");
        return true;
    }

    const std::string& file_;
    SpoolerDescription& out_;
    std::string& error_;
    Section section_ = Section::None;
    size_t sectionLine_ = 0;
    std::set<std::string> seenKeys_;
};

// Writes each new error line once per process, so a broken file is noticed
// but a tool polling the spooler does not repeat it endlessly.
void ReportOnce(const std::string& line) {
    static std::mutex mutex;
    static std::string last;
    std::lock_guard lock(mutex);
    if (line == last) return;
    last = line;
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

std::optional<uint32_t> ParseJobStatus(std::string_view text) {
    text = Trim(text);
    if (text.empty()) return std::nullopt;
    // A leading digit makes the whole text one number, so "0x10+paused" fails.
    if (text[0] >= '0' && text[0] <= '9') return ParseNumber(text);
    uint32_t bits = 0;
    size_t start = 0;
    // Each '+'-separated word is ORed in, and an empty word, as in "printing+", is unknown and
    // fails. Example: "printing+paused" gives kJobStatusPrinting | kJobStatusPaused.
    while (start <= text.size()) {
        size_t plus = text.find('+', start);
        if (plus == std::string_view::npos) plus = text.size();
        const std::string_view word = Trim(text.substr(start, plus - start));
        bool known = false;
        for (const auto& w : kStatusWords) {
            if (w.word == word) {
                bits |= w.bits;
                known = true;
                break;
            }
        }
        if (!known) return std::nullopt;
        start = plus + 1;
    }
    return bits;
}

bool ParseSpoolerDescription(std::string_view text, const std::string& fileName,
                             SpoolerDescription& out, std::string& error) {
    // out is emptied before the parse and again after a failed one, so sections read before the
    // error never reach the caller.
    out = {};
    error.clear();
    Parser parser(fileName, out, error);
    if (parser.Run(text)) return true;
    out = {};
    return false;
}

SpoolerFile::SpoolerFile(std::string path) : path_(std::move(path)) {}

bool SpoolerFile::Load(SpoolerDescription& out) {
    const std::string path = path_.empty() ? settings::SpoolerFile() : path_;
    std::string error;
    bool ok = false;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = path + ": cannot read the spooler description: " + std::strerror(errno);
    } else {
        std::ostringstream text;
        text << in.rdbuf();
        const std::string all = text.str();
        if (in.bad())
            error = path + ": cannot read the spooler description";
        else if (all.size() > kMaxFileSize)
            error = path + ": spooler description larger than " + std::to_string(kMaxFileSize) +
                    " bytes";
        else
            ok = ParseSpoolerDescription(all, path, out, error);
    }
    // A failed read or parse leaves out empty; lastError_ gets the error line, or the empty text
    // on success.
    if (!ok) out = {};
    {
        std::lock_guard lock(mutex_);
        lastError_ = error;
    }
    if (!ok) ReportOnce(error);
    return ok;
}

std::string SpoolerFile::LastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

std::optional<QueueInfo> SpoolerFile::GetQueueInfo(const std::string& queue) {
    SpoolerDescription d;
    if (!Load(d)) return std::nullopt;
    // The port is the queue's port key as written, and the job count is the number of statuses
    // listed.
    for (const auto& q : d.queues)
        if (q.name == queue) return QueueInfo{q.port, static_cast<uint32_t>(q.jobs.size())};
    return std::nullopt;
}

bool SpoolerFile::EnumQueues(std::vector<QueueSummary>& out) {
    out.clear();
    SpoolerDescription d;
    if (!Load(d)) return false;
    // A file queue has no separate description, so its name fills both fields.
    for (const auto& q : d.queues) out.push_back({q.name, q.name});
    return true;
}

bool SpoolerFile::EnumPorts(std::vector<PortRecord>& out) {
    out.clear();
    SpoolerDescription d;
    if (!Load(d)) return false;
    // The address stays out of the record; only XcvGetConfig returns it.
    for (const auto& p : d.ports) out.push_back({p.name, p.monitor, p.description});
    return true;
}

bool SpoolerFile::XcvGetConfig(const std::string& portName,
                               bool /*serverAccess: the file grants it*/, uint8_t* out,
                               uint32_t& error) {
    if (out == nullptr) {
        error = kErrorInvalidParameter;
        return false;
    }
    // The block is zeroed first, so the copied text is followed by its terminating zero and a
    // failure leaves an empty block.
    std::memset(out, 0, kXcvConfigSize);
    SpoolerDescription d;
    if (Load(d)) {
        for (const auto& p : d.ports) {
            if (p.name != portName) continue;
            // A port without an address answers an empty text (the block's zeros).
            const std::vector<uint8_t> text = Utf16ToLeBytes(Utf8ToUtf16(p.address));
            std::copy(text.begin(), text.end(), out + kXcvAddressOffset);  // bounded by the parser
            error = 0;
            return true;
        }
    }
    // An unreadable file and an unknown port both end here with kErrorCanNotComplete.
    error = kErrorCanNotComplete;
    return false;
}

bool SpoolerFile::EnumJobStatuses(const std::string& queue, std::vector<uint32_t>& out) {
    out.clear();
    SpoolerDescription d;
    if (!Load(d)) return false;
    for (const auto& q : d.queues) {
        if (q.name == queue) {
            // The statuses are returned in file order, as parsed.
            out = q.jobs;
            return true;
        }
    }
    return false;
}

}  // namespace prn
