/*
 * Converts PrinterSettings to and from fixed-size client or server configuration records and moves
 * those records between memory and disk. EncodeConfig lays out a record as a kind byte, a
 * signature, and one kBlockSize image per block at offsets set by the kind's block order.
 * ReadConfigFile reads a file and validates it with ValidConfig. ApplyConfig then copies back into
 * the settings only the bytes of editable parameters, chosen per category by kRules and
 * kParamBytes. WriteConfigFile replaces a file by writing a temporary file and renaming it over
 * the target.
 */
#include "params/config_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "params/text_ids.h"
#include "platform/unique_fd.h"

namespace prn {
namespace {

// A block's index in this array fixes its place in the record, at kConfigBlocksOffset + index *
// kBlockSize. For example, ImageBlock sits two blocks in for Client, so reordering the array
// changes the file layout.
constexpr BlockMask kClientOrder[] = {
    bits::SystemConfigBlock, bits::PrinterSetupBlock, bits::ImageBlock,      bits::RibbonFilmBlock,
    bits::CardSetupBlock,    bits::CardTypeBlock,     bits::OptionSetupBlock};
// Server records hold no RibbonFilmBlock, CardSetupBlock or CardTypeBlock, so those blocks have no
// offset for Server.
constexpr BlockMask kServerOrder[] = {bits::PrintPositionBlock, bits::VerticalShiftBlock,
                                      bits::PrinterSetupBlock,  bits::ImageBlock,
                                      bits::SystemConfigBlock,  bits::OptionSetupBlock};

// Which categories take what from a file; the first listed bit decides.
struct CategoryRule {
    ConfigKind kind;
    TextId category;
    // The search skips zeros, so a rule may list fewer than three blocks.
    std::array<BlockMask, 3> bits;  // 0 = unused
    // When true, the whole CardTypeBlock is copied and the bits and items are ignored.
    bool wholeCardType;
};

// Rules are looked up by kind and category. A category with no row for a kind imports nothing from
// that kind's files.
constexpr CategoryRule kRules[] = {
    {ConfigKind::Client,
     text::PrinterSetup,
     {bits::PrinterSetupBlock, bits::SystemConfigBlock, bits::OptionSetupBlock},
     false},
    {ConfigKind::Client, text::RibbonFilmSetup, {bits::RibbonFilmBlock, 0, 0}, false},
    {ConfigKind::Client,
     text::CardSetup,
     {bits::CardSetupBlock, bits::SystemConfigBlock, 0},
     false},
    {ConfigKind::Client, text::CardTypeConfig, {0, 0, 0}, true},
    {ConfigKind::Client, text::ImageSetting, {bits::ImageBlock, bits::SystemConfigBlock, 0}, false},
    {ConfigKind::Server, text::Option, {bits::OptionSetupBlock, 0, 0}, false},
    {ConfigKind::Server,
     text::PrintPosSet,
     {bits::PrintPositionBlock, bits::VerticalShiftBlock, bits::PrinterSetupBlock},
     false},
    {ConfigKind::Server, text::DensitySetup, {bits::ImageBlock, 0, 0}, false},
    {ConfigKind::Server, text::SystemSetup, {bits::SystemConfigBlock, 0, 0}, false},
};

// The bytes a parameter owns in its block (first, count).
struct ParamBytes {
    TextId label;
    // Byte offset inside the deciding block. The same offset is used both in the record and in the
    // settings image.
    uint8_t first;
    uint8_t count;
};

// Offsets are relative to the block, so 376 {2,1} means byte 2 of whichever block the rule picks.
// Widths are 1, 2 or 4 bytes, and 339 and 371 share bytes 12 to 15.
constexpr ParamBytes kParamBytes[] = {
    {185, 0, 2},  {187, 2, 2},  {353, 4, 4},                               // printer setup
    {270, 10, 1}, {272, 11, 1}, {274, 12, 1}, {276, 13, 1},                // HRZ front
    {343, 14, 1}, {345, 15, 1}, {347, 16, 1}, {349, 17, 1},                // HRZ back
    {278, 2, 1},  {280, 3, 1},  {282, 4, 1},  {284, 5, 1},                 // VTC front
    {286, 6, 1},  {288, 7, 1},  {290, 8, 1},  {292, 9, 1},                 // VTC back
    {376, 2, 1},  {378, 5, 1},  {380, 8, 1},  {391, 11, 1}, {383, 14, 1},  // system config
    {387, 17, 1}, {389, 20, 1}, {403, 26, 1}, {408, 29, 1}, {412, 31, 1},
    {213, 4, 4},  {215, 8, 4},  {217, 12, 4},                              // ribbon / film
    {230, 0, 4},  {232, 4, 4},  {234, 8, 4},  {236, 12, 4}, {238, 16, 4},  // card setup
    {240, 20, 4}, {244, 24, 4}, {333, 0, 4},  {335, 4, 4},  {337, 8, 4},
    {339, 12, 4}, {371, 12, 4},                                            // image
    {341, 16, 4}, {296, 0, 4},  {298, 4, 4},  {300, 8, 4},  {304, 16, 4},  // print positions
    {427, 8, 2},  {429, 2, 1},  {431, 3, 1},  {433, 4, 1},  {435, 5, 1},   // option setup
};

const CategoryRule* RuleFor(ConfigKind kind, TextId category) {
    for (const auto& r : kRules)
        if (r.kind == kind && r.category == category) return &r;
    return nullptr;
}

const ParamBytes* BytesFor(TextId label) {
    for (const auto& p : kParamBytes)
        if (p.label == label) return &p;
    return nullptr;
}

// Copies count bytes, starting at first, from the block's slot in the record into the same
// position of the settings' block image. It does nothing if the block has no slot for this kind or
// if the range would run past the end of the image or the record. Example: Client, ImageBlock and
// label 333 {0,4} copy four bytes starting at kConfigBlocksOffset + 2 * kBlockSize into image
// bytes 0 to 3.
void CopyFromRecord(PrinterSettings& settings, std::span<const uint8_t> record, ConfigKind kind,
                    BlockMask block, size_t first, size_t count) {
    const auto offset = ConfigBlockOffset(kind, block);
    auto held = BlockImage(settings, block);
    if (!offset || first + count > held.size() || *offset + first + count > record.size()) return;
    std::memcpy(held.data() + first, record.data() + *offset + first, count);
}

// The mode the replaced file had, or what a new file would get: mkstemp
// makes 0600, which would silently hide an exported file from its group.
mode_t NewFileMode(const std::string& path) {
    struct stat st {};
    // An existing file keeps its permission bits, and the 0777 mask drops setuid, setgid and
    // sticky. stat follows a symlink, so the target's mode is used.
    if (::stat(path.c_str(), &st) == 0) return st.st_mode & 0777;
    // The process umask, read without changing it (umask() would, for all threads).
    mode_t mask = 022;
    // Reads the Linux procfs status file, and the default of 022 stays if it cannot be opened.
    // Example: Umask 0022 gives 0666 & ~022 = 0644.
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "Umask:", 6) == 0)
                mask = static_cast<mode_t>(std::strtoul(line + 6, nullptr, 8));
        std::fclose(f);
    }
    return 0666 & ~mask;
}

}  // namespace

