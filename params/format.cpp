/*
 * Turns parameter values in the settings blocks into the value text and unit shown in each row,
 * and lists the texts offered when a value is picked from a list. FormatParam first looks the
 * label up in the field table, reads the field's bytes, and maps them through choice words or
 * hundredths. Labels the table lacks fall to a switch that decodes serials, versions, addresses
 * and the ribbon type from fixed offsets of their blocks. Printer byte strings pass through
 * PrinterText, which converts them with the code page from the platform settings.
 */
#include "params/format.h"

#include <algorithm>
#include <cstdio>

#include "params/numbers.h"
#include "params/param_fields.h"
#include "platform/codepage.h"
#include "platform/settings.h"

namespace prn {
namespace {

// snprintf returns the length it would have written, so output longer than the buffer is cut to 63
// characters, and an encoding error gives an empty text.
std::string Printf(const char* format, auto... args) {
    char buffer[64];
    int n = std::snprintf(buffer, sizeof buffer, format, args...);
    if (n < 0) return {};
    return std::string(buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1));
}

std::string Number(int64_t value) {
    return std::to_string(value);
}

// Four version bytes in offset order, as hexadecimal pairs.
std::string HexVersion(std::span<const uint8_t> image, size_t offset) {
    // Bytes 1, 2, 10 and 255 give "01.02.0a.ff".
    return Printf("%02x.%02x.%02x.%02x", GetU8(image, offset), GetU8(image, offset + 1),
                  GetU8(image, offset + 2), GetU8(image, offset + 3));
}

std::string Address(const std::array<uint8_t, 4>& a) {
    // Each dot is followed by a space, as in "192. 168. 0. 1".
    return Printf("%d. %d. %d. %d", a[0], a[1], a[2], a[3]);
}

std::string MacText(const std::array<uint8_t, 6>& m) {
    return Printf("%02X-%02X-%02X-%02X-%02X-%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
}

// The text between the first and the second ';' of the version record.
std::string MainVersionText(const PrinterSettings& settings) {
    // A record "A;1.02;B" gives "1.02"; with fewer than two ';' the text is empty.
    std::string record = PrinterText(settings.VersionRecord);
    size_t first = record.find(';');
    if (first == std::string::npos) return {};
    size_t second = record.find(';', first + 1);
    if (second == std::string::npos) return {};
    return record.substr(first + 1, second - first - 1);
}

std::string WordFor(const ParamField& f, int64_t value) {
    // The first word with a matching value wins; an unmatched value takes the word at the fallback
    // index when that index lies inside the list, otherwise an empty text.
    for (const ChoiceWord& word : f.words) {
        if (word.value == value) return word.text;
    }
    if (f.fallback >= 0 && static_cast<size_t>(f.fallback) < f.words.size())
        return f.words[static_cast<size_t>(f.fallback)].text;
    return {};
}

FormattedValue FormatField(const PrinterSettings& settings, const ParamField& f) {
    int64_t value = ReadField(BlockImage(settings, f.block), f.offset, f.shown);
    // Choice words take precedence over the millimetre rule; a millimetre value is held in
    // hundredths, so 1234 shows as "12.34".
    if (!f.words.empty()) return {WordFor(f, value), f.unit};
    if (f.rule == FieldRule::Millimetre) return {FormatHundredths(value), f.unit};
    return {Number(value), f.unit};
}

}  // namespace

std::string PrinterText(std::span<const uint8_t> bytes) {
    // Bytes after the first zero are dropped before conversion, so a zero-padded field yields only
    // its text.
    auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    std::string raw(bytes.begin(), end);
    return CodePageToUtf8(raw, settings::CodePage());
}

std::string CardTypeName(uint8_t type) {
    return type < kCardTypeWords.size() ? kCardTypeWords[type].text : Number(type);
}

std::string RibbonTypeName(uint8_t index) {
    return index < kRibbonTypes.size() ? kRibbonTypes[index] : Number(index);
}

FormattedValue FormatParam(const PrinterSettings& s, TextId label) {
    // Table fields are tried first; the switch handles only labels with no table entry, whose
    // values need decoding the table cannot express.
    if (const ParamField* f = FindParamField(label)) return FormatField(s, *f);
    using namespace text;
    namespace of = field;
    switch (label) {
        case PrinterSerial:
            return {PrinterText(BlockImage(s, bits::PrinterSerialBlock)), ""};
        case HeadSerial:
            return {PrinterText(BlockImage(s, bits::HeadSerialBlock)), ""};
        case ModelId: {
            if (!s.ModelIdText) return {kNoModelId, ""};
            const std::string& t = *s.ModelIdText;
            // The model id text is treated as printer bytes, so it too is cut at its first zero
            // and converted from the code page.
            return {PrinterText({reinterpret_cast<const uint8_t*>(t.data()), t.size()}), ""};
        }
        case MainVersion:
            return {MainVersionText(s), ""};
        case SubVersion:
            return {HexVersion(s.CounterBlock, of::Counter::SubVersion), ""};
        case FpgaVersion: {
            const size_t o = of::Counter::FpgaVersion;
            // The three bytes are shown in reverse order as two-digit decimals: bytes 3, 2, 1 at
            // o, o+1, o+2 give "01.02.03".
            return {Printf("%02d.%02d.%02d", s.CounterBlock[o + 2], s.CounterBlock[o + 1],
                           s.CounterBlock[o]),
                    ""};
        }
        case MainBoot:
            return {HexVersion(s.BootVersionBlock, of::BootVersion::MainBoot), ""};
        case SubBoot1:
            return {HexVersion(s.BootVersionBlock, of::BootVersion::SubBoot1), ""};
        case SubBoot2:
            return {HexVersion(s.BootVersionBlock, of::BootVersion::SubBoot2), ""};
        case RibbonType:
            return {RibbonTypeName(s.RibbonFilmBlock[of::RibbonFilm::RibbonType]), ""};
        case IpAddress:
            return {Address(GetIpv4(s.EthernetBlock, of::Ethernet::IpAddress)), ""};
        case DefaultGateway:
            return {Address(GetIpv4(s.EthernetBlock, of::Ethernet::DefaultGateway)), ""};
        case SubnetMask:
            return {Address(GetIpv4(s.EthernetBlock, of::Ethernet::SubnetMask)), ""};
        case MacAddress:
            return {MacText(GetMac(s.EthernetExtBlock, of::EthernetExt::MacAddress)), ""};
        default:
            return {};
    }
}

std::vector<std::string> ChoicesFor(const PrinterSettings& settings, TextId label) {
    std::vector<std::string> choices;
    switch (label) {
        case text::CardCount: {
            // Reset to zero, or keep the count as it is.
            choices = {"0", FormatParam(settings, label).value};
            return choices;
        }
        case text::PrinterId:
            // Sixteen ids, 0 to 15.
            for (int id = 0; id <= 15; ++id) choices.push_back(Number(id));
            return choices;
        case text::HeaterSpeed:
            // Seven speeds: 20, 25, 30, 35, 40, 45, 50.
            for (int speed = 20; speed <= 50; speed += 5) choices.push_back(Number(speed));
            return choices;
        case text::BmpResolution:
            // The choice words of the resolution use '*' where the shown value has 'x'.
            return {"600*600", "300*600"};
        default:
            break;
    }
    const ParamField* f = FindParamField(label);
    // Only fields ruled as choices offer their words; any other label gets an empty list.
    if (f && f->rule == FieldRule::Choice) {
        for (const ChoiceWord& word : f->words) choices.emplace_back(word.text);
    }
    return choices;
}

}  // namespace prn
