/*
 * Turns one --fault text into a FaultRule by cutting suffixes off the right end in a fixed order:
 * /transport, *times, +skip, @target, =value, and what remains must be a kind name. Each cut takes
 * the last separator, so "drop+3*1" yields times 1, then skip 3, then kind drop. A suffix out of
 * order ends up inside another field: "drop*1+3" cuts "1+3" as the count and fails. Every failure
 * writes its reason, quoting the whole text, to error when one is given.
 */
#include "sim/fault_text.h"

#include <cstdlib>

namespace prn::sim {
namespace {

// The kinds whose FaultName the remaining text is compared with.
constexpr FaultKind kKinds[] = {
    FaultKind::Refuse, FaultKind::ForeignHeader, FaultKind::Silence,        FaultKind::Drop,
    FaultKind::Delay,  FaultKind::ShortReply,    FaultKind::OversizedLength};

// Empty text, trailing characters and a leading sign are rejected; strtoul would otherwise accept
// "-1" and wrap it.
std::optional<unsigned long> Number(const std::string& s, int base) {
    if (s.empty()) return std::nullopt;
    char* end = nullptr;
    const unsigned long v = std::strtoul(s.c_str(), &end, base);
    if (*end != '\0' || s[0] == '-' || s[0] == '+') return std::nullopt;
    return v;
}

// Splits `rest` at the last `sep`: returns what follows, keeps what precedes.
std::optional<std::string> CutAfter(std::string& rest, char sep) {
    const auto at = rest.rfind(sep);
    if (at == std::string::npos) return std::nullopt;
    std::string tail = rest.substr(at + 1);
    rest.erase(at);
    return tail;
}

}  // namespace

std::optional<FaultRule> ParseFaultText(const std::string& text, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<FaultRule> {
        if (error) *error = "bad fault '" + text + "': " + why;
        return std::nullopt;
    };
    FaultRule rule;
    std::string rest = text;
    if (auto t = CutAfter(rest, '/')) {
        if (*t == "tcp")
            rule.transport = Transport::Tcp;
        else if (*t == "usb")
            rule.transport = Transport::Usb;
        else if (*t == "usb-vendor")
            rule.transport = Transport::UsbVendor;
        else
            return fail("unknown transport '" + *t + "'");
    }
    if (auto t = CutAfter(rest, '*')) {
        const auto n = Number(*t, 10);
        // A count must be between 1 and 1000000; zero is refused.
        if (!n || *n == 0 || *n > 1000000) return fail("bad count '" + *t + "'");
        rule.times = static_cast<int>(*n);
    }
    if (auto t = CutAfter(rest, '+')) {
        const auto n = Number(*t, 10);
        // A skip may be 0 to 1000000.
        if (!n || *n > 1000000) return fail("bad skip '" + *t + "'");
        rule.skip = static_cast<int>(*n);
    }
    if (auto t = CutAfter(rest, '@')) {
        if (*t == "connection") {
            rule.per_connection = true;
        } else if (*t != "any") {
            std::string name = *t;
            // A code after ':' is hexadecimal: "ReadBlock:5000" gives 0x5000.
            if (auto code = CutAfter(name, ':')) {
                const auto v = Number(*code, 16);
                if (!v || *v > 0xFFFFFFFFul) return fail("bad code '" + *code + "'");
                rule.code = static_cast<uint32_t>(*v);
            }
            rule.command = CmdFromName(name);
            if (!rule.command) return fail("unknown command '" + name + "'");
        }
    }
    std::optional<std::string> value = CutAfter(rest, '=');
    bool known = false;
    for (FaultKind k : kKinds) {
        if (rest == FaultName(k)) {
            rule.kind = k;
            known = true;
        }
    }
    if (!known) return fail("unknown kind '" + rest + "'");
    switch (rule.kind) {
        case FaultKind::Delay: {
            // Delay requires a value of at most 600000 milliseconds.
            const auto ms = value ? Number(*value, 10) : std::nullopt;
            if (!ms || *ms > 600000) return fail("delay needs =MILLISECONDS");
            rule.delay_ms = static_cast<int>(*ms);
            break;
        }
        case FaultKind::ShortReply:
            if (value) {
                const auto n = Number(*value, 10);
                // Without a value, keep_bytes stays at the rule's default.
                if (!n || *n > 65536) return fail("bad byte count '" + *value + "'");
                rule.keep_bytes = *n;
            }
            break;
        case FaultKind::OversizedLength:
            if (value) {
                // Base 0 accepts "0x7FF0" as well as decimal.
                const auto n = Number(*value, 0);
                if (!n || *n > 0xFFFFFFFFul) return fail("bad length '" + *value + "'");
                rule.length_value = static_cast<uint32_t>(*n);
            }
            break;
        default:
            // The other kinds accept no value.
            if (value) return fail("'" + rest + "' takes no value");
    }
    return rule;
}

}  // namespace prn::sim
