#pragma once
// The driver's side of PrnSetup's status pipe: the pipes of one queue that
// are being served, for every user, paused for a print job, fed the
// printer's status and resumed at its end.

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace prn::backend {

// A pipe folder and the user who must own it (and serve its pipe).
struct PipeFolder {
    std::string path;
    uid_t owner = 0;
};

// Where PrnSetups of any user serve their pipes: each /run/user/UID/prnsetup
// and /tmp/prnsetup-UID (under runRoot and tmpRoot), plus extraDir (when not
// empty; its owner must be the user serving in it). Only folders that exist.
std::vector<PipeFolder> FindPipeFolders(const std::string& runRoot, const std::string& tmpRoot,
                                        const std::string& extraDir);

// The folder is safe to send into: a folder (not a symbolic link), owned by
// owner, not open to group or others. false with why set otherwise.
bool CheckPipeFolder(const PipeFolder& folder, std::string& why);

// Sends one message on a connection of its own to queue's pipe in folder,
// after CheckPipeFolder, and only to a server run by the folder's owner.
// With waitAckMs >= 0 it then waits that long for the acknowledgement.
// false with why set when no PrnSetup serves there ("why" empty) or the
// folder, the server or the wait fails.
bool SendToPipe(const PipeFolder& folder, const std::string& queue, std::u16string_view message,
                int waitAckMs, std::string& why);

// The pipes of one print job.
class JobPipes {
  public:
    // log receives one line per skipped pipe (a warning) and per pause.
    JobPipes(std::string queue, std::vector<PipeFolder> folders,
             std::function<void(const std::string&)> log);
    ~JobPipes();  // End()

    // "StartPrintJob" to every folder's pipe, waiting for each
    // acknowledgement up to ackWaitMs; the pipes that acknowledged are paused.
    void Start(int ackWaitMs);
    // "UpdateStatus/..." to every paused pipe.
    void Update(std::u16string_view message);
    // "EndPrintJob" to every paused pipe (once).
    void End();

    size_t Paused() const { return paused_.size(); }

  private:
    std::string queue_;
    std::vector<PipeFolder> folders_;
    std::vector<PipeFolder> paused_;
    std::function<void(const std::string&)> log_;
    bool ended_ = false;
};

}  // namespace prn::backend
