/*
 * Parses the command line into exactly one subcommand. list and items are answered without a
 * printer. For the others, Run reads the secrets and checks the arguments first, then builds a
 * per-queue body that RunFleet calls for each target. Messages and progress from the worker
 * threads share one mutex-guarded error stream. Results go to stdout as tables or JSON, and
 * failures are repeated on stderr before the exit status. The bodies capture locals by reference;
 * this holds because RunFleet returns before Run does.
 */
#include "prnctl/prnctl.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <mutex>
#include <nlohmann/json.hpp>

#include "fwloader/texts.h"
#include "link/queue_list.h"
#include "params/config_file.h"
#include "prnctl/commands.h"
#include "prnctl/fleet.h"
#include "prnctl/item_names.h"
#include "prnctl/output.h"
#include "prnctl/secrets.h"
#include "prnsetup/password_input.h"

#ifndef PRNCTL_VERSION
#define PRNCTL_VERSION "0"
#endif

namespace prn::ctl_line {
namespace {

// A stat failure, such as a missing path or a denied one, counts as not a folder.
bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

// Makes a queue name fit as one path component: "a/b" becomes "a_b", ".x" becomes "_.x" and an
// empty name becomes "_".
std::string SafeName(std::string name) {
    for (char& c : name)
        if (c == '/') c = '_';
    if (name.empty() || name[0] == '.') name.insert(name.begin(), '_');
    return name;
}

// Only trailing blanks, CR and LF are cut, so a message that ends in a newline does not leave an
// empty line after the one Run adds.
std::string TrimEnd(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

// One instance serves every subcommand, which works because only one subcommand is parsed; restore
// and items bind only service, and password binds only passwordFile.
struct ServiceOptions {
    bool service = false;
    std::string passwordFile;
};

// Gives a subcommand both --service and --password-file, bound to the same fields.
void AddServiceOptions(CLI::App* cmd, ServiceOptions& o) {
    cmd->add_flag("--service", o.service,
                  "Service Mode: the service settings, behind the printer's password");
    cmd->add_option("--password-file", o.passwordFile,
                    "read the service password from the first line of FILE (else from "
                    "PRNCTL_PASSWORD, else a prompt without echo)")
        ->type_name("FILE");
}

}  // namespace

// Replaces each "{queue}" with the queue's safe name. Only when nothing was replaced and the path
// is an existing folder does it put a file named after the queue, with the extension of the mode's
// config kind, inside that folder. For example, folder "out" and queue "hq/1" give "out/hq_1."
// followed by the extension.
std::string ExportPath(const std::string& path, const std::string& queue, bool service) {
    std::string out = path;
    const std::string mark = "{queue}";
    // The search resumes after the inserted name, so a queue name that itself reads "{queue}" is
    // not replaced again and the loop ends.
    for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at))
        out.replace(at, mark.size(), SafeName(queue)), at += SafeName(queue).size();
    // A slash is added only when the folder path does not already end in one.
    if (out == path && IsFolder(path)) {
        const ConfigKind kind = service ? ConfigKind::Server : ConfigKind::Client;
        out = path + (path.empty() || path.back() == '/' ? "" : "/") + SafeName(queue) + "." +
              ConfigExtension(kind);
    }
    return out;
}

