/*
 * Starts each worker body on a thread of state.Workers, but only while the window is not closing,
 * and routes the Read, Restore and category commands to those starters. Shutdown comes in two
 * steps: BeginShutdown sets Closing first and then sets the job-end and refresh events, so a
 * worker waiting on either can return. Then ShutdownFinished, polled, or FinishShutdown, blocking,
 * joins the threads.
 */
#include "operations/lifecycle.h"

#include "operations/controls.h"
#include "operations/customer_chars.h"
#include "operations/restore.h"
#include "operations/settings_files.h"
#include "operations/settings_workers.h"
#include "operations/status_monitor.h"

namespace prn {
namespace {

template <typename Body>
bool StartWorker(PrnSetupState& state, SetupWindow& window, Body body) {
    // The Closing check comes before Workers.Start. The lambda keeps references to state and
    // window, so both must stay alive until the worker is joined.
    if (state.Closing.load()) return false;
    return state.Workers.Start([&state, &window, body] { body(state, window); });
}

}  // namespace

bool StartReadThread(PrnSetupState& state, SetupWindow& window) {
    return StartWorker(state, window, ReadThread);
}
bool StartWriteThread(PrnSetupState& state, SetupWindow& window) {
    return StartWorker(state, window, WriteThread);
}
bool StartRestoreThread(PrnSetupState& state, SetupWindow& window) {
    return StartWorker(state, window, RestoreThread);
}
bool StartClearCleanInfoThread(PrnSetupState& state, SetupWindow& window) {
    return StartWorker(state, window, ClearCleanInfoThread);
}
bool StartStatusThread(PrnSetupState& state, SetupWindow& window) {
    return StartWorker(state, window, StatusThread);
}
bool StartCharsReadThread(PrnSetupState& state, SetupWindow& window) {
    return StartWorker(state, window, CharsReadThread);
}

void OnRead(PrnSetupState& state, SetupWindow& window) {
    ForgetImport(state, window);
    StartReadThread(state, window);
}

void OnRestore(PrnSetupState& state, SetupWindow& window) {
    ForgetImport(state, window);
    StartRestoreThread(state, window);
}

void OnCategorySelected(PrnSetupState& state, SetupWindow& window, size_t category) {
    state.CurrentCategory.store(category);
    // A read starts only when no print-job pause holds the printer and no imported file is
    // pending. Otherwise the list below shows the held values.
    if (!state.MonitorPaused.load() && !state.ConfigImported.load()) StartReadThread(state, window);
    state.ReadDoneEvent.Reset();
    FillCategoryList(state, window, category);
}

void BeginShutdown(PrnSetupState& state) {
    state.UiReady.store(false);
    state.BeginClosing();
    // exchange clears MonitorPaused and reports whether it was set, so JobEndEvent is set only
    // when a pause was active. A worker waiting for the job's end is then released instead of
    // staying blocked.
    if (state.MonitorPaused.exchange(false)) state.JobEndEvent.Set();
    state.RefreshEvent.Set();
    state.Workers.Stop();
}

bool ShutdownFinished(PrnSetupState& state) {
    // Reaps only the threads that have already ended, so the window's timer never blocks here.
    state.Workers.JoinFinished();
    return state.Workers.Running() == 0;
}

void FinishShutdown(PrnSetupState& state) {
    state.Workers.JoinAll();
}

}  // namespace prn
