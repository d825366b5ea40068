/*
 * Builds the simulated printer's factory memory and keeps its writable part in a text state file.
 * DefaultPrinterData assembles fixed 32-byte setting and status block images and variable-length
 * items from small builder functions, taking the address, MAC, password and model from an
 * Identity. RestoreSettings copies a listed subset of those defaults back over live data.
 * SaveState writes every setting block, the writable items and the EDS flag as hex lines.
 * LoadState parses them onto a copy, so a bad line leaves the caller's data as it was.
 */
#include "sim/printer_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/unique_fd.h"
#include "sim/commands.h"
#include "sim/status_codes.h"

namespace prn::sim {
namespace {

// Low byte first; for example, 1234 (0x0004D2) is stored as D2 04 00. Bits above the 24th are
// dropped.
void PutLe24(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
}
void PutLe32(uint8_t* p, uint32_t v) {
    PutLe24(p, v);
    p[3] = static_cast<uint8_t>(v >> 24);
}
// Addresses are stored last octet first.
void PutAddress(uint8_t* p, const std::array<uint8_t, 4>& dotted) {
    for (int i = 0; i < 4; ++i) p[i] = dotted[3 - i];
}

BlockImage PrinterSetup() {
    // Every byte not set below stays zero.
    BlockImage b{};
    b[1] = 1;            // buzzer on
    b[3] = 30;           // power down after 30 minutes
    PutLe16(&b[6], 15);  // sleep after 15 minutes
    b[10] = 2;           // yellow front shift
    // Negative settings are stored as two's complement, so -1 becomes 0xFF and -2 becomes 0xFE.
    b[13] = static_cast<uint8_t>(-1);
    PutLe16(&b[26], 150);  // second printing offset 1.50 mm
    return b;
}
BlockImage VerticalShift() {
    BlockImage b{};
    b[2] = 1;
    b[6] = static_cast<uint8_t>(-2);
    return b;
}
BlockImage SystemConfig() {
    BlockImage b{};
    b[2] = 2;    // English
    b[5] = 128;  // LCD contrast
    b[8] = 1;    // LCD light on
    b[14] = 1;   // middle brightness
    b[23] = 1;   // USB ID on
    b[29] = 1;   // feeder check on
    b[31] = 1;   // quality print mode
    return b;
}
BlockImage Counter() {
    BlockImage b{};
    PutLe24(&b[1], 1234);
    PutLe24(&b[5], 56789);
    const uint8_t sub[] = {1, 2, 0, 7};
    std::memcpy(&b[12], sub, sizeof sub);
    b[17] = 3;  // FPGA 1.0.3, shown as bytes 19, 18, 17
    b[18] = 0;
    b[19] = 1;
    return b;
}
BlockImage BootVersion() {
    BlockImage b{};
    const uint8_t main_boot[] = {1, 0, 2, 0}, sub2[] = {1, 1, 0, 0}, sub1[] = {1, 0, 0, 5};
    std::memcpy(&b[4], main_boot, 4);
    std::memcpy(&b[12], sub2, 4);
    std::memcpy(&b[20], sub1, 4);
    return b;
}
BlockImage RibbonFilm() {
    BlockImage b{};
    b[2] = 4;  // YMCKO
    b[6] = 0;  // film
    PutLe16(&b[10], 10);
    PutLe16(&b[14], 10);
    return b;
}
BlockImage CardSetup() {
    BlockImage b{};
    PutLe16(&b[6], 2);
    PutLe16(&b[10], 2);
    b[14] = 1;  // standard exit right
    return b;
}
BlockImage Image() {
    BlockImage b{};
    b[6] = 3;
    b[14] = static_cast<uint8_t>(-4);
    return b;
}
BlockImage CardType() {
    BlockImage b{};
    for (int i = 0; i < 6; ++i) {
        // Six 4-byte groups cover bytes 0 to 23: index, speed and a signed value in bytes 1 to 3
        // of each, with byte 0 left zero. Group 1 gets -5, stored as 0xFB.
        b[4 * i + 1] = static_cast<uint8_t>(i);
        b[4 * i + 2] = 30;  // mm/s
        b[4 * i + 3] = static_cast<uint8_t>(i == 1 ? -5 : 0);
    }
    return b;
}
BlockImage MaintCounter() {
    BlockImage b{};
    PutLe24(&b[1], 412);
    PutLe24(&b[5], 1234);
    PutLe16(&b[10], 3100);  // ohms
    return b;
}
BlockImage PrintPosition() {
    BlockImage b{};
    PutLe16(&b[2], 25);
    // -30 as a 16-bit value is 0xFFE2, stored as E2 FF.
    PutLe16(&b[6], static_cast<uint16_t>(-30));
    PutLe16(&b[18], 1);
    return b;
}
BlockImage OptionSetup() {
    BlockImage b{};
    b[2] = 1;  // card reader expected
    PutLe16(&b[8], 10);
    PutLe32(&b[18], 12);
    PutLe32(&b[24], 345);
    return b;
}
BlockImage Ethernet(const Identity& id) {
    BlockImage b{};
    b[3] = 0x80;  // static address
    // A missing address is stored as 0.0.0.0.
    PutAddress(&b[5], id.address.value_or(std::array<uint8_t, 4>{0, 0, 0, 0}));
    PutAddress(&b[10], {127, 0, 0, 1});
    PutAddress(&b[15], {255, 0, 0, 0});
    return b;
}
BlockImage EthernetExt(const Identity& id) {
    BlockImage b{};
    for (int i = 0; i < 6; ++i) b[1 + i] = id.mac[5 - i];  // first shown pair is byte 6
    PutLe32(&b[15], 30);
    return b;
}
BlockImage StatusBlock() {
    BlockImage b{};
    PutLe16(&b[kStatusChassisTemp], 2650);
    PutLe16(&b[kStatusHeadTemp], 3120);
    PutLe16(&b[kStatusHeaterTemp], 17550);
    // The codes are big-endian and the temperatures little-endian; PrintJob reads these codes back
    // with a big-endian read.
    PutBe32(&b[kStatusMain], status::kMainReadyPrint);
    PutBe32(&b[kStatusError], status::kErrorNone);
    PutBe32(&b[kStatusWarning], status::kWarningNone);
    return b;
}
BlockImage OptionStatus() {
    BlockImage b{};
    b[0] = 1;    // card reader connected
    b[17] = 85;  // ribbon left, percent
    b[19] = 60;  // film left, percent
    return b;
}

// Copies s into a zero-filled buffer and truncates anything longer. "abc" at size 6 gives 61 62 63
// 00 00 00. The 13-character head serial at size 17 ends in four zeros.
std::vector<uint8_t> Text(std::string_view s, std::size_t size) {
    std::vector<uint8_t> v(size, 0);
    std::memcpy(v.data(), s.data(), std::min(size, s.size()));
    return v;
}

std::vector<uint8_t> CleanInfo() {
    std::vector<uint8_t> v(kCleanInfoSize, 0);
    PutLe32(&v[16], 3);    // cleaning runs
    PutLe32(&v[20], 980);  // most prints between two cleanings
    const uint32_t records[] = {850, 980, 720};
    // The three records go to offsets 32, 36 and 40.
    for (std::size_t r = 0; r < std::size(records); ++r) PutLe32(&v[32 + 4 * r], records[r]);
    return v;
}

// Counter, boot version, maintenance counter, option setup and both Ethernet blocks are left out,
// so a restore keeps their current values.
const uint16_t kRestoredBlocks[] = {kPrinterSetupBlock, kVerticalShiftBlock, kSystemConfigBlock,
                                    kRibbonFilmBlock,   kCardSetupBlock,     kImageBlock,
                                    kCardTypeBlock,     kPrintPositionBlock};

std::string Hex(const uint8_t* p, std::size_t n) {
    std::string s;
    char buf[4];
    for (std::size_t i = 0; i < n; ++i) {
        // Four chars hold a space, two digits and the terminator. The first byte gets no leading
        // space, so {0x0A, 0xFF} gives "0A FF".
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", p[i]);
        s += buf;
    }
    return s;
}

// Consumes every remaining token, each exactly two characters that strtoul fully reads as hex. No
// tokens at all succeeds with nothing appended.
bool ParseHexBytes(std::istringstream& in, std::vector<uint8_t>& out) {
    std::string tok;
    while (in >> tok) {
        if (tok.size() != 2) return false;
        char* end = nullptr;
        const unsigned long v = std::strtoul(tok.c_str(), &end, 16);
        if (*end != '\0') return false;
        out.push_back(static_cast<uint8_t>(v));
    }
    return true;
}

}  // namespace

void PutBe32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}
// Inverse of PutBe32.
uint32_t GetBe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}
void PutLe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void PutBe16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}