size_t ConfigSize(ConfigKind kind) {
    return kind == ConfigKind::Client ? kClientConfigSize : kServerConfigSize;
}

uint8_t ConfigKindByte(ConfigKind kind) {
    return kind == ConfigKind::Client ? 0x43 : 0x53;
}

const char* ConfigExtension(ConfigKind kind) {
    return kind == ConfigKind::Client ? "ccfg" : "scfg";
}

std::span<const BlockMask> ConfigBlockOrder(ConfigKind kind) {
    if (kind == ConfigKind::Client) return kClientOrder;
    return kServerOrder;
}

// Returns nullopt for a block that is not in the kind's order, such as CardTypeBlock for Server.
std::optional<size_t> ConfigBlockOffset(ConfigKind kind, BlockMask block) {
    const auto order = ConfigBlockOrder(kind);
    for (size_t i = 0; i < order.size(); ++i)
        if (order[i] == block) return kConfigBlocksOffset + i * kBlockSize;
    return std::nullopt;
}

std::vector<uint8_t> EncodeConfig(const PrinterSettings& settings, ConfigKind kind) {
    // The zero fill leaves zeros after the signature, and ValidConfig treats the first of them as
    // the end of the field.
    std::vector<uint8_t> record(ConfigSize(kind), 0);
    record[0] = ConfigKindByte(kind);
    std::memcpy(record.data() + kConfigSignatureOffset, kConfigSignature,
                std::strlen(kConfigSignature));
    for (BlockMask block : ConfigBlockOrder(kind)) {
        const auto image = BlockImage(settings, block);
        // The offset always exists because the block comes from the same order. Each block image
        // must hold at least kBlockSize bytes.
        std::memcpy(record.data() + *ConfigBlockOffset(kind, block), image.data(), kBlockSize);
    }
    return record;
}

