// printer-sim from the command line: help, bad options, and a run that
// serves, writes its spooler description, logs, and ends on a signal.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "platform/version.h"
#include "sim_test_util.h"

namespace prn::sim {
namespace {

using namespace std::chrono_literals;
using test::H;

// PRN_BINARY_DIR is a macro from the build, so the test runs the printer-sim in the build tree.
const std::string kProgram = PRN_BINARY_DIR "/sim/printer-sim";

// A child process whose stdout and stderr come back through a pipe.
class Child {
  public:
    // Forks and execs the program with args, joining its stdout and stderr to one pipe. The parent
    // keeps the read end in out_. If pipe fails, pid_ stays -1 and out_ stays empty.
    explicit Child(std::vector<std::string> args) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        // In the child, both output streams go to the pipe's write end and both original pipe fds
        // are closed. If execv fails, the child leaves with code 127 through _exit, which skips
        // the destructors of the copied parent state.
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            ::dup2(fds[1], 2);
            ::close(fds[0]);
            ::close(fds[1]);
            std::vector<char*> argv;
            // args is a by-value copy, so putting the path first as argv[0] changes only this
            // copy. a.data() gives the writable char* that execv takes.
            args.insert(args.begin(), kProgram);
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(kProgram.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        // The parent has closed its copy of the write end, so read returns 0 once the child's
        // copies close.
        out_.Reset(fds[0]);
    }
    // A child still running is killed and reaped, so a failed assertion leaves no printer-sim
    // holding its address or sockets.
    ~Child() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    // Output until `marker` shows up or the child ends.
    std::string ReadUntil(const std::string& marker) {
        // text_ gathers output across calls, so a later call also searches what an earlier one
        // read. With a marker the output never holds, such as "\x01" in the tests, this reads
        // until the child closes its output.
        while (text_.find(marker) == std::string::npos) {
            pollfd p{out_.Get(), POLLIN, 0};
            // Waits at most 10 seconds for each chunk. A timeout, a poll error, or end of output
            // (n <= 0) ends the loop with what has arrived.
            if (::poll(&p, 1, 10000) <= 0) break;
            char buf[4096];
            const ssize_t n = ::read(out_.Get(), buf, sizeof buf);
            if (n <= 0) break;
            text_.append(buf, static_cast<std::size_t>(n));
        }
        return text_;
    }
    int Wait() {
        int status = 0;
        // Once reaped, pid_ becomes -1, so the destructor neither kills nor waits again. A child
        // ended by a signal gives -1.
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Only sends the signal; Wait collects the exit status afterwards.
    void Signal(int sig) { ::kill(pid_, sig); }

  private:
    pid_t pid_ = -1;
    UniqueFd out_;
    std::string text_;
};

// A file that cannot be opened gives an empty string, so the find checks fail instead of throwing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(PrinterSimCli, HelpListsTheOptions) {
    Child c({"--help"});
    const std::string out = c.ReadUntil("\x01");
    EXPECT_EQ(c.Wait(), 0);
    for (const char* opt : {"--address", "--usb-port", "--queue", "--spooler-file", "--state",
                            "--restart-seconds", "--password", "--fault", "--log"})
        EXPECT_NE(out.find(opt), std::string::npos) << opt;
}

TEST(PrinterSimCli, VersionPrintsTheToolsVersion) {
    Child c({"--version"});
    EXPECT_EQ(c.ReadUntil("\x01"), std::string("printer-sim ") + prn::kToolsVersion + "\n");
    EXPECT_EQ(c.Wait(), 0);
}

// Every case must exit with 2 and print a message starting "printer-sim: ". The cases include no
// arguments at all, an option without its value, a password with a letter, an unknown fault, an
// unknown option, and a stray word.
TEST(PrinterSimCli, BadArgumentsExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--address"},
        {"--usb-port", "0", "--usb-dir", "/tmp"},
        {"--address", "127.0.0.2", "--password", "12a"},
        {"--address", "127.0.0.2", "--fault", "explode"},
        {"--address", "127.0.0.2", "--queue", "Q"},
        {"--address", "127.0.0.2", "--bogus", "x"},
        {"--address", "127.0.0.2", "--status", "4D,1"},
        {"--address", "127.0.0.2", "stray"},
        {"--address=127.0.0.2", "--port", "0"},
    };
    for (const auto& args : cases) {
        Child c(args);
        const std::string out = c.ReadUntil("\x01");
        EXPECT_EQ(c.Wait(), 2) << out;
        EXPECT_NE(out.find("printer-sim: "), std::string::npos);
    }
}

TEST(PrinterSimCli, ServesUntilSignalled) {
    test::TempDir dir;
    Child c({"--address",
             "127.3.0.9",
             "--usb-port",
             "7",
             "--usb-dir",
             dir / "usb",
             "--no-module",
             "--queue",
             "Card Printer USB",
             "--lan-queue",
             "Card Printer LAN",
             "--spooler-file",
             dir / "spooler.conf",
             "--password",
             "4711",
             "--state",
             dir / "state",
             "--log",
             dir / "log",
             "--status",
             "4D000301,45008006,57000002"});
    // "ready" is awaited before connecting, so the TCP port and the USB socket exist by then.
    const std::string out = c.ReadUntil("ready");
    ASSERT_NE(out.find("printer-sim: ready"), std::string::npos) << out;
    // No port option is given, so TCP listens on 9100.
    EXPECT_NE(out.find("TCP 127.3.0.9:9100"), std::string::npos) << out;

    UniqueFd tcp = test::ConnectTcp("127.3.0.9", 9100);
    ASSERT_TRUE(tcp.Valid());
    test::SendBytes(tcp.Get(), H("1D 52 82"));
    // The answer starts with the echoed command 1D 52 82. It holds 34 37 31 31, the ASCII digits
    // of --password 4711.
    EXPECT_EQ(test::ReadUntil(tcp.Get(), 11, 5s), H("1D 52 82 06 00 34 37 31 31 00 00"));
    UniqueFd status = test::ConnectTcp("127.3.0.9", 9100);
    test::SendBytes(status.Get(), H("1C 41 50 00 00 00 00 00"));
    const test::Bytes block = test::ReadUntil(status.Get(), 40, 5s);
    ASSERT_EQ(block.size(), 40u);
    // In the 40-byte status answer, the first --status word sits at offset 20 and the other two at
    // 28 and 32, with four zero bytes between.
    EXPECT_EQ(test::Bytes(block.begin() + 20, block.begin() + 36),
              H("4D 00 03 01 00 00 00 00 45 00 80 06 57 00 00 02"));
    // --usb-port 7 is served as the Unix socket usb7.data under --usb-dir.
    UniqueFd usb = test::ConnectUnix(dir / "usb/usb7.data");
    ASSERT_TRUE(usb.Valid());
    // The sum is 1D+57+0D+39+39 = 0xF3, sent as F3 00.
    test::SendBytes(usb.Get(), H("1D 57 0D 39 39 00 00 00 00 F3 00"));  // new password "99"

    const std::string spooler = ReadFile(dir / "spooler.conf");
    // The USB port number is written as USB007. The LAN queue's port is KVX_ followed by the
    // address.
    EXPECT_NE(spooler.find("[queue \"Card Printer USB\"]\nport = USB007\n"), std::string::npos)
        << spooler;
    EXPECT_NE(spooler.find("[queue \"Card Printer LAN\"]\nport = KVX_127.3.0.9\n"),
              std::string::npos)
        << spooler;
    EXPECT_NE(spooler.find("address = 127.3.0.9\n"), std::string::npos) << spooler;

    // The log shows the packets but not the new password.
    for (int i = 0; i < 100 && ReadFile(dir / "log").find("usb #3") == std::string::npos; ++i)
        std::this_thread::sleep_for(20ms);
    const std::string log = ReadFile(dir / "log");
    // Connections are numbered across both transports in order: tcp #1, the status connection #2,
    // then usb #3. That is why the wait above looks for usb #3.
    EXPECT_NE(log.find("tcp #1 3 bytes: 1D 52 82"), std::string::npos) << log;
    // The eight bytes after the item type are masked with ** and only the size, 11 bytes, stays
    // readable.
    EXPECT_NE(log.find("usb #3 11 bytes: 1D 57 0D ** ** ** ** ** ** ** **"), std::string::npos)
        << log;

    c.Signal(SIGTERM);
    // SIGTERM ends the run with 0. It removes the USB socket and leaves the new password 39 39
    // ("99") stored for item 82 in the state file.
    EXPECT_EQ(c.Wait(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "usb/usb7.data"));
    EXPECT_NE(ReadFile(dir / "state").find("item 82 39 39 00 00 00 00"), std::string::npos);
}

// The USB serial number: registered beside the sockets while the printer
// runs, refused when it would not fit a USB string or a device URI.
TEST(PrinterSimCli, UsbSerialIsRegisteredWhileThePrinterRuns) {
    // A serial with a space, one with "&serial=", a 127-character one, and any serial without a
    // USB printer must each exit with 2 and name --usb-serial.
    const std::vector<std::vector<std::string>> bad = {
        {"--usb-port", "3", "--usb-serial", "A B"},
        {"--usb-port", "3", "--usb-serial", "A&serial=B"},
        {"--usb-port", "3", "--usb-serial", std::string(127, 'x')},
        {"--address", "127.0.0.2", "--usb-serial", "A1"},  // no USB printer
    };
    for (const auto& args : bad) {
        Child c(args);
        const std::string out = c.ReadUntil("\x01");
        EXPECT_EQ(c.Wait(), 2) << out;
        EXPECT_NE(out.find("--usb-serial"), std::string::npos) << out;
    }

    test::TempDir dir;
    Child c({"--usb-port", "3", "--usb-serial", "KVX-00_1.2", "--usb-dir", dir / "usb"});
    const std::string out = c.ReadUntil("ready");
    ASSERT_NE(out.find("printer-sim: ready"), std::string::npos) << out;
    // The serial file must hold the serial exactly, with no newline. It must be gone after
    // SIGTERM.
    EXPECT_EQ(ReadFile(dir / "usb/usb3.serial"), "KVX-00_1.2");
    c.Signal(SIGTERM);
    EXPECT_EQ(c.Wait(), 0);
    EXPECT_FALSE(std::filesystem::exists(dir / "usb/usb3.serial"));
}

}  // namespace
}  // namespace prn::sim