PrinterData DefaultPrinterData(const Identity& id) {
    PrinterData d;
    // These fourteen codes are the only blocks LoadState accepts, because it looks each one up in
    // this map.
    d.setting_blocks = {
        {kPrinterSetupBlock, PrinterSetup()},   {kVerticalShiftBlock, VerticalShift()},
        {kSystemConfigBlock, SystemConfig()},   {kCounterBlock, Counter()},
        {kBootVersionBlock, BootVersion()},     {kRibbonFilmBlock, RibbonFilm()},
        {kCardSetupBlock, CardSetup()},         {kImageBlock, Image()},
        {kCardTypeBlock, CardType()},           {kMaintCounterBlock, MaintCounter()},
        {kPrintPositionBlock, PrintPosition()}, {kOptionSetupBlock, OptionSetup()},
        {kEthernetBlock, Ethernet(id)},         {kEthernetExtBlock, EthernetExt(id)},
    };
    // Status blocks are never saved, so they always start from these values.
    d.status_blocks = {{kStatusBlock, StatusBlock()}, {kOptionStatusBlock, OptionStatus()}};
    std::vector<uint8_t> chars(kCustomerCharsSize, 0);
    chars[0] = 1;  // shown
    chars[1] = 1;  // centred
    // The text fills bytes 2 to 8; the rest stays zero.
    std::memcpy(&chars[2], "WELCOME", 7);
    d.items = {
        {kItemWord, {0x00, 0x01}},
        {kItemCustomerChars, chars},
        {kItemPassword, Text(id.password, kPasswordSize)},
        {kItemPrinterId, {0x00, 0x00, 0x00, 0x01}},
        {kItemCapability, {1, 0, 0, 0, 1, 0}},  // duplex, 600x600, high speed
        {kItemCleanInfo, CleanInfo()},
        {kItemPrinterSerial, Text("Q730-2612-004217", kPrinterSerialSize)},
        {kItemHeadSerial, Text("KH0719-553201", kHeadSerialSize)},
    };
    d.model_id = id.model_id;
    d.version_record = "Q730;V2.05.13;S1.02.07;F1.00.03;20260302";
    return d;
}

