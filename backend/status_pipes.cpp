/*
 * Finds the folders where PrnSetup instances serve socket pipes and sends them print-job messages.
 * FindPipeFolders lists candidate folders with the uid their name or owner implies. SendToPipe
 * reopens each folder without following links, checks its owner and mode, connects through the
 * opened descriptor and checks the peer's uid before sending. JobPipes builds on this: Start sends
 * the start message to every folder and keeps those that acknowledged. Update forwards status only
 * to those folders, and End, also run by the destructor, sends the end message once.
 */
#include "backend/status_pipes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/pipe.h"
#include "platform/unique_fd.h"
#include "platform/unix_socket.h"
#include "prnsetup/pipe_messages.h"

namespace prn::backend {
namespace {

// A whole decimal uid, nothing else.
bool ParseUid(const std::string& text, uid_t& out) {
    // A uid never needs more than 10 digits: "1000" passes, while "10a" and "" fail.
    if (text.empty() || text.size() > 10) return false;
    for (const char c : text)
        if (c < '0' || c > '9') return false;
    const unsigned long v = std::strtoul(text.c_str(), nullptr, 10);
    out = static_cast<uid_t>(v);
    // The round trip rejects values too large for uid_t, such as 9999999999 with a 32-bit uid_t.
    return static_cast<unsigned long>(out) == v;
}

// The folder opened without following a link, checked on what was opened.
UniqueFd OpenCheckedFolder(const PipeFolder& folder, std::string& why) {
    UniqueFd fd(::open(folder.path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    // Either the open or the fstat failing rejects the folder; lstat only tells a symbolic link
    // apart for the message.
    if (!fd || ::fstat(fd.Get(), &st) != 0) {
        struct stat link {};
        if (::lstat(folder.path.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            why = folder.path + ": the pipe folder is a symbolic link";
        else
            why = folder.path + ": not a usable pipe folder: " + std::strerror(errno);
        return {};
    }
    // The owner must be the uid the folder was listed under, such as the 1000 in /run/user/1000.
    if (st.st_uid != folder.owner) {
        why = folder.path + ": the pipe folder belongs to another user";
        return {};
    }
    // Any group or other permission bit rejects the folder: mode 0700 passes, 0750 fails.
    if ((st.st_mode & 077) != 0) {
        why = folder.path + ": the pipe folder is open to other users";
        return {};
    }
    return fd;
}

}  // namespace

std::vector<PipeFolder> FindPipeFolders(const std::string& runRoot, const std::string& tmpRoot,
                                        const std::string& extraDir) {
    std::vector<PipeFolder> out;
    // A path already listed keeps its first entry and uid, so the run-root scan wins over later
    // duplicates.
    auto add = [&](const std::string& path, uid_t owner) {
        for (const PipeFolder& f : out)
            if (f.path == path) return;
        out.push_back({path, owner});
    };
    auto scan = [&](const std::string& root, const std::string& prefix, const char* tail) {
        DIR* dir = ::opendir(root.c_str());
        if (dir == nullptr) return;
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            uid_t uid = 0;
            // For example, /run/user/1000 gives /run/user/1000/prnsetup and /tmp/prnsetup-1000
            // gives itself, both owned by uid 1000.
            if (!ParseUid(name.substr(prefix.size()), uid)) continue;
            const std::string path = root + "/" + name + tail;
            struct stat st {};
            // lstat only checks that the path exists; ownership and links are checked at send
            // time.
            if (::lstat(path.c_str(), &st) == 0) add(path, uid);
        }
        ::closedir(dir);
    };
    scan(runRoot, "", "/prnsetup");
    scan(tmpRoot, "prnsetup-", "");
    if (!extraDir.empty()) {
        // The folder the scheduler names: its owner is the user serving in it.
        struct stat st {};
        if (::lstat(extraDir.c_str(), &st) == 0) add(extraDir, st.st_uid);
    }
    return out;
}

bool CheckPipeFolder(const PipeFolder& folder, std::string& why) {
    return OpenCheckedFolder(folder, why).Valid();
}

bool SendToPipe(const PipeFolder& folder, const std::string& queue, std::u16string_view message,
                int waitAckMs, std::string& why) {
    why.clear();
    const UniqueFd dir = OpenCheckedFolder(folder, why);
    if (!dir) return false;
    const std::string path = PipeSocketPath(folder.path, queue);
    if (path.empty()) {
        why = folder.path + ": no pipe path for this queue";
        return false;
    }
    // Connect through the checked folder itself, so a folder swapped after
    // the check is not the one reached.
    const std::string base = path.substr(folder.path.size() + 1);
    // Relies on PipeSocketPath returning a path under folder.path, so that stripping the folder
    // and its slash leaves the socket's name.
    const std::string viaFd = "/proc/self/fd/" + std::to_string(dir.Get()) + "/" + base;
    PipeClient client;
    const int busyWait = waitAckMs > 0 ? waitAckMs : kPipeSendWaitMs;
    // Falls back to the plain path when the descriptor form is too long for a socket address or
    // /proc cannot be used.
    const bool connected = viaFd.size() <= kSocketPathMax && ::access("/proc/self/fd", X_OK) == 0
                               ? client.ConnectPath(viaFd, busyWait)
                               : client.ConnectPath(path, busyWait);
    // A failed connect leaves why empty, so Start and Update log nothing for it; End still logs
    // that PrnSetup was not resumed.
    if (!connected) return false;  // no PrnSetup serves this queue here
    if (client.PeerUid() != static_cast<long>(folder.owner)) {
        why = path + ": served by another user than the folder's owner";
        return false;
    }
    if (!client.Send(message)) {
        why = path + ": the message could not be sent";
        return false;
    }
    // A negative wait sends without waiting for a reply; Update and End pass -1.
    if (waitAckMs < 0) return true;
    uint8_t ack[kPipeMessageMax];
    const int n = client.Receive(ack, sizeof ack, waitAckMs);
    // 0 means the peer closed without replying; a negative value means the wait ran out or failed.
    if (n <= 0) {
        why = path + (n == 0 ? ": closed without acknowledging" : ": no acknowledgement in time");
        return false;
    }
    return true;
}

JobPipes::JobPipes(std::string queue, std::vector<PipeFolder> folders,
                   std::function<void(const std::string&)> log)
    : queue_(std::move(queue)), folders_(std::move(folders)), log_(std::move(log)) {}

JobPipes::~JobPipes() {
    End();
}

void JobPipes::Start(int ackWaitMs) {
    for (const PipeFolder& f : folders_) {
        std::string why;
        // Only folders that accepted the start message are paused_, so Update and End reach only
        // them.
        if (SendToPipe(f, queue_, pipemsg::kStartPrintJob, ackWaitMs, why)) {
            paused_.push_back(f);
            if (log_) log_("PrnSetup paused (" + f.path + ")");
        } else if (!why.empty() && log_) {
            log_("WARNING: skipping a PrnSetup status pipe: " + why);
        }
    }
}

void JobPipes::Update(std::u16string_view message) {
    for (const PipeFolder& f : paused_) {
        std::string why;
        if (!SendToPipe(f, queue_, message, -1, why) && !why.empty() && log_)
            log_("WARNING: status not sent: " + why);
    }
}

void JobPipes::End() {
    // ended_ keeps an explicit End and the destructor from sending the end message twice.
    if (ended_) return;
    ended_ = true;
    for (const PipeFolder& f : paused_) {
        std::string why;
        if (!SendToPipe(f, queue_, pipemsg::kEndPrintJob, -1, why) && log_)
            log_("WARNING: PrnSetup not resumed (" + f.path + ")" +
                 (why.empty() ? "" : ": " + why));
    }
}

}  // namespace prn::backend
