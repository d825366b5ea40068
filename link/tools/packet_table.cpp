// Prints the packet of every command the printer link builds, one per line,
// as hex bytes: a quick look at what goes on the wire.

#include <cstdio>
#include <vector>

#include "link/packets.h"

namespace {

// One table line: the label printed, then the command, type and payload handed to BuildPacket.
struct Row {
    const char* name;
    int32_t command;
    int32_t type;
    std::vector<uint8_t> payload;
};

}  // namespace

int main() {
    using namespace prn;
    // Thirty-two zero bytes, the size of one block, as the WriteBlock payload.
    const std::vector<uint8_t> block(32, 0);
    // Seventeen filler bytes as the text WriteItem payload, so the output shows the packet
    // BuildPacket makes from a text of that length.
    const std::vector<uint8_t> serial(17, 'S');
    const Row rows[] = {
        {"ReadBlock 0x5000", cmd::ReadBlock, 0x5000, {}},
        {"WriteBlock 0x5000", cmd::WriteBlock, 0x5000, block},
        {"ReadStatusBlock 0x5000", cmd::ReadStatusBlock, 0x5000, {}},
        {"ReadItem 0x82", cmd::ReadItem, type::ItemPassword, {}},
        {"ReadItem 0x0905", cmd::ReadItem, type::ItemHeadSerial, {}},
        {"WriteItem 1", cmd::WriteItem, type::WriteItemPair, {0x12, 0x34}},
        {"WriteItem 6", cmd::WriteItem, type::WriteItemText, serial},
        {"WriteItem 13", cmd::WriteItem, type::WriteItemPassword, {'1', '2', '3', '4', '5', '6'}},
        {"ReadRecord 0x0701", cmd::ReadRecord, type::RecordVersion, {}},
        {"ModeSelect 0", cmd::ModeSelect0, 0, {}},
        {"ModeSelect 1", cmd::ModeSelect1, 0, {}},
        {"ModeSelect 2", cmd::ModeSelect2, 0, {}},
        {"ServiceCommand 0x130", cmd::ServiceRestart, 0, {}},
        {"ServiceCommand 0x240", cmd::ServiceRestore, 0, {}},
        {"EscICommand", cmd::EscICommand, 0, {}},
        {"RfidCommand find card", cmd::RfidCommand, type::RfidFindCard, {}},
        {"RfidCommand get status", cmd::RfidCommand, type::RfidGetStatus, {}},
        {"RfidCommand find stop", cmd::RfidCommand, type::RfidFindStop, {}},
    };
    for (const auto& r : rows) {
        const auto packet = BuildPacket(r.command, r.type, r.payload);
        // The label goes left-aligned in 24 columns and the packet size in 3, then each byte as
        // two hex digits; for example, a 10-byte packet prints " 10:" followed by ten pairs.
        std::printf("%-24s %3zu:", r.name, packet.size());
        for (uint8_t b : packet) std::printf(" %02X", b);
        std::printf("\n");
    }
    return 0;
}