bool ValidConfig(std::span<const uint8_t> bytes, ConfigKind kind) {
    // The size test comes first, so bytes[0] is never read on an empty span.
    if (bytes.size() != ConfigSize(kind) || bytes[0] != ConfigKindByte(kind)) return false;
    // The signature is compared up to the first zero byte of the field.
    const auto field = bytes.subspan(kConfigSignatureOffset, kConfigSignatureSize);
    const auto end = std::find(field.begin(), field.end(), uint8_t{0});
    const std::string text(field.begin(), end);
    return text == kConfigSignature;
}

BlockMask ApplyConfig(PrinterSettings& settings, std::span<const uint8_t> record, ConfigKind kind,
                      const ItemTables& tables) {
    BlockMask imported = 0;
    // Only the size is checked here; the kind byte and signature are left to ValidConfig, as
    // ReadConfigFile does.
    if (record.size() != ConfigSize(kind)) return imported;
    for (size_t index = 0; index < tables.categoryCount; ++index) {
        const CategoryRule* rule = RuleFor(kind, tables.CategoryId(index));
        if (rule == nullptr) continue;
        if (rule->wholeCardType) {
            CopyFromRecord(settings, record, kind, bits::CardTypeBlock, 0, kBlockSize);
            imported |= bits::CardTypeBlock;
            continue;
        }
        const ItemTable* table = tables.TableFor(index);
        if (table == nullptr) continue;
        for (const ParamItem& item : table->Items()) {
            if (item.editKind == EditKind::ReadOnly) continue;
            const auto decides =
                std::find_if(rule->bits.begin(), rule->bits.end(),
                             [&](BlockMask b) { return b != 0 && (item.blockMask & b) != 0; });
            if (decides == rule->bits.end()) continue;
            // The item's whole mask is reported as imported, not only the deciding bit.
            imported |= item.blockMask;
            if (const ParamBytes* bytes = BytesFor(item.label))
                CopyFromRecord(settings, record, kind, *decides, bytes->first, bytes->count);
        }
    }
    return imported;
}

ConfigReadResult ReadConfigFile(const std::string& path, ConfigKind kind,
                                std::vector<uint8_t>& record) {
    record.clear();
    if (path.empty()) return ConfigReadResult::CannotOpen;
    // Non-blocking, so a FIFO chosen by mistake cannot hang the window.
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    // Directories, devices and FIFOs are refused, so only regular files are read.
    if (!fd || ::fstat(fd.Get(), &st) != 0 || !S_ISREG(st.st_mode))
        return ConfigReadResult::CannotOpen;
    // At most kConfigReadLimit bytes are read, and anything past that is never seen.
    std::vector<uint8_t> bytes(kConfigReadLimit);
    size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd.Get(), bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return ConfigReadResult::Invalid;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    bytes.resize(got);
    if (!ValidConfig(bytes, kind)) return ConfigReadResult::Invalid;
    record = std::move(bytes);
    return ConfigReadResult::Valid;
}

bool WriteConfigFile(const std::string& path, std::span<const uint8_t> record) {
    if (path.empty()) return false;
    std::string temp = path + ".XXXXXX";
    // The temporary file sits next to path, so rename stays on one file system and replaces the
    // file in a single step.
    UniqueFd fd(::mkstemp(temp.data()));
    if (!fd) return false;
    bool ok = ::fchmod(fd.Get(), NewFileMode(path)) == 0;
    size_t done = 0;
    while (ok && done < record.size()) {
        const ssize_t n = ::write(fd.Get(), record.data() + done, record.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            done += static_cast<size_t>(n);
    }
    // fsync makes the data durable before path is switched over to the new file.
    ok = ok && ::fsync(fd.Get()) == 0;
    // Release hands over the descriptor so it is closed only once. The close runs even after an
    // earlier failure.
    ok = ::close(fd.Release()) == 0 && ok;
    ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
    // On any failure the temporary file is removed; after a successful rename its name no longer
    // exists.
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

}  // namespace prn
