#pragma once
// The status codes the simulated printer reports in its status block
// (main, error and warning status, each 32-bit big-endian on the wire).
// The first byte is the class: 'M' (0x4D) main status, 'E' (0x45) error,
// 'W' (0x57) warning. An error code of 0x45000000 means "no error" and a
// warning code of 0x57000000 "no warning". The status-strings file shipped
// in data/ carries a text for every code listed in kStatusCodes.

#include <cstdint>

namespace prn::sim::status {

// Main status.
inline constexpr uint32_t kMainInitializing = 0x4D000101;
inline constexpr uint32_t kMainReadyPrint = 0x4D000201;  // the "ready print" state
inline constexpr uint32_t kMainPrinting = 0x4D000301;
inline constexpr uint32_t kMainWarmingUp = 0x4D000401;
inline constexpr uint32_t kMainSleeping = 0x4D000501;
inline constexpr uint32_t kMainFirmwareUpdate = 0x4D000601;

// Error status.
inline constexpr uint32_t kErrorNone = 0x45000000;
inline constexpr uint32_t kErrorCoverOpen = 0x45008001;
inline constexpr uint32_t kErrorCardHopperEmpty = 0x45008002;
inline constexpr uint32_t kErrorFilmOut = 0x45008003;
inline constexpr uint32_t kErrorCardJam = 0x4500A006;
inline constexpr uint32_t kErrorRibbonOut = 0x4500A007;
inline constexpr uint32_t kErrorHeadOverheat = 0x4500A002;

// Warning status.
inline constexpr uint32_t kWarningNone = 0x57000000;
inline constexpr uint32_t kWarningRibbonNearEnd = 0x57000001;
inline constexpr uint32_t kWarningFilmNearEnd = 0x57000002;
inline constexpr uint32_t kWarningCleaningDue = 0x57000003;

struct StatusCode {
    uint32_t code;
    const char* meaning;  // short English text
};

inline constexpr StatusCode kStatusCodes[] = {
    {kMainInitializing, "Initializing"},
    {kMainReadyPrint, "Ready print"},
    {kMainPrinting, "Printing"},
    {kMainWarmingUp, "Warming up"},
    {kMainSleeping, "Sleeping"},
    {kMainFirmwareUpdate, "Firmware update mode"},
    {kErrorNone, "No error"},
    {kErrorCoverOpen, "Cover open"},
    {kErrorCardHopperEmpty, "Card hopper empty"},
    {kErrorFilmOut, "Film out"},
    {kErrorCardJam, "Card jam"},
    {kErrorRibbonOut, "Ribbon out"},
    {kErrorHeadOverheat, "Print head overheated"},
    {kWarningNone, "No warning"},
    {kWarningRibbonNearEnd, "Ribbon near end"},
    {kWarningFilmNearEnd, "Film near end"},
    {kWarningCleaningDue, "Cleaning due"},
};

}  // namespace prn::sim::status