void RestoreSettings(PrinterData& data, const Identity& id) {
    // Builds complete defaults only to copy blocks from them; at() finds every listed code, since
    // each is in the default map.
    const PrinterData defaults = DefaultPrinterData(id);
    for (uint16_t code : kRestoredBlocks)
        data.setting_blocks[code] = defaults.setting_blocks.at(code);
}

// Only these five items are saved or loaded; for example, the printer serial in a state file is
// rejected as an unknown item.
bool IsWritableItem(uint16_t item) {
    return item == kItemWord || item == kItemCustomerChars || item == kItemPassword ||
           item == kItemHeadSerial || item == kItemCleanInfo;
}

bool LoadState(const std::string& path, PrinterData& data, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        if (error) *error = path + ": cannot open: " + std::strerror(errno);
        return false;
    }
    // Every failure returns before the final move, so the caller's data changes only when the
    // whole file is valid.
    PrinterData loaded = data;
    std::string line;
    int line_no = 0;
    auto fail = [&](const std::string& what) {
        if (error) *error = path + ":" + std::to_string(line_no) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++line_no;
        const auto hash = line.find('#');
        // Text after '#' is dropped; blank or comment-only lines then yield no kind and are
        // skipped.
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream fields(line);
        std::string kind, code_text;
        if (!(fields >> kind)) continue;
        if (!(fields >> code_text)) return fail("missing code");
        char* end = nullptr;
        const unsigned long code = std::strtoul(code_text.c_str(), &end, 16);
        // Every code is read as hex, the eds value too, so "eds 1" is 1 but "eds 10" is 16 and is
        // rejected.
        if (*end != '\0' || code > 0xFFFF) return fail("bad code '" + code_text + "'");
        if (kind == "eds") {
            if (code > 1) return fail("eds must be 0 or 1");
            loaded.eds = static_cast<uint8_t>(code);
            continue;
        }
        std::vector<uint8_t> bytes;
        if (!ParseHexBytes(fields, bytes)) return fail("bad byte list");
        if (kind == "block") {
            auto it = loaded.setting_blocks.find(static_cast<uint16_t>(code));
            if (it == loaded.setting_blocks.end()) return fail("unknown block " + code_text);
            // A block line must hold exactly 32 bytes and replaces the whole image.
            if (bytes.size() != kBlockSize) return fail("a block holds 32 bytes");
            std::copy(bytes.begin(), bytes.end(), it->second.begin());
        } else if (kind == "item") {
            auto it = loaded.items.find(static_cast<uint16_t>(code));
            if (it == loaded.items.end() || !IsWritableItem(it->first))
                return fail("unknown item " + code_text);
            // An item's length is fixed by its default; for example, the password item takes
            // exactly 6 bytes.
            if (bytes.size() != it->second.size())
                return fail("item " + code_text + " holds " + std::to_string(it->second.size()) +
                            " bytes");
            it->second = bytes;
        } else {
            return fail("unknown entry '" + kind + "'");
        }
    }
    data = std::move(loaded);
    return true;
}

