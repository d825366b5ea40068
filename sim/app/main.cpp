// printer-sim: one simulated printer, run until a signal stops it.

#include <getopt.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "platform/version.h"
#include "sim/fault_text.h"
#include "sim/sim_printer.h"
#include "sim/spooler_writer.h"

namespace {

using prn::sim::SimConfig;

// Everything the command line sets.
struct CommandLine {
    // Filled partly in main before parsing and then by the options; the other fields are read only
    // by main once the options are checked.
    SimConfig config;
    // Empty means the option was not given. ParseCommandLine checks queue and lan_queue against
    // spooler_file, and jobs is split on commas only when a spooler file is written.
    std::string queue, lan_queue, spooler_file, jobs;
    // One rule per --fault, kept in command-line order and added to the printer in that order.
    std::vector<prn::sim::FaultRule> faults;
    bool module_silent = false;
    // Set only by --status; when it is absent main makes no SetStatus call.
    std::optional<std::array<uint32_t, 3>> status;
};

// One entry per option: its getopt_long id, its name, the name of its value
// (none: a flag) and its help lines. Adding an option is an entry here and a
// case in ParseCommandLine.
enum OptionId : int {
    // 'h' doubles as the short option -h, so -h and --help give the same id.
    kHelp = 'h',
    // The long-only ids start above every single-byte character value, so getopt_long cannot
    // confuse them with a short option or with its ':' and '?' results. Each following id is one
    // more than the last.
    kAddress = 256,
    kPort,
    kUsbPort,
    kUsbDir,
    kNoModule,
    kModulePort,
    kQueue,
    kLanQueue,
    kJobs,
    kSpoolerFile,
    kState,
    kRestartSeconds,
    kStayAway,
    kPassword,
    kModelId,
    kVersionPieces,
    kUpdateMode,
    kFault,
    kModuleSilent,
    kStatus,
    kLog,
    kUsbSerial,
    // Print data (the backend's tests and benchmark).
    kJobDir,
    kVersion,
};

struct OptionSpec {
    OptionId id;
    const char* name;
    const char* value;  // nullptr: takes no value
    const char* help;   // lines separated by '\n'
};

// The order here is the order --help prints, independent of the enum order.
constexpr OptionSpec kOptions[] = {
    {kAddress, "address", "127.0.0.N",
     "serve TCP on this loopback address; the module\nanswers discoveries with it"},
    {kPort, "port", "P", "TCP port (default 9100)"},
    {kUsbPort, "usb-port", "N", "a simulated USB printer with Port Number N"},
    {kUsbSerial, "usb-serial", "TEXT", "the simulated USB printer's serial number"},
    {kUsbDir, "usb-dir", "DIR",
     "its device folder (default: $PRNSETUP_USB_DIR, else\n"
     "$XDG_RUNTIME_DIR/prnsetup/usb, else /tmp/prnsetup-UID/usb)"},
    {kNoModule, "no-module", nullptr, "no network module"},
    {kModulePort, "module-port", "P", "the module's UDP port (default 1901)"},
    {kQueue, "queue", "NAME", "the queue it serves: on USB with --usb-port, else on TCP"},
    {kLanQueue, "lan-queue", "NAME", "a queue on its TCP port (with --usb-port and --address)"},
    {kJobs, "jobs", "LIST", "job statuses of --queue, e.g. printing,queued"},
    {kSpoolerFile, "spooler-file", "FILE", "write the queues into this spooler description file"},
    {kState, "state", "FILE", "keep the settings in FILE across runs"},
    {kRestartSeconds, "restart-seconds", "N", "time off line after a restart (default 4)"},
    {kStayAway, "stay-away", nullptr, "do not come back after a restart"},
    {kPassword, "password", "DIGITS", "the service password, 1 to 6 digits (default 000000)"},
    {kModelId, "model-id", "TEXT", "the model id text"},
    {kVersionPieces, "version-pieces", "N", "send the version record in N pieces (default 3)"},
    {kUpdateMode, "update-mode", nullptr, "run the update mode: USB takes raw firmware bytes"},
    {kFault, "fault", "RULE",
     "inject a fault (repeatable):\n"
     "KIND[=VALUE][@TARGET][+SKIP][*TIMES][/TRANSPORT]\n"
     "KIND: refuse foreign silence drop delay short oversize\n"
     "TARGET: any, connection, or COMMAND[:HEXCODE], e.g.\n"
     "refuse@ReadBlock:5000*1  delay=300  drop@connection*2\n"
     "SKIP: matching commands let through first (drop+3*1)"},
    {kModuleSilent, "module-silent", nullptr, "the network module answers nothing"},
    {kStatus, "status", "MAIN,ERROR,WARNING",
     "status codes in hexadecimal (default 4D000201,45000000,57000000:\n"
     "ready print, no error, no warning)"},
    {kLog, "log", "FILE", "log every packet received (secrets masked)"},
    {kJobDir, "job-dir", "DIR",
     "take print data: the bytes of a connection from the\nfirst one that is not a command to "
     "its end are kept\nas DIR/job-NNNN.prn (the log shows each job's size)"},
    {kHelp, "help", nullptr, "show this help"},
    {kVersion, "version", nullptr, "show the version"},
};

void PrintUsage() {
    std::fputs(
        "Usage: printer-sim [OPTION]...\n"
        "Simulates a card printer: its command protocol on TCP and on a simulated\n"
        "USB device, and its network module on UDP. Runs until stopped by a signal.\n"
        "\n",
        stdout);
    // Help text starts at this column. "  --address 127.0.0.N" is 21 characters and is padded to
    // 26. "  --status MAIN,ERROR,WARNING" is 29, so its help moves to the next line, indented 26.
    constexpr std::size_t kHelpColumn = 26;
    for (const OptionSpec& o : kOptions) {
        std::string line = std::string("  --") + o.name;
        if (o.value) line += std::string(" ") + o.value;
        // A long option column puts its help on the next line.
        if (line.size() >= kHelpColumn)
            line += "\n" + std::string(kHelpColumn, ' ');
        else
            line.resize(kHelpColumn, ' ');
        // Copies the help one character at a time so that each embedded newline is followed by the
        // same indent, keeping continuation lines in the help column.
        for (const char* h = o.help; *h; ++h) {
            line += *h;
            if (*h == '\n') line.append(kHelpColumn, ' ');
        }
        std::printf("%s\n", line.c_str());
    }
    std::fputs(
        "\n"
        "The module checks the login of status queries against PRNSETUP_MODULE_LOGIN\n"
        "and PRNSETUP_MODULE_PASSWORD (default kovex, kovex).\n",
        stdout);
}

// Parses the whole string in base 10 and accepts it only within [lo, hi].
bool ParseInt(const std::string& s, long lo, long hi, long* out) {
    char* end = nullptr;
    // strtol sets errno only on overflow, so it is cleared first to keep an earlier error from
    // being read as this call's.
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    // The empty check is needed because strtol on "" leaves end at the terminator and returns 0,
    // which would otherwise pass. Trailing text such as "80x" fails on *end.
    if (s.empty() || *end != '\0' || errno != 0 || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// "4D000201,45000000,57000000": main, error and warning status.
bool ParseStatus(const std::string& text, std::optional<std::array<uint32_t, 3>>* out) {
    // Values go into a local and reach out only when all three parts parse, so a bad value leaves
    // an earlier --status in place.
    std::array<uint32_t, 3> codes{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        // The first two parts end at a comma and the third runs to the end of the text. "1,2,3,4"
        // gives the third part "3,4", which strtoul stops at the comma, so it is rejected. "1,2"
        // finds no second comma and fails.
        const std::size_t end = i + 1 < codes.size() ? text.find(',', at) : text.size();
        if (end == std::string::npos) return false;
        const std::string part = text.substr(at, end - at);
        char* stop = nullptr;
        const unsigned long v = std::strtoul(part.c_str(), &stop, 16);
        // Each part must be non-empty, at most eight characters, and hexadecimal to its end.
        // "4D000201" passes; a nine-character part fails.
        if (part.empty() || part.size() > 8 || *stop != '\0') return false;
        codes[i] = static_cast<uint32_t>(v);
        at = end + 1;
    }
    *out = codes;
    return true;
}

// Exit code 2 marks a bad command line, apart from 1 for a failure after parsing.
int Usage(const std::string& why) {
    std::fprintf(stderr, "printer-sim: %s\nTry 'printer-sim --help'.\n", why.c_str());
    return 2;
}

// Reads the options into `cl`. Returns the exit code when the program ends
// here (help shown: 0; a bad command line: 2), nothing when it runs.
std::optional<int> ParseCommandLine(int argc, char** argv, CommandLine* cl) {
    // getopt_long's table is built from kOptions. Each entry's value name decides
    // required_argument or no_argument, and with a null flag pointer getopt_long returns the
    // entry's id.
    std::vector<option> longopts;
    for (const OptionSpec& o : kOptions)
        longopts.push_back({o.name, o.value ? required_argument : no_argument, nullptr, o.id});
    // getopt_long finds the end of the table by this terminating entry.
    longopts.push_back({nullptr, 0, nullptr, 0});

    SimConfig& config = cl->config;
    opterr = 0;  // our own messages below
    // getopt keeps its position in the global optind; setting it to 1 starts the scan just after
    // the program name.
    optind = 1;
    // '+': stop at the first argument that is not an option; ':': report a
    // missing value apart from an unknown option.
    for (int id; (id = getopt_long(argc, argv, "+:h", longopts.data(), nullptr)) != -1;) {
        // optarg is null for flags, so value is empty then.
        const std::string value = optarg ? optarg : "";
        long n = 0;
        switch (id) {
            case kHelp:
                PrintUsage();
                return 0;
            case kVersion:
                std::printf("printer-sim %s\n", prn::kToolsVersion);
                return 0;
            case ':':
                // With the leading ':' in the optstring, a missing value returns ':' instead of
                // '?'. argv[optind - 1] is then the option that lacked it.
                return Usage(std::string(argv[optind - 1]) + " needs a value");
            case '?':
                return Usage(std::string("unknown option ") + argv[optind - 1]);
            case kAddress:
                config.tcp_address = value;
                break;
            case kPort:
                if (!ParseInt(value, 1, 65535, &n)) return Usage("bad port " + value);
                // The range was checked just above, so the narrowing cast keeps the value.
                config.tcp_port = static_cast<uint16_t>(n);
                break;
            case kUsbPort:
                if (!ParseInt(value, 1, 999, &n)) return Usage("bad USB port number " + value);
                config.usb_port = static_cast<int>(n);
                break;
            case kUsbDir:
                config.usb_dir = value;
                break;
            case kNoModule:
                config.module = false;
                break;
            case kModulePort:
                if (!ParseInt(value, 1, 65535, &n)) return Usage("bad module port " + value);
                config.module_port = static_cast<uint16_t>(n);
                break;
            case kQueue:
                cl->queue = value;
                break;
            case kLanQueue:
                cl->lan_queue = value;
                break;
            case kJobs:
                cl->jobs = value;
                break;
            case kSpoolerFile:
                cl->spooler_file = value;
                break;
            case kState:
                config.state_file = value;
                break;
            case kRestartSeconds:
                if (!ParseInt(value, 0, 3600, &n)) return Usage("bad restart time " + value);
                // At most 3600 seconds, so n * 1000 is at most 3,600,000, well inside int.
                config.restart_ms = static_cast<int>(n * 1000);
                break;
            case kStayAway:
                config.stay_away = true;
                break;
            case kPassword:
                // Only '0' to '9' count. "123456" passes; "1234567" or "12a" fail.
                if (value.empty() || value.size() > 6 ||
                    value.find_first_not_of("0123456789") != std::string::npos)
                    return Usage("the password is 1 to 6 digits");
                config.service_password = value;
                break;
            case kModelId:
                config.model_id = value;
                break;
            case kVersionPieces:
                if (!ParseInt(value, 1, 64, &n)) return Usage("bad piece count " + value);
                config.version_pieces = static_cast<int>(n);
                break;
            case kUpdateMode:
                config.update_mode = true;
                break;
            case kFault: {
                std::string error;
                auto rule = prn::sim::ParseFaultText(value, &error);
                // ParseFaultText fills error with its own message, which is passed on unchanged.
                if (!rule) return Usage(error);
                cl->faults.push_back(*rule);
                break;
            }
            case kModuleSilent:
                cl->module_silent = true;
                break;
            case kStatus:
                if (!ParseStatus(value, &cl->status)) return Usage("bad status codes " + value);
                break;
            case kLog:
                config.log_file = value;
                break;
            case kUsbSerial:
                // Kept to what a USB serial number string holds and a device
                // URI carries unescaped.
                if (value.empty() || value.size() > 126 ||
                    value.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                            "0123456789-_.") != std::string::npos)
                    return Usage("--usb-serial takes 1 to 126 letters, digits, '-', '_' or '.'");
                config.usb_serial = value;
                break;
            case kJobDir:
                config.job_dir = value;
                break;
            default:
                // Reached by an entry added to kOptions without a case here.
                return Usage(std::string("unhandled option ") + argv[optind - 1]);
        }
    }
    // Because '+' stops the scan at the first non-option, any leftover argument ends up here, as
    // in "printer-sim --port 9100 extra".
    if (optind < argc) return Usage(std::string("unknown argument ") + argv[optind]);
    // At least one transport must be simulated; both optionals empty means neither was given.
    if (!config.tcp_address && !config.usb_port) return Usage("give --address, --usb-port or both");
    if (!config.usb_serial.empty() && !config.usb_port)
        return Usage("--usb-serial needs --usb-port");
    if (!cl->lan_queue.empty() && !(config.tcp_address && config.usb_port))
        return Usage("--lan-queue needs both --address and --usb-port");
    // A queue name needs a file to go into, and the file needs a queue. The comparison is true
    // when exactly one side is given: --queue A alone gives true != false.
    if ((!cl->queue.empty() || !cl->lan_queue.empty()) != !cl->spooler_file.empty())
        return Usage("--queue and --spooler-file go together");
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    CommandLine cl;
    SimConfig& config = cl.config;
    // The same settings the tools read: the device folder and the module login.
    config.usb_dir = prn::settings::UsbDir();
    config.record_limit = 1000;  // the log keeps every packet; memory only the last ones
    config.module_login = prn::settings::ModuleLogin();
    config.module_password = prn::settings::ModulePassword();
    // Help, version and usage errors end here with their exit code. The defaults above are set
    // first so that the options can override them.
    if (const auto exit_code = ParseCommandLine(argc, argv, &cl)) return *exit_code;
    const std::string& queue = cl.queue;
    const std::string& lan_queue = cl.lan_queue;
    const std::string& spooler_file = cl.spooler_file;
    const std::string& jobs = cl.jobs;

    // Signals are taken by sigwait below; threads started later inherit the mask.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGHUP);
    // Blocked before the printer starts any thread, so no thread can take these signals with their
    // default action, which ends the process; they stay pending for sigwait.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    prn::sim::SimPrinter printer(config);
    // Faults and status are set before Start, and the faults go in the order given.
    for (const auto& f : cl.faults) printer.AddFault(f);
    printer.SetModuleSilent(cl.module_silent);
    if (cl.status) printer.SetStatus((*cl.status)[0], (*cl.status)[1], (*cl.status)[2]);
    std::string error;
    // Start's failure text comes back in error; exit code 1 marks a run failure, apart from 2 for
    // usage.
    if (!printer.Start(&error)) {
        std::fprintf(stderr, "printer-sim: %s\n", error.c_str());
        return 1;
    }

    if (!spooler_file.empty()) {
        std::vector<prn::sim::SpoolerQueue> queues;
        if (!queue.empty()) {
            prn::sim::SpoolerQueue q;
            q.name = queue;
            // The main queue goes on USB when a USB port is simulated, else on the TCP address, as
            // the help for --queue says.
            if (config.usb_port)
                q.usb_port = config.usb_port;
            else
                q.tcp_address = config.tcp_address;
            // Splits jobs on commas. "printing,queued" pushes "printing" (at 0, comma 8), then
            // "queued" (at 9, no comma), after which at becomes npos and the loop ends. An empty
            // list adds none, and "a," adds "a" and an empty entry.
            for (std::size_t at = 0; !jobs.empty() && at != std::string::npos;) {
                const std::size_t comma = jobs.find(',', at);
                q.jobs.push_back(jobs.substr(at, comma == std::string::npos ? comma : comma - at));
                at = comma == std::string::npos ? comma : comma + 1;
            }
            queues.push_back(q);
        }
        // The LAN queue always goes on the TCP address, with no USB port and no jobs; the parser
        // has made sure both transports exist.
        if (!lan_queue.empty()) queues.push_back({lan_queue, std::nullopt, config.tcp_address, {}});
        if (!prn::sim::WriteSpoolerFile(spooler_file, queues, &error)) {
            std::fprintf(stderr, "printer-sim: %s\n", error.c_str());
            return 1;
        }
    }

    // The TCP port shown is the one the running printer reports, not the one read from config.
    if (config.tcp_address)
        std::printf("printer-sim: TCP %s:%u\n", config.tcp_address->c_str(), printer.TcpPort());
    if (config.tcp_address && config.module)
        std::printf("printer-sim: module on UDP %u\n", printer.ModulePort());
    if (config.usb_port)
        std::printf("printer-sim: USB port %d at %s\n", *config.usb_port,
                    printer.UsbDataPath().c_str());
    // "ready" is written last, after the spooler file, so a reader that waits for it finds every
    // line above and the file in place. The flush sends the lines at once even when stdout is a
    // fully buffered pipe.
    std::printf("printer-sim: ready\n");
    std::fflush(stdout);

    int signal_number = 0;
    // Waits until one of the three blocked signals arrives; which one it was is not used.
    sigwait(&stop_signals, &signal_number);
    printer.Stop();
    // A failure to save the state is reported, but the exit code stays 0.
    if (std::string e = printer.LastStateError(); !e.empty())
        std::fprintf(stderr, "printer-sim: could not keep the state: %s\n", e.c_str());
    return 0;
}
