#pragma once
// The shared state of PrnSetup's main window: what its worker threads read
// and change. The window owns one for the life of the program.
//
// Locks:
//  - LinkLock (re-entrant) serialises every conversation with the printer.
//  - settingsMutex guards the setting blocks, their flags, the item tables
//    and the import state. It is a leaf lock: held only for short copies and
//    decodes, never while calling into the window or talking to the printer,
//    so the window thread may take it without waiting for a worker.
//  - The flags read across threads are atomics; the status texts have a
//    mutex of their own.

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "link/context.h"
#include "link/port.h"
#include "operations/timing.h"
#include "operations/worker_runner.h"
#include "params/blocks.h"
#include "params/catalogue.h"
#include "params/item_tables.h"
#include "platform/event.h"

namespace prn {

// The four texts of the "Printer Info" group (controls 1025, 1027, 1029, 1030).
struct StatusTexts {
    std::string headTemp, heaterTemp, mainStatus, subStatus;
};

class PrnSetupState {
  public:
    PrnSetupState(std::string printerName, LinkServices services, OperationTiming waits = {});
    PrnSetupState(const PrnSetupState&) = delete;
    PrnSetupState& operator=(const PrnSetupState&) = delete;
    ~PrnSetupState();

    const std::string PrinterName;
    const LinkServices Services;
    const OperationTiming Waits;
    const TextCatalogue Catalogue;

    std::recursive_mutex LinkLock;

    // --- under settingsMutex ---------------------------------------------
    mutable std::mutex settingsMutex;
    PrinterSettings Settings;
    ItemTables Items;  // FullMask is Items.fullMask
    BlockMask ImportedBlocks = 0;
    std::string ImportedFileText;
    // The whole last imported record of each type (".ccfg", ".scfg").
    std::array<std::vector<uint8_t>, 2> ImportedRecords;

    // --- flags read across threads ----------------------------------------
    std::atomic<bool> Closing{false};
    std::atomic<bool> UiReady{false};
    std::atomic<bool> MonitorPaused{false};
    std::atomic<bool> ReadBusy{false};
    std::atomic<bool> FirstReadDone{false};
    std::atomic<bool> StatusRunning{false};
    std::atomic<bool> CharsRunning{false};
    std::atomic<bool> ConfigImported{false};
    std::atomic<bool> WritePresentOnly{false};
    // A password dialog talks to the printer (on a worker, while the window
    // holds LinkLock for it): no print-job pause is granted meanwhile.
    std::atomic<bool> PasswordExchange{false};
    std::atomic<size_t> CurrentCategory{0};

    // Manual-reset events.
    Event ReadDoneEvent;
    Event RefreshEvent;
    Event JobEndEvent;
    Event StatusExitEvent;
    Event CharsExitEvent;
    // Set together with Closing, so that fixed waits end at once.
    Event ClosingEvent;

    // --- short accessors (each takes settingsMutex) -------------------------
    bool ValuesValid() const;
    void SetValuesValid(bool valid);
    bool ServerMode() const;
    bool FactoryEds() const;
    void AddFailedBlocks(BlockMask bits);
    BlockMask FailedBlocks() const;
    // Rebuilds the item tables for a mode and the queue's port kind.
    void BuildItemTables(bool serverMode, PortKind portKind);
    // A mode change: every block is cleared and none is known any more, so
    // the next read is a full one of the new mode.
    void ClearBlocksForMode();

    StatusTexts Texts() const;
    void SetTexts(const StatusTexts& texts);

    // Sets Closing and ClosingEvent.
    void BeginClosing();
    // Sleeps ms, ending early when the window closes; false when it did.
    bool Pause(int ms);
    // Waits for the end of a print-job pause (JobEndEvent) without limit,
    // but no longer than the window stays open.
    void WaitForJobEnd();

    // The window's workers; joined before the rest of the state goes.
    WorkerRunner Workers;

  private:
    mutable std::mutex textsMutex_;
    StatusTexts texts_;
};

}  // namespace prn
