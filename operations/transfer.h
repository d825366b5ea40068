#pragma once
// Moving setting blocks between the window's PrinterSettings and the
// printer, and the two operations the workers share: the mode switch and the
// wait for a printer that restarts.

#include <array>
#include <string>

#include "link/connection.h"
#include "link/port.h"
#include "operations/setup_window.h"
#include "operations/state.h"
#include "params/blocks.h"

namespace prn {

enum class TransferDirection { Read, Write };

// The order in which TransferBlocks takes the bits of a mask.
inline constexpr std::array<BlockMask, 24> kTransferOrder = {
    bits::OptionStatusBlock, bits::PrinterSetupBlock,  bits::VerticalShiftBlock,
    bits::SystemConfigBlock, bits::CounterBlock,       bits::BootVersionBlock,
    bits::RibbonFilmBlock,   bits::CardSetupBlock,     bits::ImageBlock,
    bits::CardTypeBlock,     bits::MaintCounterBlock,  bits::PrintPositionBlock,
    bits::EthernetBlock,     bits::EthernetExtBlock,   bits::StatusBlock,
    bits::HeadSerialBlock,   bits::PrinterSerialBlock, bits::RestartAfterWrite,
    bits::EscIAfterWrite,    bits::VersionRecord,      bits::CapabilityBlock,
    bits::ModelIdText,       bits::OptionSetupBlock,   bits::CleanInfoBlock};

// Results of TransferBlocks.
inline constexpr int kTransferDone = 1;
inline constexpr int kTransferRefused = 0;
inline constexpr int kTransferNoLink = -1;
inline constexpr int kTransferStepFailed = -2;

// Walks the mask in the order above over one link to queue: a read copies
// each reply into state.Settings, a write sends each written block's image
// and then the after-write actions. replyDelayMs is the wait between sending
// and reading each block. Call with state.LinkLock held. Results: 1 every
// step done, 0 the printer refused, -1 no link, -2 a step failed.
// confirmed (when given) receives the blocks of a write that the printer
// answered with its echo.
int TransferBlocks(PrnSetupState& state, SetupWindow& window, TransferDirection direction,
                   BlockMask mask, const std::string& queue, int replyDelayMs,
                   BlockMask* confirmed = nullptr);

// Sends ModeSelect mode (0, 1 or 2). With an open link (link not null and
// holding a connection) it goes over that link, mode 0 with a reply read;
// otherwise over a link of its own to the window's queue, which is closed
// afterwards. Shows the connection or busy message on failure (unless
// report is false); false then.
bool SwitchMode(PrnSetupState& state, SetupWindow& window, LinkConnection* link, int mode,
                bool report = true);

// Waits for a printer that restarts: one status query after the first wait,
// then, under LinkLock, up to the state's waits' tries. Non-zero: the printer
// answered (1 from the queries under the lock, else the first query's result).
int WaitForPrinter(PrnSetupState& state);

}  // namespace prn
