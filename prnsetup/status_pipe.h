#pragma once
// The window's end of the status pipe: PipeServerThread serves the pipe of
// the window's queue for the driver's status component, one message per
// connection, and pauses and resumes the window's printer traffic through
// the window's two monitor messages.

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "operations/setup_window.h"
#include "operations/state.h"
#include "platform/event.h"
#include "platform/pipe.h"

namespace prn {

class StatusPipe {
  public:
    // pipeDir empty: the pipe folder of the settings.
    StatusPipe(PrnSetupState& state, SetupWindow& window, std::string pipeDir = {});
    ~StatusPipe();  // ends and joins both threads
    StatusPipe(const StatusPipe&) = delete;
    StatusPipe& operator=(const StatusPipe&) = delete;

    // Starts PipeServerThread, which creates the pipe and sets PipeReadyEvent
    // (no queue name, or a pipe that cannot be made: the thread ends at once
    // and Serving() stays false).
    void Start();
    // Waits for the thread to have created the pipe or given up; true when
    // it serves.
    bool WaitReady(int timeoutMs);
    bool Serving() const { return serving_.load(); }
    const std::string& PipeName() const { return server_.Path(); }

    // Shut-down, first half: sends "Exit/" to the pipe as a client, on a
    // thread of its own so that the window keeps serving the pipe thread's
    // calls meanwhile. Whether or not the request gets through, the server
    // is stopped afterwards, so the pipe thread always ends.
    void RequestExit();
    // True once the pipe thread has ended (or never started).
    bool Ended() const { return ended_.load(); }
    // Second half: joins both threads (call once Ended()).
    void Join();

    Event PipeReadyEvent;
    Event PipeExitEvent;

  private:
    void PipeServerThread();
    void Serve(PipeConnection& connection, uint8_t* buffer);
    void UpdateStatus(std::u16string_view text, SetupWindow& window);
    void StartPrintJob(PipeConnection& connection, const uint8_t* buffer);

    PrnSetupState& state_;
    SetupWindow& window_;
    std::string dir_;
    PipeServer server_;
    std::thread thread_;
    std::thread exitThread_;
    std::atomic<bool> serving_{false};
    std::atomic<bool> ended_{true};
    std::atomic<bool> exitRequested_{false};
};

// Sends the exit request to queue's pipe in dir (empty: the settings'):
// waits up to 20 s for a busy pipe, then writes "Exit/" as 10 bytes. False
// when the pipe could not be reached.
bool SendPipeExit(const std::string& dir, const std::string& queue);

}  // namespace prn
