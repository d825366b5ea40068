#include "params/parse.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "params/format.h"
#include "params/numbers.h"
#include "params/param_fields.h"
#include "params/rows.h"
#include "platform/codepage.h"
#include "platform/settings.h"
#include "platform/utf.h"

namespace prn {
namespace {

// The characters of a UTF-8 text, one string each.
std::vector<std::string_view> Characters(std::string_view text) {
    std::vector<std::string_view> chars;
    while (!text.empty()) {
        size_t n = Utf8SequenceLength(text);
        chars.push_back(text.substr(0, n));
        text.remove_prefix(n);
    }
    return chars;
}

ParseStatus ParseInteger(PrinterSettings& s, const ParamField& f, std::string_view text) {
    if (!IntegerTextValid(text)) return ParseStatus::OutOfRange;
    const int64_t value = ReadInteger(text);
    const bool inRange = (value >= f.min && value <= f.max) || (f.zeroToo && value == 0);
    if (!inRange) return ParseStatus::OutOfRange;
    WriteField(BlockImage(s, f.block), f.offset, f.stored, value);
    return ParseStatus::Ok;
}

// The exact product value x 100 truncated toward zero, so 5.05 (a double a
// little below 5.05) gives 504 and 0.29 gives 28, whatever rounding the
// multiplication itself would do: fma yields the rounding error exactly.
int64_t TruncatedHundredths(double value) {
    const double product = value * 100.0;
    const double error = std::fma(value, 100.0, -product);
    double whole = std::trunc(product);
    if (whole == product) {
        if (product > 0 && error < 0) whole -= 1;
        if (product < 0 && error > 0) whole += 1;
    }
    return static_cast<int64_t>(whole);
}

ParseStatus ParseMillimetre(PrinterSettings& s, const ParamField& f, std::string_view text) {
    if (!DecimalTextValid(text)) return ParseStatus::OutOfRange;
    const double value = ReadDecimal(text);
    // Written so that NaN fails too.
    if (!(value >= static_cast<double>(f.min) / 100.0 &&
          value <= static_cast<double>(f.max) / 100.0))
        return ParseStatus::OutOfRange;
    auto image = BlockImage(s, f.block);
    // Truncation would lower many stored values on every write of an
    // unedited row (505 is shown "5.05", which truncates to 504), so the text
    // the row shows for the stored value keeps that value.
    const int64_t stored = ReadField(image, f.offset, f.stored);
    if (text == FormatHundredths(stored)) return ParseStatus::Ok;
    WriteField(image, f.offset, f.stored, TruncatedHundredths(value));
    return ParseStatus::Ok;
}

ParseStatus ParseChoice(PrinterSettings& s, const ParamField& f, std::string_view text) {
    auto it = std::find_if(f.words.begin(), f.words.end(),
                           [text](const ChoiceWord& w) { return text == w.text; });
    if (it != f.words.end()) WriteField(BlockImage(s, f.block), f.offset, f.stored, it->value);
    return ParseStatus::Ok;
}

ParseStatus ParseAddress(PrinterSettings& s, size_t offset, std::string_view text) {
    auto octets = ParseIpText(text);
    if (!octets) return ParseStatus::InvalidInput;
    SetIpv4(s.EthernetBlock, offset, *octets);
    return ParseStatus::Ok;
}

ParseStatus ParseHeadSerial(PrinterSettings& s, std::string_view text) {
    if (Characters(text).size() > kHeadSerialSize) return ParseStatus::OutOfRange;
    std::span<uint8_t> image = BlockImage(s, bits::HeadSerialBlock);
    if (PrinterText(image) == text) {
        s.HeadSerialEdited = false;
        return ParseStatus::Ok;
    }
    const std::string bytes = Utf8ToCodePage(text, settings::CodePage());
    // A character must not be cut in half to make the text fit.
    if (bytes.size() > image.size()) return ParseStatus::OutOfRange;
    std::fill(image.begin(), image.end(), uint8_t{0});
    std::copy(bytes.begin(), bytes.end(), image.begin());
    s.HeadSerialEdited = true;
    return ParseStatus::Ok;
}

// A value from hexadecimal digits; every other character is ignored.
uint8_t HexGroupValue(const std::vector<std::string_view>& chars) {
    unsigned value = 0;
    for (std::string_view c : chars) {
        if (c.size() != 1) continue;
        char d = c[0];
        if (d >= 'a' && d <= 'f') d = static_cast<char>(d - 'a' + 'A');
        if (d >= '0' && d <= '9')
            value = value * 16 + static_cast<unsigned>(d - '0');
        else if (d >= 'A' && d <= 'F')
            value = value * 16 + static_cast<unsigned>(d - 'A' + 10);
    }
    return static_cast<uint8_t>(value);
}

// Whether parsing the item can change the settings.
bool StoresValue(const ParamItem& item) {
    if (const ParamField* f = FindParamField(item.label)) return f->rule != FieldRule::None;
    switch (item.label) {
        case text::IpAddress:
        case text::DefaultGateway:
        case text::SubnetMask:
        case text::HeadSerial:
            return true;
        case text::MacAddress:
            return item.editKind != EditKind::ReadOnly;
        default:
            return false;
    }
}

ListParse Refused(ParseStatus status, const TextCatalogue& catalogue, TextId label) {
    return {false, MessageFor(status, catalogue.Text(label))};
}

constexpr int32_t kHeaterTempMin = 182, kHeaterTempMax = 212;

ListParse ParseCardTypeRows(PrinterSettings& s, const TextCatalogue& catalogue,
                            const ItemTable& items, std::span<const std::string> cells) {
    const size_t k = items.count;
    if (cells.size() != field::CardType::kEntries * k) return {false, {}};
    const auto visible = VisibleItems(items, s.FailedBlocks);
    // Unknown bytes show empty cells; nothing is read back from them.
    if (!BlocksKnown(s, bits::CardTypeBlock)) return {};
    for (size_t entry = 0; entry < field::CardType::kEntries; ++entry) {
        const size_t base = entry * field::CardType::kEntrySize;
        for (size_t n = 0; n < visible.size(); ++n) {
            const ParamItem& item = visible[n];
            if (item.editKind == EditKind::ReadOnly) continue;
            const std::string& cell = cells[n + entry * k];
            if (!IntegerTextValid(cell))
                return Refused(ParseStatus::OutOfRange, catalogue, item.label);
            const int32_t value = ReadInteger(cell);
            if (item.label == text::HeaterSpeed) {
                // The chooser offers 20-50; a typed number keeps its low 8 bits.
                SetU8(s.CardTypeBlock, base + field::CardType::HeaterSpeed,
                      static_cast<uint8_t>(value & 0xFF));
            } else if (item.label == text::HeaterTempOffset) {
                // 182-212 degrees, stored as the offset from 202 (-20 to 10).
                if (value < kHeaterTempMin || value > kHeaterTempMax)
                    return Refused(ParseStatus::OutOfRange, catalogue, item.label);
                SetU8(s.CardTypeBlock, base + field::CardType::HeaterTempOffset,
                      static_cast<uint8_t>(value - field::CardType::kHeaterTempBase));
            }
        }
    }
    return {};
}

}  // namespace

ParseStatus ParseParam(PrinterSettings& s, const ParamItem& item, std::string_view text) {
    if (const ParamField* f = FindParamField(item.label)) {
        switch (f->rule) {
            case FieldRule::None:
                return ParseStatus::Ok;
            case FieldRule::Integer:
                return ParseInteger(s, *f, text);
            case FieldRule::Millimetre:
                return ParseMillimetre(s, *f, text);
            case FieldRule::Choice:
                return ParseChoice(s, *f, text);
        }
        return ParseStatus::Ok;
    }
    switch (item.label) {
        case text::IpAddress:
            return ParseAddress(s, field::Ethernet::IpAddress, text);
        case text::DefaultGateway:
            return ParseAddress(s, field::Ethernet::DefaultGateway, text);
        case text::SubnetMask:
            return ParseAddress(s, field::Ethernet::SubnetMask, text);
        case text::MacAddress: {
            // Shown read-only everywhere; parsed back only from an editable item.
            if (item.editKind == EditKind::ReadOnly) return ParseStatus::Ok;
            auto mac = ParseMacText(text);
            if (!mac) return ParseStatus::InvalidInput;
            SetMac(s.EthernetExtBlock, field::EthernetExt::MacAddress, *mac);
            return ParseStatus::Ok;
        }
        case text::HeadSerial:
            return ParseHeadSerial(s, text);
        default:
            return ParseStatus::Ok;
    }
}

ListParse ParseList(PrinterSettings& settings, const TextCatalogue& catalogue,
                    const ItemTable& items, TextId category,
                    std::optional<std::span<const std::string>> cells) {
    if (!cells) return {false, {}};
    if (category == text::CardTypeConfig)
        return ParseCardTypeRows(settings, catalogue, items, *cells);
    const auto visible = VisibleItems(items, settings.FailedBlocks);
    for (size_t row = 0; row < visible.size(); ++row) {
        // A row the list does not hold is never read as an empty text, which
        // would store zeros; only an item that stores nothing may lack its row
        // (the clean records show no row for a clean count of 0).
        if (row >= cells->size()) {
            if (StoresValue(visible[row])) return {false, {}};
            continue;
        }
        // A row of a block not read from this printer shows an empty cell,
        // which is no value to store.
        if (!BlocksKnown(settings, ValueBlocks(visible[row]))) continue;
        ParseStatus status = ParseParam(settings, visible[row], (*cells)[row]);
        if (status != ParseStatus::Ok) return Refused(status, catalogue, visible[row].label);
    }
    return {};
}

std::optional<std::array<uint8_t, 4>> ParseIpText(std::string_view text) {
    std::array<uint8_t, 4> octets{};
    size_t pos = 0;
    for (size_t i = 0; i < 4; ++i) {
        std::string_view group;
        if (i < 3) {
            size_t dot = text.find('.', pos);
            if (dot == std::string_view::npos) return std::nullopt;
            group = text.substr(pos, dot - pos);
            pos = dot + 1;
        } else {
            group = text.substr(pos);  // the reading stops at a further '.'
        }
        if (!IntegerTextValid(group)) return std::nullopt;
        const int32_t value = ReadInteger(group);
        if (value < 0 || value > 255) return std::nullopt;
        octets[i] = static_cast<uint8_t>(value);
    }
    return octets;
}

std::optional<std::array<uint8_t, 6>> ParseMacText(std::string_view text) {
    std::array<uint8_t, 6> bytes{};
    size_t pos = 0;
    for (size_t i = 0; i < 5; ++i) {
        size_t dash = text.find('-', pos);
        if (dash == std::string_view::npos) return std::nullopt;
        auto group = Characters(text.substr(pos, dash - pos));
        if (group.empty() || group.size() > 2) return std::nullopt;
        bytes[i] = HexGroupValue(group);
        pos = dash + 1;
    }
    auto rest = Characters(text.substr(pos));
    if (rest.empty()) return std::nullopt;
    if (rest.size() > 2) rest.resize(2);
    bytes[5] = HexGroupValue(rest);
    if (bytes[5] == 0) return std::nullopt;
    return bytes;
}

std::string OutOfRangeMessage(std::string_view label) {
    return "Param \"" + std::string(label) + "\" out of the range. Input again please!";
}

std::string InvalidInputMessage(std::string_view label) {
    return "Param \"" + std::string(label) +
           "\" : invalid input value or wrong format. Input again please!";
}

std::string MessageFor(ParseStatus status, std::string_view label) {
    switch (status) {
        case ParseStatus::OutOfRange:
            return OutOfRangeMessage(label);
        case ParseStatus::InvalidInput:
            return InvalidInputMessage(label);
        case ParseStatus::Ok:
            break;
    }
    return {};
}

}  // namespace prn
