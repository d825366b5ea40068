#pragma once
// Public value types of the simulated printer: transports, the packet
// record, fault rules and the firmware it received.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/commands.h"

namespace prn::sim {

enum class Transport : uint8_t {
    Tcp,        // the command service on TCP 9100
    Usb,        // the usbN.data socket
    UsbVendor,  // the usbN.vendor socket (vendor status request)
    Udp,        // the network module
};
std::string_view TransportName(Transport t);

// One packet as the printer received it: one recv() on TCP, one message on
// a USB socket, one datagram on UDP.
struct Packet {
    std::chrono::steady_clock::time_point time;
    Transport transport{};
    int connection = 0;  // numbered from 1 per printer, for every transport; 0 for UDP
    std::vector<uint8_t> bytes;
};

enum class FaultKind : uint8_t {
    Refuse,           // reply "E" instead of acting
    ForeignHeader,    // act, but the reply starts with bytes of no command sent
    Silence,          // neither act nor reply
    Drop,             // close the connection instead of acting
    Delay,            // act, reply after delay_ms
    ShortReply,       // act, reply only the first keep_bytes (0: half) of the reply
    OversizedLength,  // act, reply with length_value in the reply's length field
};
std::string_view FaultName(FaultKind k);

struct FaultRule {
    FaultKind kind = FaultKind::Refuse;
    std::optional<Cmd> command;    // nullopt: every command
    std::optional<uint32_t> code;  // with `command`: only this block/item/type/mode/service code
    // nullopt: the command channels, TCP and USB data, alike. The vendor
    // channel is reached only by rules naming Transport::UsbVendor: per
    // connection, or (without a command) for the next `times` requests.
    std::optional<Transport> transport;
    // false: the rule applies to the next `times` matching commands.
    // true: it applies to every matching command of the next `times`
    // connections; Drop then closes those connections as soon as they open.
    bool per_connection = false;
    int times = 0;  // 0: until the faults are cleared
    // Let this many matching commands (or connections) pass untouched first,
    // so a fault can land on the Nth step of a conversation.
    int skip = 0;
    int delay_ms = 0;                // Delay
    std::size_t keep_bytes = 0;      // ShortReply
    uint32_t length_value = 0x7FF0;  // OversizedLength
};

enum class FirmwareMode : uint8_t { None, Normal, Root };

// The last firmware image the printer received.
struct FirmwareReceived {
    FirmwareMode mode = FirmwareMode::None;
    std::vector<uint8_t> image;  // without the 24-byte header in Normal mode
    std::size_t announced = 0;   // Normal mode: image length the header announced
    bool complete = false;       // Normal: all announced bytes in; Root: the connection closed
    int images = 0;              // images received since start (complete ones)
};

}  // namespace prn::sim
