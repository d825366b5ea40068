// The window's status pipe against a recording window: what each message
// does to the texts, the flags and the pause, the acknowledgement of a print
// job, the exit request, and clients that send nothing or are not ours.

#include "prnsetup/status_pipe.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <thread>

#include "operations/control_ids.h"
#include "platform/pipe.h"
#include "platform/utf.h"
#include "tests/operations/fake_window.h"
#include "tests/support/temp_dir.h"

namespace prn {
namespace {

constexpr const char* kQueue = "Pipe Printer";

class StatusPipeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(dir_.Path().empty());
        state_.UiReady.store(true);
        pipe_.Start();
        ASSERT_TRUE(pipe_.WaitReady(5000));
    }
    void TearDown() override { Close(); }

    // The window's shut-down as far as the pipe goes.
    void Close() {
        state_.BeginClosing();
        pipe_.RequestExit();
        for (int i = 0; i < 2000 && !pipe_.Ended(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pipe_.Join();
    }

    // One connection carrying text; returns the client so a test can read
    // the acknowledgement.
    std::unique_ptr<PipeClient> Send(std::u16string_view text) {
        auto client = std::make_unique<PipeClient>();
        EXPECT_TRUE(client->Connect(dir_.Path(), kQueue, 2000));
        EXPECT_TRUE(client->Send(text));
        return client;
    }

    // Waits until what() holds or 5 s pass.
    template <typename F>
    static bool Eventually(F what) {
        for (int i = 0; i < 1000; ++i) {
            if (what()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return what();
    }

    test::TempDir dir_;
    test::ScopedEnv data_{"PRNSETUP_DATA_DIR", std::string(PRN_SOURCE_DIR "/data")};
    PrnSetupState state_{kQueue, LinkServices{}};
    test::FakeWindow window_{state_};
    StatusPipe pipe_{state_, window_, dir_.Path()};
};

TEST_F(StatusPipeTest, PipeIsNamedAfterTheQueue) {
    EXPECT_EQ(pipe_.PipeName(), dir_.Path() + "/Pipe Printernamedpipe");
    EXPECT_TRUE(pipe_.Serving());
}

TEST_F(StatusPipeTest, StatusUpdatePausesAndSetsTheTexts) {
    Send(u"UpdateStatus/0x4D000201/1157627904/0x57000001/3550/12000/");
    ASSERT_TRUE(Eventually([&] { return state_.Texts().heaterTemp == "120.00"; }));
    const StatusTexts texts = state_.Texts();
    EXPECT_EQ(texts.mainStatus, "Ready to print");
    EXPECT_EQ(texts.subStatus, "Ribbon near end");
    EXPECT_EQ(texts.headTemp, "35.50");
    // The texts are shown at once, and the update leaves the window paused.
    EXPECT_TRUE(Eventually([&] { return window_.Count("Timer 0") == 1u; }));
    EXPECT_EQ(window_.Count("Pause"), 1u);
    EXPECT_EQ(window_.Count("Resume"), 0u);
    EXPECT_TRUE(state_.MonitorPaused.load());
}

TEST_F(StatusPipeTest, TruncatedUpdateChangesOnlyTheMainText) {
    state_.SetTexts({"1.00", "2.00", "main", "sub"});
    Send(u"UpdateStatus/0x4D000301/0x45008001");
    ASSERT_TRUE(Eventually([&] { return state_.Texts().mainStatus == "Printing"; }));
    const StatusTexts texts = state_.Texts();
    EXPECT_EQ(texts.subStatus, "sub");
    EXPECT_EQ(texts.headTemp, "1.00");
    EXPECT_EQ(texts.heaterTemp, "2.00");
}

TEST_F(StatusPipeTest, EndPrintJobResumesAndForgetsTheValues) {
    state_.SetValuesValid(true);
    Send(u"StartPrintJob");
    ASSERT_TRUE(Eventually([&] { return state_.MonitorPaused.load(); }));
    Send(u"EndPrintJob");
    ASSERT_TRUE(Eventually([&] { return window_.Count("Resume") == 1; }));
    EXPECT_FALSE(state_.MonitorPaused.load());
    EXPECT_FALSE(state_.ValuesValid());
    EXPECT_TRUE(state_.JobEndEvent.IsSet());
    // Write and Export Config stay off until the next successful read.
    EXPECT_EQ(window_.Enabled(ctl::Write), std::optional<bool>(false));
    EXPECT_EQ(window_.Enabled(ctl::Read), std::optional<bool>(true));
}

TEST_F(StatusPipeTest, StartPrintJobIsAcknowledgedOnceThePauseHasTheLock) {
    std::unique_ptr<PipeClient> client;
    std::array<uint8_t, kPipeMessageMax> ack{};
    {
        // A conversation with the printer runs: no acknowledgement yet.
        std::unique_lock busy(state_.LinkLock);
        client = Send(u"StartPrintJob");
        EXPECT_EQ(client->Receive(ack.data(), ack.size(), 300), -1);
        EXPECT_FALSE(state_.MonitorPaused.load());
    }
    const int n = client->Receive(ack.data(), ack.size(), 5000);
    ASSERT_EQ(n, static_cast<int>(kPipeMessageMax));
    EXPECT_TRUE(state_.MonitorPaused.load());
    EXPECT_EQ(LeBytesToUtf16(ack.data(), 26), u"StartPrintJob");
    // The rest of the buffer is zero until a longer message came in.
    for (size_t i = 26; i < ack.size(); ++i) ASSERT_EQ(ack[i], 0) << i;
}

TEST_F(StatusPipeTest, AcknowledgementCarriesTheBufferAsItStands) {
    // A longer message first leaves its tail in the receive buffer.
    Send(u"UpdateStatus/1/2/3/4/5/");
    ASSERT_TRUE(Eventually([&] { return state_.Texts().heaterTemp == "0.05"; }));
    auto client = Send(u"StartPrintJob");
    std::array<uint8_t, kPipeMessageMax> ack{};
    ASSERT_EQ(client->Receive(ack.data(), ack.size(), 5000), static_cast<int>(kPipeMessageMax));
    EXPECT_EQ(LeBytesToUtf16(ack.data(), 46), u"StartPrintJob1/2/3/4/5/");
}

TEST_F(StatusPipeTest, StartPrintJobWithoutPauseEndsWhenTheWindowCloses) {
    state_.UiReady.store(false);  // not ready: the connection does not pause
    auto client = Send(u"StartPrintJob");
    std::array<uint8_t, kPipeMessageMax> ack{};
    EXPECT_EQ(client->Receive(ack.data(), ack.size(), 300), -1);
    Close();  // returns: the wait ended with the window
    EXPECT_TRUE(pipe_.Ended());
    EXPECT_LE(client->Receive(ack.data(), ack.size(), 1000), 0);
    EXPECT_EQ(window_.Count("Pause"), 0u);
}

TEST_F(StatusPipeTest, EmptyConnectionResumes) {
    {
        PipeClient client;
        ASSERT_TRUE(client.Connect(dir_.Path(), kQueue, 2000));
    }
    ASSERT_TRUE(Eventually([&] { return window_.Count("Resume") == 1; }));
    EXPECT_EQ(window_.Count("Pause"), 1u);
    EXPECT_FALSE(state_.MonitorPaused.load());
}

TEST_F(StatusPipeTest, UnknownMessageIsIgnoredAndLeavesThePause) {
    Send(u"Hello/");
    Send(u"UpdateStatus/0x4D000201/0/0/0/0/");
    ASSERT_TRUE(Eventually([&] { return state_.Texts().mainStatus == "Ready to print"; }));
    EXPECT_EQ(window_.Count("Pause"), 2u);
    EXPECT_EQ(window_.Count("Resume"), 0u);
}

TEST_F(StatusPipeTest, ExitRequestEndsTheServer) {
    state_.MonitorPaused.store(true);
    Close();
    EXPECT_TRUE(pipe_.Ended());
    EXPECT_TRUE(pipe_.PipeExitEvent.IsSet());
    EXPECT_FALSE(state_.MonitorPaused.load());
    EXPECT_TRUE(state_.JobEndEvent.IsSet());
    // The window was closing: the exit connection sent no pause.
    EXPECT_EQ(window_.Count("Pause"), 0u);
}

TEST_F(StatusPipeTest, FailedExitRequestDoesNotHangTheShutDown) {
    // The socket is gone: the request cannot get through.
    ASSERT_EQ(::unlink(pipe_.PipeName().c_str()), 0);
    Close();
    EXPECT_TRUE(pipe_.Ended());
    EXPECT_FALSE(pipe_.PipeExitEvent.IsSet());
}

TEST_F(StatusPipeTest, ExitAsADriverMessageEndsTheServer) {
    Send(u"Exit");
    ASSERT_TRUE(Eventually([&] { return pipe_.Ended(); }));
    EXPECT_TRUE(pipe_.PipeExitEvent.IsSet());
    // The window is not closing: the pause its connection began ends, so the
    // controls do not stay disabled.
    EXPECT_EQ(window_.Count("Pause"), 1u);
    EXPECT_EQ(window_.Count("Resume"), 1u);
    EXPECT_FALSE(state_.MonitorPaused.load());
}

TEST_F(StatusPipeTest, ClientOfAnotherUserIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr) GTEST_SKIP() << "no user nobody";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(nobody->pw_gid) != 0 || ::setuid(nobody->pw_uid) != 0) ::_exit(3);
        PipeClient client;
        if (!client.Connect(dir_.Path(), kQueue, 200)) ::_exit(0);
        ::_exit(client.Send(u"UpdateStatus/0x4D000301/0/0/9900/9900/") ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 3);
    // Whatever reached the socket, nothing of it reached the window.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(state_.Texts().headTemp, "99.00");
    EXPECT_FALSE(state_.MonitorPaused.load());
}

TEST(StatusPipeStart, NoQueueNameMeansNoPipe) {
    test::TempDir dir;
    PrnSetupState state{"", LinkServices{}};
    test::FakeWindow window{state};
    StatusPipe pipe{state, window, dir.Path()};
    pipe.Start();
    EXPECT_FALSE(pipe.WaitReady(2000));
    EXPECT_TRUE(pipe.Ended());
    pipe.RequestExit();
    pipe.Join();
}

TEST(StatusPipeStart, SecondWindowOnTheSameQueueServesNoPipe) {
    test::TempDir dir;
    PrnSetupState state{kQueue, LinkServices{}};
    test::FakeWindow window{state};
    StatusPipe first{state, window, dir.Path()};
    first.Start();
    ASSERT_TRUE(first.WaitReady(2000));
    StatusPipe second{state, window, dir.Path()};
    second.Start();
    EXPECT_FALSE(second.WaitReady(2000));
    // Its shut-down does not disturb the first one's pipe.
    second.RequestExit();
    second.Join();
    EXPECT_TRUE(first.Serving());
    state.BeginClosing();
    first.RequestExit();
    first.Join();
    EXPECT_TRUE(first.PipeExitEvent.IsSet());
}

}  // namespace
}  // namespace prn
