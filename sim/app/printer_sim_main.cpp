// printer-sim: one simulated printer, run until a signal stops it.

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

// Printed whole to stdout by --help or -h. It lists the options main parses one by one below, so
// adding an option means changing both.
const char kUsage[] =
    "Usage: printer-sim [OPTION]...\n"
    "Simulates a card printer: its command protocol on TCP and on a simulated\n"
    "USB device, and its network module on UDP. Runs until stopped by a signal.\n"
    "\n"
    "  --address 127.0.0.N     serve TCP on this loopback address; the module\n"
    "                          answers discoveries with it\n"
    "  --port P                TCP port (default 9100)\n"
    "  --usb-port N            a simulated USB printer with Port Number N\n"
    "  --usb-dir DIR           its device folder (default: $PRNSETUP_USB_DIR, else\n"
    "                          $XDG_RUNTIME_DIR/prnsetup/usb, else /tmp/prnsetup-UID/usb)\n"
    "  --no-module             no network module\n"
    "  --module-port P         the module's UDP port (default 1901)\n"
    "  --queue NAME            the queue it serves: on USB with --usb-port, else on TCP\n"
    "  --lan-queue NAME        a queue on its TCP port (with --usb-port and --address)\n"
    "  --jobs LIST             job statuses of --queue, e.g. printing,queued\n"
    "  --spooler-file FILE     write the queues into this spooler description file\n"
    "  --state FILE            keep the settings in FILE across runs\n"
    "  --restart-seconds N     time off line after a restart (default 4)\n"
    "  --stay-away             do not come back after a restart\n"
    "  --password DIGITS       the service password, 1 to 6 digits (default 000000)\n"
    "  --model-id TEXT         the model id text\n"
    "  --version-pieces N      send the version record in N pieces (default 3)\n"
    "  --update-mode           run the update mode: USB takes raw firmware bytes\n"
    "  --fault RULE            inject a fault (repeatable): "
    "KIND[=VALUE][@TARGET][+SKIP][*TIMES][/TRANSPORT]\n"
    "                          KIND: refuse foreign silence drop delay short oversize\n"
    "                          TARGET: any, connection, or COMMAND[:HEXCODE], e.g.\n"
    "                          refuse@ReadBlock:5000*1  delay=300  drop@connection*2\n"
    "                          SKIP: matching commands let through first (drop+3*1)\n"
    "  --module-silent         the network module answers nothing\n"
    "  --status MAIN,ERROR,WARNING\n"
    "                          status codes in hexadecimal (default 4D000201,45000000,57000000:\n"
    "                          ready print, no error, no warning)\n"
    "  --log FILE              log every packet received (secrets masked)\n"
    "  --help                  show this help\n"
    "  --version               show the version\n"
    "\n"
    "The module checks the login of status queries against PRNSETUP_MODULE_LOGIN\n"
    "and PRNSETUP_MODULE_PASSWORD (default kovex, kovex).\n";

// Accepts only a whole decimal number within lo..hi inclusive and leaves *out untouched otherwise.
// The empty check is needed because strtol on "" returns 0 with end at the terminator; "91x" fails
// on *end. strtol still skips leading spaces and takes a sign, so " 42" passes.
bool ParseInt(const std::string& s, long lo, long hi, long* out) {
    char* end = nullptr;
    // strtol sets errno only on overflow, so a stale value must be cleared or a good number would
    // be rejected.
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || errno != 0 || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// "4D000201,45000000,57000000": main, error and warning status.
bool ParseStatus(const std::string& text, std::optional<std::array<uint32_t, 3>>* out) {
    // Needs exactly three hex fields of 1 to 8 digits: the first two end at a comma, the last runs
    // to the end. For "4D000201,45000000,57000000" the parts end at 8, 17 and 26. "1,2" fails when
    // no second comma is found, and "1,2,3,4" fails because strtoul stops at the comma in "3,4".
    // *out is written only when all three parse.
    std::array<uint32_t, 3> codes{};
    std::size_t at = 0;
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::size_t end = i + 1 < codes.size() ? text.find(',', at) : text.size();
        if (end == std::string::npos) return false;
        const std::string part = text.substr(at, end - at);
        char* stop = nullptr;
        const unsigned long v = std::strtoul(part.c_str(), &stop, 16);
        if (part.empty() || part.size() > 8 || *stop != '\0') return false;
        codes[i] = static_cast<uint32_t>(v);
        at = end + 1;
    }
    *out = codes;
    return true;
}

