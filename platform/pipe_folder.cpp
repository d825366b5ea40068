/*
 * Makes sure the status-pipe folder exists and can be served in. It creates the folder 0700, then
 * opens it without following links and checks the owner and mode through that descriptor,
 * returning false with a message naming the folder on each refusal.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/pipe.h"

namespace prn {

bool PreparePipeFolder(const std::string& dir, std::string& error) {
    if (dir.empty()) {
        error = "no pipe folder";
        return false;
    }
    // EEXIST is accepted because an existing folder goes through the same checks as a new one.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = dir + ": cannot create the pipe folder: " + std::strerror(errno);
        return false;
    }
    // Checked through a descriptor opened without following links, so what is
    // checked is what is there.
    UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.Get(), &st) != 0) {
        struct stat link {};
        // With O_NOFOLLOW the open fails on a link, so lstat tells that case apart for the
        // message.
        if (::lstat(dir.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            error = dir + ": the pipe folder is a symbolic link";
        else
            error = dir + ": the pipe folder is not a usable folder: " + std::strerror(errno);
        return false;
    }
    if (st.st_uid != ::geteuid()) {
        error = dir + ": the pipe folder belongs to another user";
        return false;
    }
    // 077 covers every group and other permission bit; for example, mode 0750 is refused.
    if ((st.st_mode & 077) != 0) {
        error = dir + ": the pipe folder is open to other users";
        return false;
    }
    return true;
}

}  // namespace prn