int Run(const std::vector<std::string>& args, const Io& io) {
    CLI::App app{
        "prnctl: settings, status and firmware of the card printers, from the command "
        "line, for one printer or many side by side",
        "prnctl"};
    app.set_version_flag("--version", std::string("prnctl ") + PRNCTL_VERSION);
    app.footer(
        "Data goes to stdout, messages to stderr. Exit status: 0 every printer succeeded, 1 at "
        "least one failed or was skipped (a queue that is printing is never touched), 2 usage "
        "error. Passwords come from --password-file, PRNCTL_PASSWORD (PRNCTL_NEW_PASSWORD) or a "
        "prompt without echo, never from an argument. See prnctl(1).");
    // Exactly one subcommand is needed; fallthrough lets --json and -j also come after the
    // subcommand name.
    app.require_subcommand(1);
    app.fallthrough();
    bool json = false;
    int jobs = kDefaultJobs;
    app.add_flag("--json", json, "one JSON document on stdout instead of tables");
    // The range check keeps jobs between 1 and 1024 on the command line; RunFleet also clamps it.
    app.add_option("-j,--jobs", jobs, "printers handled at the same time")
        ->check(CLI::Range(1, 1024))
        ->capture_default_str();

    // queues holds the queues of status, read, restore and password; oneQueue holds the single
    // queue of get and set; rest holds the items, the assignments or the QUEUE... FILE words.
    std::vector<std::string> queues, rest;
    std::string oneQueue;
    ServiceOptions svc;
    std::string category, newPasswordFile;
    bool root = false;

    auto* list = app.add_subcommand("list", "the spooler's queues with their port kind");
    auto* items = app.add_subcommand("items", "every item name of the mode");
    items->add_flag("--service", svc.service, "the items of Service Mode");
    auto* status = app.add_subcommand("status", "main and sub status and the two temperatures");
    status->add_option("queue", queues, "printer queues")->required();
    auto* read = app.add_subcommand("read", "every parameter of the mode");
    read->add_option("queue", queues, "printer queues")->required();
    read->add_option("--category", category, "only this category")->type_name("NAME");
    AddServiceOptions(read, svc);
    auto* get = app.add_subcommand("get", "the values of named items");
    get->add_option("queue", oneQueue, "the printer queue")->required();
    get->add_option("item", rest, "items, named Category/Label")->required();
    AddServiceOptions(get, svc);
    auto* set = app.add_subcommand("set", "write items (only the blocks that hold them)");
    set->add_option("queue", oneQueue, "the printer queue")->required();
    set->add_option("assignment", rest, "ITEM=VALUE")->required();
    AddServiceOptions(set, svc);
    auto* exp =
        app.add_subcommand("export", "save the settings to a .ccfg (.scfg with --service) file");
    // expected(2, -1) asks for at least one queue plus the file.
    exp->add_option("queue_file", rest,
                    "QUEUE... FILE; for several queues FILE is a folder or holds {queue}")
        ->required()
        ->expected(2, -1);
    AddServiceOptions(exp, svc);
    auto* imp = app.add_subcommand("import", "write a settings file to the printers");
    imp->add_option("queue_file", rest, "QUEUE... FILE")->required()->expected(2, -1);
    AddServiceOptions(imp, svc);
    auto* diff = app.add_subcommand("diff", "what an import of FILE would change; sends nothing");
    diff->add_option("queue_file", rest, "QUEUE... FILE")->required()->expected(2, -1);
    AddServiceOptions(diff, svc);
    auto* restore = app.add_subcommand("restore", "restore the printer's settings");
    restore->add_option("queue", queues, "printer queues")->required();
    restore->add_flag("--service", svc.service, "in Service Mode (not supported there)");
    auto* password = app.add_subcommand("password", "change the service password");
    password->add_option("queue", queues, "printer queues")->required();
    password
        ->add_option("--password-file", svc.passwordFile,
                     "the old password: first line of FILE (else PRNCTL_PASSWORD, else a "
                     "prompt)")
        ->type_name("FILE");
    password
        ->add_option("--new-password-file", newPasswordFile,
                     "the new password: first line of FILE (else PRNCTL_NEW_PASSWORD, else "
                     "two prompts)")
        ->type_name("FILE");
    auto* firmware = app.add_subcommand("firmware", "send a firmware (.mot) file");
    firmware->add_option("queue_file", rest, "QUEUE... FILE")->required()->expected(2, -1);
    firmware->add_flag("--root", root, "ROOT mode: a printer already in its update mode (USB)");

    // The pointers into args stay valid through the parse because args is not changed.
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, io.out, io.err);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e, io.out, io.err);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e, io.out, io.err);
    } catch (const CLI::ParseError& e) {
        // A parse error prints CLI11's message, then returns the usage status whatever app.exit
        // returned.
        app.exit(e, io.out, io.err);
        return kExitUsage;
    }
    // Problems found after parsing print one prefixed line and give the usage status.
    auto usage = [&](const std::string& text) {
        io.err << "prnctl: " << text << '\n';
        return kExitUsage;
    };

    // The services come from io when io gives them; otherwise the defaults are used with the USB
    // port shared.
    const LinkServices services =
        io.services ? *io.services : DefaultLinkServices(UsbShare::Shared);
    // Worker threads call message and progress at the same time; the mutex keeps each write whole
    // on the error stream.
    std::mutex errMutex;
    CommandEnv env;
    env.services = services;
    env.waits = io.waits;
    env.readyCheck = io.readyCheck;
    env.message = [&](const std::string& queue, const std::string& text) {
        std::lock_guard lock(errMutex);
        // std::endl flushes each message so it shows up as it comes.
        io.err << queue << ": " << TrimEnd(text) << std::endl;
    };
    env.progress = [&](const std::string& queue, const std::string& text) {
        std::lock_guard lock(errMutex);
        // With the bar on, the text goes without the queue name or a newline so that a "\r" bar
        // redraws in place.
        if (env.progressBar)
            io.err << text << std::flush;
        else
            io.err << queue << ": " << text << std::endl;
    };

    // --- commands without printers ------------------------------------------
    if (*list) {
        std::vector<QueueEntry> entries;
        // A spooler that cannot list its queues gives the failed status, not the usage status.
        if (!ListQueues(services, entries)) {
            io.err << "prnctl: the spooler cannot list its queues\n";
            return kExitFailed;
        }
        if (json) {
            nlohmann::json doc;
            doc["queues"] = nlohmann::json::array();
            for (const auto& e : entries) {
                nlohmann::json q;
                q["name"] = e.name;
                q["description"] = e.description;
                q["port"] = e.portName;
                q["kind"] = PortKindName(e.kind);
                q["address"] = e.address;
                // usable and reason are written for every queue, so each entry has the same keys.
                q["usable"] = e.usable;
                q["reason"] = e.reason;
                doc["queues"].push_back(std::move(q));
            }
            io.out << doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        } else {
            Table t;
            t.titles = {"Queue", "Port", "Kind", "Address", "Usable"};
            // An unusable queue shows its reason in the Usable column.
            for (const auto& e : entries)
                t.rows.push_back({e.name, e.portName, PortKindName(e.kind), e.address,
                                  e.usable ? "yes" : "no: " + e.reason});
            PrintTable(io.out, t);
        }
        io.out.flush();
        return kExitOk;
    }
    if (*items) {
        // The names come from ModeRows, which needs no printer, so items works with nothing
        // connected.
        const TextCatalogue catalogue;
        const auto rows = ModeRows(svc.service, catalogue);
        if (json) {
            nlohmann::json doc;
            doc["items"] = nlohmann::json::array();
            for (const auto& r : rows) {
                nlohmann::json item;
                item["name"] = r.name;
                item["category"] = r.categoryName;
                item["unit"] = r.list.unit;
                item["writable"] = r.list.editable;
                doc["items"].push_back(std::move(item));
            }
            io.out << doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
        } else {
            for (const auto& r : rows) io.out << r.name << '\n';
        }
        io.out.flush();
        return kExitOk;
    }

    // --- the secrets, asked once before any printer is touched --------------
    ModeChoice mode;
    mode.service = svc.service;
    // Returns an exit status to stop with, or nullopt to go on. Outside Service Mode it asks
    // nothing, and a password file without --service is a usage error.
    auto needPassword = [&]() -> std::optional<int> {
        if (!svc.passwordFile.empty() && !mode.service)
            return usage("--password-file needs --service");
        if (!mode.service) return std::nullopt;
        std::string error;
        auto value = ReadSecret({svc.passwordFile, kPasswordVariable, io.terminalFd, io.promptFd},
                                "Service password: ", error);
        if (!value) return usage(error);
        mode.password = *value;
        // A password that CheckVerifyInput refuses ends the run as a usage error before any
        // printer is touched.
        if (const char* refused = CheckVerifyInput(mode.password)) return usage(refused);
        return std::nullopt;
    };

    std::string command;
    PrinterCommand body;
    // targets starts as queues; get and set replace it with their single queue, and splitFile
    // replaces it with rest minus its last word.
    std::vector<std::string> targets = queues;
    if (!oneQueue.empty()) targets = {oneQueue};
    std::string file;
    // QUEUE... FILE: the last word is the file.
    auto splitFile = [&] {
        // rest holds at least two words here because of expected(2, -1), so the file and at least
        // one queue are both present.
        file = rest.back();
        rest.pop_back();
        targets = rest;
    };

    if (*status) {
        command = "status";
        body = [&](const std::string& q) { return StatusCommand(env, q); };
    } else if (*read) {
        command = "read";
        // An unknown category is checked against the mode's names, without a printer and before
        // any password is asked.
        if (!category.empty()) {
            const TextCatalogue catalogue;
            const auto rows = ModeRows(mode.service, catalogue);
            if (std::none_of(rows.begin(), rows.end(),
                             [&](const NamedRow& r) { return r.categoryName == category; }))
                return usage("no category \"" + category + "\" in this mode");
        }
        if (auto bad = needPassword()) return *bad;
        body = [&](const std::string& q) { return ReadCommand(env, q, mode, category); };
    } else if (*get) {
        command = "get";
        if (auto bad = needPassword()) return *bad;
        // rest is captured by reference and lives until Run returns, which is after RunFleet.
        body = [&](const std::string& q) { return GetCommand(env, q, mode, rest); };
    } else if (*set) {
        command = "set";
        // Each assignment is parsed and prechecked before the password is asked, so a bad one
        // costs no prompt; a precheck refusal gives status 1 rather than the usage status.
        std::vector<Assignment> assignments;
        for (const auto& a : rest) {
            const size_t eq = a.find('=');
            // "=5" is refused because the item is empty, and "a=b=c" splits at the first '=',
            // which gives item "a" and value "b=c".
            if (eq == std::string::npos || eq == 0) return usage("\"" + a + "\" is not ITEM=VALUE");
            assignments.push_back({a.substr(0, eq), a.substr(eq + 1)});
        }
        // Refused before anything is asked or sent.
        if (auto refusal = PrecheckAssignments(mode.service, assignments)) {
            io.err << "prnctl: " << TrimEnd(*refusal) << '\n';
            return kExitFailed;
        }
        if (auto bad = needPassword()) return *bad;
        // assignments is copied into the body because the vector ends with this block; env and
        // mode live until Run returns.
        body = [&env, &mode, assignments](const std::string& q) {
            return SetCommand(env, q, mode, assignments);
        };
    } else if (*exp) {
        command = "export";
        splitFile();
        // Several queues given one plain file would all write to the same path, so they need a
        // folder or a name holding {queue}.
        if (targets.size() > 1 && !IsFolder(file) && file.find("{queue}") == std::string::npos)
            return usage("several queues export to a folder or to a FILE holding {queue}");
        if (auto bad = needPassword()) return *bad;
        body = [&](const std::string& q) {
            return ExportCommand(env, q, mode, ExportPath(file, q, mode.service));
        };
    } else if (*imp || *diff) {
        // import and diff share their parsing; importing picks which command the body calls.
        const bool importing = static_cast<bool>(*imp);
        command = importing ? "import" : "diff";
        splitFile();
        // Only whether the path exists is checked here; reading the file is left to the commands.
        if (!Exists(file)) return usage("no file " + file);
        if (auto bad = needPassword()) return *bad;
        body = [&, importing](const std::string& q) {
            return importing ? ImportCommand(env, q, mode, file) : DiffCommand(env, q, mode, file);
        };
    } else if (*restore) {
        command = "restore";
        // restore asks for no password, even with --service.
        body = [&](const std::string& q) { return RestoreCommand(env, q, mode.service); };
    } else if (*password) {
        command = "password";
        std::string error;
        auto old = ReadSecret({svc.passwordFile, kPasswordVariable, io.terminalFd, io.promptFd},
                              "Old password: ", error);
        if (!old) return usage(error);
        std::string newPassword, confirmation;
        // A new password from a file or PRNCTL_NEW_PASSWORD is read once and also serves as its
        // own confirmation; otherwise it is prompted twice.
        if (!newPasswordFile.empty() || std::getenv(kNewPasswordVariable) != nullptr) {
            auto fresh =
                ReadSecret({newPasswordFile, kNewPasswordVariable, -1, io.promptFd}, "", error);
            if (!fresh) return usage(error);
            newPassword = confirmation = *fresh;
        } else {
            auto fresh =
                ReadSecret({"", nullptr, io.terminalFd, io.promptFd}, "New password: ", error);
            if (!fresh) return usage(error);
            auto again = ReadSecret({"", nullptr, io.terminalFd, io.promptFd},
                                    "Confirm new password: ", error);
            if (!again) return usage(error);
            newPassword = *fresh;
            confirmation = *again;
        }
        // Old, new and confirmation are checked together, and a refusal is a usage error before
        // any printer is touched.
        if (const char* refused = CheckChangeInput(*old, newPassword, confirmation))
            return usage(refused);
        // Both passwords are copied into the body because old and newPassword live only inside
        // this block.
        const std::string oldPassword = *old;
        body = [&env, oldPassword, newPassword](const std::string& q) {
            return PasswordCommand(env, q, oldPassword, newPassword);
        };
    } else if (*firmware) {
        command = "firmware";
        splitFile();
        if (file.empty()) return usage(fwtext::kNoPath);
        if (!Exists(file)) return usage(fwtext::kNoFile);
        // The bar is used only for a single queue, with stderr a terminal and no JSON; otherwise
        // progress goes as prefixed lines.
        env.progressBar = io.errTerminal && targets.size() == 1 && !json;
        body = [&](const std::string& q) { return FirmwareCommand(env, q, file, root); };
    } else {
        return usage("no command");
    }

    // RunFleet checks each target first, then runs the body on it, with at most jobs printers at a
    // time.
    const auto results = RunFleet(services, targets, jobs, body);
    if (json)
        PrintJson(io.out, command, results);
    else
        PrintResults(io.out, results);
    // Failed and skipped printers are told on stderr after the data, so stdout carries data only.
    for (const auto& r : results)
        if (r.outcome != Outcome::Ok)
            io.err << r.queue << ": " << OutcomeName(r.outcome) << ": " << TrimEnd(r.error) << '\n';
    io.err.flush();
    return ExitStatus(results);
}

}  // namespace prn::ctl_line