bool SaveState(const std::string& path, const PrinterData& data, std::string* error) {
    // Starts with '#', so LoadState skips it.
    std::string text = "# printer-sim state: setting blocks and items as the printer keeps them\n";
    char head[32];
    for (const auto& [code, image] : data.setting_blocks) {
        // Blocks print as four hex digits and items as at least two; the head serial item prints
        // as "item 0905".
        std::snprintf(head, sizeof head, "block %04X ", code);
        text += head + Hex(image.data(), image.size()) + "\n";
    }
    for (const auto& [code, bytes] : data.items) {
        if (!IsWritableItem(code)) continue;
        std::snprintf(head, sizeof head, "item %02X ", code);
        text += head + Hex(bytes.data(), bytes.size()) + "\n";
    }
    text += "eds " + std::to_string(data.eds) + "\n";

    // Written beside the target and renamed over it, so a crash leaves the
    // old file whole. The file holds the service password: owner only.
    const std::string tmp = path + ".tmp";
    // O_TRUNC overwrites any leftover temporary file from an earlier failed save.
    UniqueFd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd.Valid()) {
        if (error) *error = tmp + ": " + std::strerror(errno);
        return false;
    }
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd.Get(), text.data() + done, text.size() - done);
        // Interrupted writes are retried. A write of zero bytes is treated as a failure, so the
        // loop cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (error) *error = tmp + ": " + std::strerror(errno);
            ::unlink(tmp.c_str());
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    // fsync comes before the rename, so the name never points at data that is not yet on disk.
    if (::fsync(fd.Get()) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
        if (error) *error = path + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    return true;
}

}  // namespace prn::sim
