#pragma once
// The network module's side of its UDP protocol: requests it understands
// and the datagrams it answers with.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace prn::sim {

inline constexpr std::size_t kModuleRecordSize = 36;
inline constexpr std::size_t kStatusQuerySize = 22;
inline constexpr std::size_t kModuleStatusDataSize = 40;
inline constexpr std::size_t kModuleFieldSize = 6;  // identity, login, password

enum class ModuleRequestKind { Discovery, StatusQuery };

struct ModuleRequest {
    ModuleRequestKind kind{};
    std::array<uint8_t, 6> identity{};
    std::array<uint8_t, 6> login{};
    std::array<uint8_t, 6> password{};
};

// Sum of bytes 1 to n-2, modulo 256: the last byte of every message.
uint8_t ModuleChecksum(std::span<const uint8_t> message);

// A well-formed discovery (FF 01 01 02) or status query (22 bytes, FF 13 06,
// checksum right); nullopt for anything else.
std::optional<ModuleRequest> ParseModuleRequest(std::span<const uint8_t> datagram);

// The 36-byte discovery record: FF 01 81 00 20, the address last octet first
// (bytes 5-8), the identity (9-14), mask and gateway last octet first
// (15-18, 19-22), the model name zero-padded (23-34), checksum.
std::vector<uint8_t> BuildModuleRecord(const std::array<uint8_t, 4>& dotted_address,
                                       const std::array<uint8_t, 6>& identity,
                                       const std::string& model);

// The status reply: FF 13 86, the 40 status bytes, checksum.
std::vector<uint8_t> BuildModuleStatusReply(std::span<const uint8_t> status);

// A login field as the query carries it: ASCII, zero-padded to 6 bytes.
std::array<uint8_t, 6> ModuleField(const std::string& text);

}  // namespace prn::sim
