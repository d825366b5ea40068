// The password prompt of the real program on a pseudo-terminal: asked
// without echo, so the typed passwords never appear on the terminal.

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/prnctl/prnctl_world.h"

namespace prn::test {
namespace {

// Reads from fd until `until` has been seen (or, when empty, to the end),
// for at most the time given. Everything read is appended to seen.
bool ReadUntil(int fd, const std::string& until, std::string& seen, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (!until.empty() && seen.find(until) != std::string::npos) return true;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[512];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return until.empty();  // the terminal closed
        seen.append(buf, static_cast<size_t>(n));
    }
    return false;
}

TEST_F(PrnctlWorld, PasswordsTypedOnTheTerminalAreNeverEchoed) {
    auto& printer = AddPrinter("Card Printer", std::nullopt, 1);
    const std::string program = PRN_BINARY_DIR "/prnctl/prnctl";
    int master = -1;
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execl(program.c_str(), "prnctl", "password", "Card Printer", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    std::string seen;
    ASSERT_TRUE(ReadUntil(master, "Old password: ", seen, 20000)) << seen;
    ASSERT_EQ(::write(master, "000000\n", 7), 7);
    ASSERT_TRUE(ReadUntil(master, "New password: ", seen, 20000)) << seen;
    ASSERT_EQ(::write(master, "654321\n", 7), 7);
    ASSERT_TRUE(ReadUntil(master, "Confirm new password: ", seen, 20000)) << seen;
    ASSERT_EQ(::write(master, "654321\n", 7), 7);
    ReadUntil(master, "", seen, 60000);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(master);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << seen;
    EXPECT_EQ(seen.find("000000"), std::string::npos) << seen;
    EXPECT_EQ(seen.find("654321"), std::string::npos) << seen;
    EXPECT_NE(seen.find("Card Printer: ok"), std::string::npos) << seen;
    for (int i = 0; i < 100 && printer.ServicePassword() != "654321"; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(printer.ServicePassword(), "654321");
}

}  // namespace
}  // namespace prn::test
