#include "prnsetup/status_pipe.h"

#include <algorithm>
#include <array>
#include <memory>

#include "operations/guarded_window.h"
#include "prnsetup/pipe_messages.h"
#include "prnsetup/status_update.h"

namespace prn {
namespace {

// A client that connects and then sends nothing must not hold the pipe for
// ever; the driver's sends take the pipe's default time-out at most.
constexpr int kReadWaitMs = kPipeSendWaitMs;

}  // namespace

StatusPipe::StatusPipe(PrnSetupState& state, SetupWindow& window, std::string pipeDir)
    : state_(state), window_(window), dir_(std::move(pipeDir)) {}

StatusPipe::~StatusPipe() {
    server_.Stop();
    Join();
}

void StatusPipe::Start() {
    if (thread_.joinable()) return;
    ended_.store(false);
    thread_ = std::thread([this] { PipeServerThread(); });
}

bool StatusPipe::WaitReady(int timeoutMs) {
    // The thread sets the event once it serves; one that gave up has ended.
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        if (PipeReadyEvent.Wait(10)) return true;
        if (Ended()) return Serving();
    }
    return Serving();
}

void StatusPipe::PipeServerThread() {
    // Zero-filled once and not cleared between messages: the acknowledgement
    // is the whole buffer.
    auto buffer = std::make_unique<std::array<uint8_t, kPipeMessageMax>>();
    buffer->fill(0);
    const bool created =
        !state_.PrinterName.empty() && (dir_.empty() ? server_.Create(state_.PrinterName)
                                                     : server_.Create(dir_, state_.PrinterName));
    if (!created) {
        ended_.store(true);
        return;
    }
    serving_.store(true);
    PipeReadyEvent.Set();
    GuardedWindow window(state_, window_);
    for (;;) {
        std::unique_ptr<PipeConnection> connection;
        const PipeAccept accepted = server_.Accept(connection);
        if (accepted == PipeAccept::Stopped) break;
        if (accepted != PipeAccept::Connected) {
            // A failed wait is tried again, but never in a tight loop.
            if (state_.Closing.load() && exitRequested_.load()) break;
            state_.Pause(50);
            continue;
        }
        if (!state_.Closing.load() && state_.UiReady.load()) window.SendPauseMonitor();
        const int n = connection->Read(buffer->data(), buffer->size(), kReadWaitMs);
        if (n <= 0) {
            connection.reset();
            if (!state_.Closing.load()) window.SendResumeMonitor();
            continue;
        }
        const pipemsg::Message message =
            pipemsg::ReadMessage(buffer->data(), static_cast<size_t>(n));
        if (message.kind == pipemsg::Kind::UpdateStatus) {
            UpdateStatus(message.text, window);
        } else if (message.kind == pipemsg::Kind::EndPrintJob) {
            state_.SetValuesValid(false);
            if (!state_.Closing.load()) window.SendResumeMonitor();
        } else if (message.kind == pipemsg::Kind::StartPrintJob) {
            StartPrintJob(*connection, buffer->data());
        } else if (message.kind == pipemsg::Kind::Exit) {
            connection.reset();
            // An exit the window did not ask for ends the pause its
            // connection began, so the controls come back.
            if (!state_.Closing.load()) window.SendResumeMonitor();
            state_.JobEndEvent.Set();
            state_.MonitorPaused.store(false);
            PipeExitEvent.Set();
            break;
        }
    }
    serving_.store(false);
    ended_.store(true);
}

void StatusPipe::UpdateStatus(std::u16string_view text, SetupWindow& window) {
    StatusTexts texts = state_.Texts();
    ApplyStatusUpdate(text, texts);
    state_.SetTexts(texts);
    // Shown at once, not with the next message's pause refresh.
    if (!state_.Closing.load()) window.ArmDisplayTimer(DisplayTimer::Now);
}

void StatusPipe::StartPrintJob(PipeConnection& connection, const uint8_t* buffer) {
    // The acknowledgement goes out only once the window has paused (it took
    // LinkLock to do so, so no conversation with the printer runs); a window
    // that closes meanwhile ends the wait without one.
    while (!state_.MonitorPaused.load()) {
        if (!state_.Pause(pipemsg::kStartJobPollMs)) return;
    }
    connection.Write(buffer, kPipeMessageMax, kPipeSendWaitMs);
}

void StatusPipe::RequestExit() {
    if (exitThread_.joinable() || !thread_.joinable()) return;
    exitRequested_.store(true);
    exitThread_ = std::thread([this] {
        // Whatever becomes of the request, the pipe thread ends: a request
        // that did not get through must not leave the shut-down waiting.
        if (Serving() && SendPipeExit(dir_, state_.PrinterName))
            PipeExitEvent.Wait(kPipeSendWaitMs);
        server_.Stop();
    });
}

void StatusPipe::Join() {
    if (exitThread_.joinable()) exitThread_.join();
    if (thread_.joinable()) thread_.join();
}

bool SendPipeExit(const std::string& dir, const std::string& queue) {
    PipeClient client;
    const bool connected = dir.empty() ? client.Connect(queue, pipemsg::kExitBusyWaitMs)
                                       : client.Connect(dir, queue, pipemsg::kExitBusyWaitMs);
    return connected && client.Send(pipemsg::kExitRequest);
}

}  // namespace prn
