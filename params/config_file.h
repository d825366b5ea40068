#pragma once
// Settings files: ".ccfg" (user settings, 753 bytes) and ".scfg" (service
// settings, 721 bytes). One fixed record each: a kind byte, the 16-byte
// signature field, the held blocks in the type's order, zeros to the end.
// No Qt here, so other tools can read and write the same files.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "params/blocks.h"
#include "params/item_tables.h"

namespace prn {

enum class ConfigKind { Client, Server };  // ".ccfg", ".scfg"

inline constexpr size_t kClientConfigSize = 753;
inline constexpr size_t kServerConfigSize = 721;
inline constexpr size_t kConfigSignatureOffset = 1;
inline constexpr size_t kConfigSignatureSize = 16;
inline constexpr size_t kConfigBlocksOffset = 17;
inline constexpr char kConfigSignature[] = "TALVIK Q730";
inline constexpr size_t kConfigReadLimit = 2048;

size_t ConfigSize(ConfigKind kind);
uint8_t ConfigKindByte(ConfigKind kind);
const char* ConfigExtension(ConfigKind kind);  // "ccfg" / "scfg"

// The blocks a record holds, in file order.
std::span<const BlockMask> ConfigBlockOrder(ConfigKind kind);

// File offset of a block's image in the record; nullopt when the type does
// not carry that block.
std::optional<size_t> ConfigBlockOffset(ConfigKind kind, BlockMask block);

// The record of the held blocks.
std::vector<uint8_t> EncodeConfig(const PrinterSettings& settings, ConfigKind kind);

// Whether bytes are a valid record of the type: exact size, kind byte, and
// the signature up to the first zero byte (so byte 12 must be zero; bytes 13
// to 16 are not compared).
bool ValidConfig(std::span<const uint8_t> bytes, ConfigKind kind);

// Copies what a record carries into the held blocks, walking the categories
// of the current tables in tree order: an item counts when it is editable
// and its mask has one of the bits listed for its category (the first listed
// one decides), and only its own bytes are copied; "Card Type Config" takes
// the whole card-type block. Returns the mask of the blocks filled (every
// counted item's whole mask). The record must be valid.
BlockMask ApplyConfig(PrinterSettings& settings, std::span<const uint8_t> record, ConfigKind kind,
                      const ItemTables& tables);

// Reading a settings file.
enum class ConfigReadResult { Valid, CannotOpen, Invalid };
// Opens the file (a path that is not a regular file cannot be opened), reads
// at most 2048 bytes and validates them; on Valid, record holds the bytes.
ConfigReadResult ReadConfigFile(const std::string& path, ConfigKind kind,
                                std::vector<uint8_t>& record);

// Writes the record to path. The bytes go to a temporary file in the same
// folder, which replaces the old file only once every byte is written and
// flushed, so a failed export never destroys an existing file. False on any
// failure (the temporary file is removed).
bool WriteConfigFile(const std::string& path, std::span<const uint8_t> record);

}  // namespace prn
