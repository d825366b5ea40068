// Settings file import (params/config_file.h): the input file is written to
// a scratch file and read with ReadConfigFile; a valid record is applied to
// settings filled with non-zero bytes with the tables of either mode. Byte 0:
// bit 0 the file kind (".ccfg"/".scfg"), bit 1 the tables' mode (user or
// service), bit 2 the port kind of the tables (USB or network), bit 3 dress
// the rest as a valid record (kind byte, signature, exact size) so the
// import itself gets arbitrary block bytes.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "params/config_file.h"

namespace {

using prn::fuzz::Check;

const prn::ItemTables& Tables(bool serverMode, prn::PortKind port) {
    static const prn::ItemTables tables[2][2] = {
        {prn::BuildItemTables(false, prn::PortKind::Usb),
         prn::BuildItemTables(false, prn::PortKind::Network)},
        {prn::BuildItemTables(true, prn::PortKind::Usb),
         prn::BuildItemTables(true, prn::PortKind::Network)}};
    return tables[serverMode][port == prn::PortKind::Network];
}

bool Held(prn::ConfigKind kind, prn::BlockMask bit) {
    const auto order = prn::ConfigBlockOrder(kind);
    return std::find(order.begin(), order.end(), bit) != order.end();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const auto kind = (data[0] & 1) ? prn::ConfigKind::Server : prn::ConfigKind::Client;
    const bool serverMode = data[0] & 2;
    const auto port = (data[0] & 4) ? prn::PortKind::Network : prn::PortKind::Usb;
    std::vector<uint8_t> file(data + 1, data + size);
    if (data[0] & 8) {
        file.resize(prn::ConfigSize(kind), 0);
        file[0] = prn::ConfigKindByte(kind);
        std::memset(file.data() + prn::kConfigSignatureOffset, 0, prn::kConfigSignatureSize);
        std::memcpy(file.data() + prn::kConfigSignatureOffset, prn::kConfigSignature,
                    std::strlen(prn::kConfigSignature));
    }

    static prn::fuzz::ScratchFile scratch("config");
    scratch.Write(file.data(), file.size());
    std::vector<uint8_t> record{1, 2, 3};
    const auto result = prn::ReadConfigFile(scratch.Path(), kind, record);
    const bool valid = prn::ValidConfig(file, kind);
    if (file.size() <= prn::kConfigReadLimit)
        Check((result == prn::ConfigReadResult::Valid) == valid,
              "file reading and validation disagree");
    Check(result == prn::ConfigReadResult::Valid || record.empty(),
          "an invalid file left a record");
    if (result != prn::ConfigReadResult::Valid) return 0;
    Check(record == file, "the record is not the file's bytes");

    prn::PrinterSettings settings;
    for (const auto& info : prn::BlockTable()) {
        auto image = prn::BlockImage(settings, info.bit);
        std::fill(image.begin(), image.end(), 0x5A);
    }
    const prn::PrinterSettings before = settings;
    prn::ApplyConfig(settings, record, kind, Tables(serverMode, port));
    // Only the blocks the file type holds can change, and only from its bytes.
    for (const auto& info : prn::BlockTable()) {
        const auto a = prn::BlockImage(before, info.bit);
        const auto b = prn::BlockImage(settings, info.bit);
        if (!Held(kind, info.bit)) {
            Check(std::equal(a.begin(), a.end(), b.begin(), b.end()),
                  "a block the file lacks changed");
            continue;
        }
        const size_t offset = *prn::ConfigBlockOffset(kind, info.bit);
        for (size_t i = 0; i < b.size(); ++i)
            Check(b[i] == a[i] || b[i] == record[offset + i], "a byte came from elsewhere");
    }
    // What was imported exports as a valid file again.
    Check(prn::ValidConfig(prn::EncodeConfig(settings, kind), kind), "export is not valid");
    return 0;
}
