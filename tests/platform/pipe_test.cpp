#include "platform/pipe.h"

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <regex>
#include <thread>

#include "platform/unix_socket.h"
#include "platform/utf.h"
#include "tests/support/temp_dir.h"

namespace prn {
namespace {

constexpr uid_t kNobody = 65534;

TEST(PipeName, PlainNamesKeepTheirFormAndOthersAreEscaped) {
    EXPECT_EQ(PipeSocketPath("/run/p", "Office"), "/run/p/Officenamedpipe");
    EXPECT_EQ(PipeSocketPath("/run/p/", "Card Printer USB"), "/run/p/Card Printer USBnamedpipe");
    // The escaped form is pinned: the status component applies the same rule.
    EXPECT_EQ(PipeSocketPath("/run/p", "a/b"), "/run/p/#a_b-e620c3190468cf61namedpipe");

    const std::regex escaped(R"(/run/p/#[A-Za-z0-9._-]{1,16}-[0-9a-f]{16}namedpipe)");
    const std::string longName(150, 'Q');
    for (const std::string& name : {std::string("#Office"), std::string("x\0y", 3), longName,
                                    longName + "/" + std::string("\xC3\xA9")}) {
        SCOPED_TRACE(name);
        const std::string path = PipeSocketPath("/run/p", name);
        EXPECT_TRUE(std::regex_match(path, escaped)) << path;
        EXPECT_LE(path.size(), kSocketPathMax);
        EXPECT_EQ(PipeSocketPath("/run/p", name), path);
    }
    // Names alike in their first 16 bytes stay apart.
    EXPECT_NE(PipeSocketPath("/run/p", longName + "1"), PipeSocketPath("/run/p", longName + "2"));
    // The longest plain name that fits, and one byte more.
    const std::string dir = "/run/p";
    const size_t room = kSocketPathMax - dir.size() - 1 - 9;
    EXPECT_EQ(PipeSocketPath(dir, std::string(room, 'n')),
              dir + "/" + std::string(room, 'n') + "namedpipe");
    EXPECT_TRUE(std::regex_match(PipeSocketPath(dir, std::string(room + 1, 'n')), escaped));

    EXPECT_EQ(PipeSocketPath("/run/p", ""), "");
    EXPECT_EQ(PipeSocketPath("/" + std::string(110, 'd'), "Office"), "");
}

class Pipe : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_FALSE(base.Path().empty()); }

    // Sends message on a new connection from another thread.
    std::thread SendFrom(const std::string& queue, std::u16string message, int busyWaitMs = 1000) {
        return std::thread([this, queue, message = std::move(message), busyWaitMs] {
            PipeClient client;
            EXPECT_TRUE(client.Connect(dir, queue, busyWaitMs));
            EXPECT_TRUE(client.Send(message));
        });
    }

    // Accepts the next client and reads its message as text.
    std::u16string Next(PipeServer& server) {
        std::unique_ptr<PipeConnection> conn;
        if (server.Accept(conn, 5000) != PipeAccept::Connected) return u"<no client>";
        uint8_t buf[kPipeMessageMax];
        const int n = conn->Read(buf, sizeof buf, 5000);
        if (n < 0) return u"<read failed>";
        return LeBytesToUtf16(buf, static_cast<size_t>(n));
    }

    test::TempDir base;
    std::string dir = base.File("pipes");
};

TEST_F(Pipe, EachConnectionCarriesOneMessageUnchanged) {
    PipeServer server;
    ASSERT_TRUE(server.Create(dir, "Office")) << server.Error();
    EXPECT_EQ(server.Path(), dir + "/Officenamedpipe");

    const std::u16string update = u"UpdateStatus/65537/1157627904/7/3550/12000/";
    std::thread a = SendFrom("Office", update);
    EXPECT_EQ(Next(server), update);
    a.join();
    std::thread b = SendFrom("Office", std::u16string(u"Exit/\0tail", 10));
    EXPECT_EQ(Next(server), std::u16string(u"Exit/\0tail", 10));  // zero units pass as they are
    b.join();
}

// Two sends on one connection stay two messages; the server reads the first.
TEST_F(Pipe, TwoSendsOnOneConnectionAreReadAsTheFirst) {
    PipeServer server;
    ASSERT_TRUE(server.Create(dir, "Office")) << server.Error();
    PipeClient twice;
    ASSERT_TRUE(twice.Connect(dir, "Office", 1000));
    EXPECT_TRUE(twice.Send(u"EndPrintJob"));
    EXPECT_TRUE(twice.Send(u"StartPrintJob"));
    EXPECT_EQ(Next(server), u"EndPrintJob");
}

TEST_F(Pipe, AMessageLongerThanTheReadIsCutToIt) {
    PipeServer server;
    ASSERT_TRUE(server.Create(dir, "Office")) << server.Error();
    std::thread d = SendFrom("Office", std::u16string(1500, u'x'));
    EXPECT_EQ(Next(server), std::u16string(kPipeMessageMax / 2, u'x'));
    d.join();
}