// Exit status 2 marks a command-line mistake, apart from the 1 main returns when the printer or
// the spooler file fails.
int Usage(const std::string& why) {
    std::fprintf(stderr, "printer-sim: %s\nTry 'printer-sim --help'.\n", why.c_str());
    return 2;
}

}  // namespace

// Checks every option, then blocks the stop signals, configures and starts the printer, writes the
// spooler file, announces its endpoints and waits for a signal before stopping. Any option error
// exits before the printer is built.
int main(int argc, char** argv) {
    SimConfig config;
    // The same settings the tools read: the device folder and the module login.
    config.usb_dir = prn::settings::UsbDir();
    config.record_limit = 1000;  // the log keeps every packet; memory only the last ones
    config.module_login = prn::settings::ModuleLogin();
    config.module_password = prn::settings::ModulePassword();
    // Queue options stay outside the config: they only feed the spooler file written after Start.
    std::string queue, lan_queue, spooler_file, jobs;
    std::vector<prn::sim::FaultRule> faults;
    bool module_silent = false;
    std::optional<std::array<uint32_t, 3>> status;

    // --version ends the run before any option is looked at.
    for (int i = 1; i < argc; ++i) {
        // Looks at the whole argument list, so this wins even after a bad option or where
        // "--version" is another option's value.
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("printer-sim %s\n", prn::kToolsVersion);
            return 0;
        }
    }

    std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& opt = args[i];
        // Options are handled in order, so an error in one placed before --help is reported
        // instead of the help.
        if (opt == "--help" || opt == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        static const char* const kFlags[] = {"--no-module", "--stay-away", "--update-mode",
                                             "--module-silent"};
        bool flag = false;
        for (const char* f : kFlags) flag = flag || opt == f;
        if (flag) {
            if (opt == "--no-module") config.module = false;
            if (opt == "--stay-away") config.stay_away = true;
            if (opt == "--update-mode") config.update_mode = true;
            if (opt == "--module-silent") module_silent = true;
            continue;
        }
        // A value-taking option at the end is an error. A word not starting with "--" is called an
        // unknown argument only here; elsewhere it takes the next argument and fails as an unknown
        // option.
        if (i + 1 >= args.size())
            return Usage(opt.rfind("--", 0) == 0 ? opt + " needs a value"
                                                 : "unknown argument " + opt);
        const std::string value = args[++i];
        long n = 0;
        if (opt == "--address") {
            config.tcp_address = value;
        } else if (opt == "--port") {
            if (!ParseInt(value, 1, 65535, &n)) return Usage("bad port " + value);
            config.tcp_port = static_cast<uint16_t>(n);
        } else if (opt == "--usb-port") {
            if (!ParseInt(value, 1, 999, &n)) return Usage("bad USB port number " + value);
            config.usb_port = static_cast<int>(n);
        } else if (opt == "--usb-dir") {
            config.usb_dir = value;
        } else if (opt == "--module-port") {
            if (!ParseInt(value, 1, 65535, &n)) return Usage("bad module port " + value);
            config.module_port = static_cast<uint16_t>(n);
        } else if (opt == "--queue") {
            queue = value;
        } else if (opt == "--lan-queue") {
            lan_queue = value;
        } else if (opt == "--jobs") {
            jobs = value;
        } else if (opt == "--spooler-file") {
            spooler_file = value;
        } else if (opt == "--state") {
            config.state_file = value;
        } else if (opt == "--restart-seconds") {
            // At most 3600 seconds, so n * 1000 stays at most 3,600,000 and fits an int; 0 is
            // allowed.
            if (!ParseInt(value, 0, 3600, &n)) return Usage("bad restart time " + value);
            config.restart_ms = static_cast<int>(n * 1000);
        } else if (opt == "--password") {
            // Rejects "", "1234567" and "12a"; "007" is kept as text with its leading zeros.
            if (value.empty() || value.size() > 6 ||
                value.find_first_not_of("0123456789") != std::string::npos)
                return Usage("the password is 1 to 6 digits");
            config.service_password = value;
        } else if (opt == "--status") {
            if (!ParseStatus(value, &status)) return Usage("bad status codes " + value);
        } else if (opt == "--model-id") {
            config.model_id = value;
        } else if (opt == "--version-pieces") {
            if (!ParseInt(value, 1, 64, &n)) return Usage("bad piece count " + value);
            config.version_pieces = static_cast<int>(n);
        } else if (opt == "--fault") {
            std::string error;
            // On failure the rule is empty and its error text becomes the usage message; rules
            // keep the order given and reach AddFault in that order.
            auto rule = prn::sim::ParseFaultText(value, &error);
            if (!rule) return Usage(error);
            faults.push_back(*rule);
        } else if (opt == "--log") {
            config.log_file = value;
        } else {
            return Usage("unknown option " + opt);
        }
    }
    if (!config.tcp_address && !config.usb_port) return Usage("give --address, --usb-port or both");
    if (!lan_queue.empty() && !(config.tcp_address && config.usb_port))
        return Usage("--lan-queue needs both --address and --usb-port");
    // Both sides must agree: a queue without a spooler file, or a spooler file without any queue,
    // is refused.
    if ((!queue.empty() || !lan_queue.empty()) != !spooler_file.empty())
        return Usage("--queue and --spooler-file go together");

    // Signals are taken by sigwait below; threads started later inherit the mask.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGHUP);
    // Blocked before the printer can start a thread, so every thread inherits the mask and only
    // sigwait takes these signals; otherwise one could land on another thread and end the process
    // without Stop.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

    // Faults, module silence and status codes are all applied before Start.
    prn::sim::SimPrinter printer(config);
    for (const auto& f : faults) printer.AddFault(f);
    printer.SetModuleSilent(module_silent);
    if (status) printer.SetStatus((*status)[0], (*status)[1], (*status)[2]);
    std::string error;
    if (!printer.Start(&error)) {
        std::fprintf(stderr, "printer-sim: %s\n", error.c_str());
        return 1;
    }

    // Written only after Start succeeds, so the file never names a printer that failed to come up.
    if (!spooler_file.empty()) {
        std::vector<prn::sim::SpoolerQueue> queues;
        if (!queue.empty()) {
            prn::sim::SpoolerQueue q;
            q.name = queue;
            // With --usb-port the main queue is the USB one; otherwise it is on the TCP address.
            if (config.usb_port)
                q.usb_port = config.usb_port;
            else
                q.tcp_address = config.tcp_address;
            // Splits --jobs on commas and keeps empty fields: "printing,queued" gives two jobs,
            // "a," gives "a" and "", an empty --jobs none. On the last field comma is npos, which
            // substr takes as the rest.
            for (std::size_t at = 0; !jobs.empty() && at != std::string::npos;) {
                const std::size_t comma = jobs.find(',', at);
                q.jobs.push_back(jobs.substr(at, comma == std::string::npos ? comma : comma - at));
                at = comma == std::string::npos ? comma : comma + 1;
            }
            queues.push_back(q);
        }
        // The LAN queue always points at the TCP address and carries no jobs.
        if (!lan_queue.empty()) queues.push_back({lan_queue, std::nullopt, config.tcp_address, {}});
        if (!prn::sim::WriteSpoolerFile(spooler_file, queues, &error)) {
            std::fprintf(stderr, "printer-sim: %s\n", error.c_str());
            return 1;
        }
    }

    if (config.tcp_address)
        std::printf("printer-sim: TCP %s:%u\n", config.tcp_address->c_str(), printer.TcpPort());
    if (config.tcp_address && config.module)
        std::printf("printer-sim: module on UDP %u\n", printer.ModulePort());
    if (config.usb_port)
        std::printf("printer-sim: USB port %d at %s\n", *config.usb_port,
                    printer.UsbDataPath().c_str());
    // "ready" comes last and stdout is flushed, since output to a pipe is fully buffered and a
    // script waiting for this line would not see it.
    std::printf("printer-sim: ready\n");
    std::fflush(stdout);

    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    printer.Stop();
    // A failure to keep the state is reported, but the exit status stays 0.
    if (std::string e = printer.LastStateError(); !e.empty())
        std::fprintf(stderr, "printer-sim: could not keep the state: %s\n", e.c_str());
    return 0;
}
