#pragma once
// Configuration of one simulated printer. Every path comes from here; the
// library reads no environment variable.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace prn::sim {

inline constexpr uint16_t kDefaultTcpPort = 9100;
inline constexpr uint16_t kDefaultModulePort = 1901;
inline constexpr int kDefaultRestartMs = 4000;
inline constexpr const char* kDefaultServicePassword = "000000";
inline constexpr const char* kDefaultModelId = "TALVIK Q730";
inline constexpr const char* kDefaultModuleLogin = "kovex";

struct SimConfig {
    // TCP command service on this loopback address ("127.0.0.N"); none: no TCP.
    std::optional<std::string> tcp_address;
    uint16_t tcp_port = kDefaultTcpPort;  // 0: any free port (see SimPrinter::TcpPort)

    // Serve TCP connections one at a time in the order they were opened, as a
    // printer with a single raw-port session does; otherwise side by side.
    bool tcp_serial = false;

    // Simulated USB printer with this Port Number, registered in usb_dir.
    std::optional<int> usb_port;
    std::string usb_dir;
    // The USB device's serial number, registered as usbN.serial; empty: none.
    std::string usb_serial;

    // Network module on UDP (0.0.0.0:module_port, SO_REUSEADDR); it runs only
    // with a TCP address, which its discovery records carry.
    bool module = true;
    uint16_t module_port = kDefaultModulePort;  // 0: any free port
    // The login a status query must carry (a secret: never logged).
    std::string module_login = kDefaultModuleLogin;
    std::string module_password = kDefaultModuleLogin;
    // The module's 6-byte identity (also the MAC address); none: derived from
    // the TCP address.
    std::optional<std::array<uint8_t, 6>> identity;

    // Off the network, the module and USB for this long after a restart.
    int restart_ms = kDefaultRestartMs;
    bool stay_away = false;  // a restarting printer does not come back
    // A complete firmware image (Normal mode) restarts the printer at once:
    // the link closes without the reply.
    bool restart_after_firmware = false;

    std::string service_password = kDefaultServicePassword;  // up to 6 bytes
    std::string model_id = kDefaultModelId;

    // Settings file kept across restarts of the program; empty: none.
    std::string state_file;
    // Print jobs are kept here: the bytes of a connection from the first one
    // that is not a command to its end, one file "job-NNNN.prn" per job.
    // Empty: such bytes are refused as before, and nothing is printed.
    std::string job_dir;

    // Log of every packet received (secrets masked); empty: none.
    std::string log_file;

    // Keep at most this many packets in the record, dropping the oldest;
    // 0: keep all (tests). The program bounds it, as it runs for days.
    std::size_t record_limit = 0;

    // The version record reply goes out in this many pieces, gap_ms apart.
    int version_pieces = 3;
    int piece_gap_ms = 30;

    // The printer runs its update mode (Root mode): the USB data socket takes
    // raw firmware bytes and answers nothing; TCP connections are closed.
    bool update_mode = false;
};

}  // namespace prn::sim