TEST_F(Pipe, TheServerAnswersOnTheSameConnection) {
    PipeServer server;
    ASSERT_TRUE(server.Create(dir, "Office")) << server.Error();
    PipeClient client;
    ASSERT_TRUE(client.Connect(dir, "Office", 1000));
    ASSERT_TRUE(client.Send(u"StartPrintJob"));
    std::unique_ptr<PipeConnection> conn;
    ASSERT_EQ(server.Accept(conn, 5000), PipeAccept::Connected);
    EXPECT_FALSE(conn->Refused());
    uint8_t buf[kPipeMessageMax] = {};
    ASSERT_EQ(conn->Read(buf, sizeof buf, 5000), 26);
    EXPECT_EQ(conn->Write(buf, sizeof buf, 5000), static_cast<int>(kPipeMessageMax));
    uint8_t ack[4096];
    ASSERT_EQ(client.Receive(ack, sizeof ack, 5000), static_cast<int>(kPipeMessageMax));
    EXPECT_EQ(std::memcmp(ack, buf, kPipeMessageMax), 0);
    conn.reset();
    EXPECT_EQ(client.Receive(ack, sizeof ack, 5000), 0);  // server hung up
}

TEST_F(Pipe, FolderIsPrivateAndSocketIsTheUsersOnly) {
    PipeServer server;
    ASSERT_TRUE(server.Create(dir, "Office")) << server.Error();
    struct stat st {};
    ASSERT_EQ(::lstat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    ASSERT_EQ(::lstat(server.Path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(Pipe, AnUnsafeFolderIsRefused) {
    const std::string good = base.File("good");
    ASSERT_EQ(::mkdir(good.c_str(), 0700), 0);
    struct Case {
        const char* name;
        std::function<std::string()> make;  // returns the folder to serve in
        const char* says;
    } const cases[] = {
        {"symbolic link",
         [&] {
             const std::string link = base.File("link");
             return ::symlink(good.c_str(), link.c_str()) == 0 ? link : std::string();
         },
         "symbolic link"},
        {"open to others",
         [&] {
             const std::string open = base.File("open");
             ::mkdir(open.c_str(), 0700);
             return ::chmod(open.c_str(), 0755) == 0 ? open : std::string();
         },
         "open to other users"},
        {"group may enter",
         [&] {
             const std::string group = base.File("group");
             ::mkdir(group.c_str(), 0700);
             return ::chmod(group.c_str(), 0710) == 0 ? group : std::string();
         },
         "open to other users"},
        {"not a folder", [&] { return base.Write("file", ""); }, "not a usable folder"},
        {"another user's",
         [&]() -> std::string {
             if (::geteuid() != 0) return "skip";
             const std::string theirs = base.File("theirs");
             ::mkdir(theirs.c_str(), 0700);
             return ::chown(theirs.c_str(), kNobody, kNobody) == 0 ? theirs : std::string();
         },
         "another user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = c.make();
        if (folder == "skip") continue;  // needs root
        ASSERT_FALSE(folder.empty());
        PipeServer server;
        EXPECT_FALSE(server.Create(folder, "Office"));
        EXPECT_NE(server.Error().find(c.says), std::string::npos) << server.Error();
        EXPECT_NE(::access((folder + "/Officenamedpipe").c_str(), F_OK), 0);
        std::unique_ptr<PipeConnection> conn;
        EXPECT_EQ(server.Accept(conn, 0), PipeAccept::Failed);
    }
}

TEST_F(Pipe, AStaleSocketIsReplacedButALiveServerIsLeftAlone) {
    ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
    const std::string path = PipeSocketPath(dir, "Office");
    {
        // A server that died without removing its socket.
        UniqueFd stale(::socket(AF_UNIX, SOCK_SEQPACKET, 0));
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, path.c_str());
        ASSERT_EQ(::bind(stale.Get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    }
    PipeClient probe;
    EXPECT_FALSE(probe.Connect(dir, "Office", 0));

    PipeServer server;
    ASSERT_TRUE(server.Create(dir, "Office")) << server.Error();
    PipeServer second;
    EXPECT_FALSE(second.Create(dir, "Office"));
    EXPECT_NE(second.Error().find("another server"), std::string::npos) << second.Error();

    std::thread a = SendFrom("Office", u"EndPrintJob");
    EXPECT_EQ(Next(server), u"EndPrintJob");
    a.join();
}

TEST_F(Pipe, TheSocketGoesWithTheServer) {
    std::string path;
    {
        PipeServer server;
        ASSERT_TRUE(server.Create(dir, "Office")) << server.Error();
        path = server.Path();
        EXPECT_EQ(::access(path.c_str(), F_OK), 0);
    }
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
    PipeServer again;  // and the pipe can be served again at once
    EXPECT_TRUE(again.Create(dir, "Office")) << again.Error();
}

TEST_F(Pipe, QueueNamesThatCannotStandInAPathStillMeet) {
    PipeServer server;
    for (const std::string& queue :
         {std::string(180, 'L'), std::string("\\\\server/Card Printer")}) {
        SCOPED_TRACE(queue);
        PipeServer s;
        ASSERT_TRUE(s.Create(dir, queue)) << s.Error();
        EXPECT_EQ(s.Path(), PipeSocketPath(dir, queue));
        std::thread a = SendFrom(queue, u"UpdateStatus/1/2/3/4/5/");
        EXPECT_EQ(Next(s), u"UpdateStatus/1/2/3/4/5/");
        a.join();
    }
}

TEST_F(Pipe, ClientWaitsWhileTheServerIsBusy) {
    PipeServer server;
    ASSERT_TRUE(server.Create(dir, "Office")) << server.Error();
    PipeClient first;
    ASSERT_TRUE(first.Connect(dir, "Office", 0));
    std::unique_ptr<PipeConnection> serving;
    ASSERT_EQ(server.Accept(serving, 5000), PipeAccept::Connected);
    PipeClient queued;  // one client may wait for its turn
    ASSERT_TRUE(queued.Connect(dir, "Office", 0));
    ASSERT_TRUE(queued.Send(u"EndPrintJob"));

    PipeClient impatient;
    EXPECT_FALSE(impatient.Connect(dir, "Office", 100));  // still busy when the wait ends

    std::thread patient = SendFrom("Office", u"Exit/", 10000);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    serving.reset();
    EXPECT_EQ(Next(server), u"EndPrintJob");
    EXPECT_EQ(Next(server), u"Exit/");
    patient.join();

    PipeClient none;
    EXPECT_FALSE(none.Connect(dir, "Nobody", 1000));  // no server: no wait
}

TEST_F(Pipe, StopEndsTheWaitsOfTheServer) {
    PipeServer server;
    ASSERT_TRUE(server.Create(dir, "Office")) << server.Error();
    PipeClient silent;
    ASSERT_TRUE(silent.Connect(dir, "Office", 0));
    std::unique_ptr<PipeConnection> conn;
    ASSERT_EQ(server.Accept(conn, 5000), PipeAccept::Connected);
    int read = 0;
    PipeAccept accept = PipeAccept::Connected;
    std::thread waiter([&] {
        uint8_t buf[16];
        read = conn->Read(buf, sizeof buf, -1);
        std::unique_ptr<PipeConnection> next;
        accept = server.Accept(next, -1);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    server.Stop();
    waiter.join();
    EXPECT_EQ(read, -1);
    EXPECT_EQ(accept, PipeAccept::Stopped);
    std::unique_ptr<PipeConnection> after;
    EXPECT_EQ(server.Accept(after, 1000), PipeAccept::Stopped);
}

// Runs body in a child process that has become uid nobody; the child's exit
// status is body's result (0 for success).
int AsNobody(const std::function<int()>& body, bool keepRootFiles) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        // With the saved uid still root, the filesystem uid can go back to root:
        // the file permissions pass, but the socket peer is nobody.
        if (::setresuid(kNobody, kNobody, keepRootFiles ? 0 : kNobody) != 0) ::_exit(90);
        if (keepRootFiles) {
            ::setfsuid(0);
            if (static_cast<uid_t>(::setfsuid(static_cast<uid_t>(-1))) != 0) ::_exit(91);
        }
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

TEST_F(Pipe, AClientOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    PipeServer server;
    ASSERT_TRUE(server.Create(dir, "Office")) << server.Error();

    // The folder and socket permissions keep another user out...
    EXPECT_EQ(AsNobody([&] { return PipeClient().Connect(dir, "Office", 0) ? 1 : 0; }, false), 0);

    // ...and a peer that passes them anyway is refused by its credentials.
    int child = -1;
    std::thread other([&] {
        child = AsNobody(
            [&] {
                PipeClient client;
                if (!client.Connect(dir, "Office", 1000)) return 2;
                client.Send(u"StartPrintJob");  // may find the connection already closed
                return 0;
            },
            true);
    });
    std::unique_ptr<PipeConnection> conn;
    ASSERT_EQ(server.Accept(conn, 5000), PipeAccept::Connected);
    other.join();
    ASSERT_EQ(child, 0);
    EXPECT_TRUE(conn->Refused());
    uint8_t buf[64];
    EXPECT_EQ(conn->Read(buf, sizeof buf, 1000), 0);  // an empty connection
    EXPECT_EQ(conn->Write(buf, sizeof buf, 1000), -1);

    // Root and the same user are served.
    std::thread same = SendFrom("Office", u"EndPrintJob");
    EXPECT_EQ(Next(server), u"EndPrintJob");
    same.join();
}

}  // namespace
}  // namespace prn
