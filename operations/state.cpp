/*
 * Implements the shared state's accessors, each of which copies or changes one value under its
 * mutex, and the closing machinery. BeginClosing sets Closing and ClosingEvent together, so Pause
 * ends early and WaitForJobEnd stops once the window closes.
 */
#include "operations/state.h"

namespace prn {

PrnSetupState::PrnSetupState(std::string printerName, LinkServices services, OperationTiming waits)
    : PrinterName(std::move(printerName)), Services(std::move(services)), Waits(waits) {}

// Closing is signalled before the workers are stopped and joined, so a worker sleeping in Pause or
// WaitForJobEnd wakes instead of holding up the join.
PrnSetupState::~PrnSetupState() {
    BeginClosing();
    Workers.Stop();
    Workers.JoinAll();
}

bool PrnSetupState::ValuesValid() const {
    std::lock_guard lock(settingsMutex);
    return Settings.ValuesValid;
}

void PrnSetupState::SetValuesValid(bool valid) {
    std::lock_guard lock(settingsMutex);
    Settings.ValuesValid = valid;
}

bool PrnSetupState::ServerMode() const {
    std::lock_guard lock(settingsMutex);
    return Settings.ServerMode;
}

bool PrnSetupState::FactoryEds() const {
    std::lock_guard lock(settingsMutex);
    return Settings.FactoryEds;
}

void PrnSetupState::AddFailedBlocks(BlockMask bits) {
    std::lock_guard lock(settingsMutex);
    Settings.FailedBlocks |= bits;
}

BlockMask PrnSetupState::FailedBlocks() const {
    std::lock_guard lock(settingsMutex);
    return Settings.FailedBlocks;
}

void PrnSetupState::BuildItemTables(bool serverMode, PortKind portKind) {
    ItemTables tables = prn::BuildItemTables(serverMode, portKind);
    std::lock_guard lock(settingsMutex);
    Items = tables;
}

void PrnSetupState::ClearBlocksForMode() {
    {
        std::lock_guard lock(settingsMutex);
        ClearBlocks(Settings);
    }
    FirstReadDone.store(false);
}

StatusTexts PrnSetupState::Texts() const {
    std::lock_guard lock(textsMutex_);
    return texts_;
}

void PrnSetupState::SetTexts(const StatusTexts& texts) {
    std::lock_guard lock(textsMutex_);
    texts_ = texts;
}

void PrnSetupState::BeginClosing() {
    Closing.store(true);
    ClosingEvent.Set();
}

bool PrnSetupState::Pause(int ms) {
    // With zero or negative ms nothing waits, and the result only reports whether closing has
    // begun. Otherwise true means the whole time passed without ClosingEvent being set.
    if (ms <= 0) return !Closing.load();
    return !ClosingEvent.Wait(ms);
}

void PrnSetupState::WaitForJobEnd() {
    constexpr int kSliceMs = 50;
    // JobEndEvent is waited on in 50 ms slices so that Closing is checked between them, since
    // closing does not set that event.
    while (!JobEndEvent.Wait(kSliceMs) && !Closing.load()) {
    }
}

}  // namespace prn
