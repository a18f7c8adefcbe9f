// Every way the program can end, and a console that stops reading: a held
// direction's stop always goes out, at once, and exactly once.
#include "end_to_end.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace osprine_test;

namespace {

struct Ending {
    const char *name;
    int signal_number;
    bool held; // A is held with the pointer when the signal comes
};

void PrintTo(const Ending &e, std::ostream *os)
{
    *os << e.name;
}

class EndingSignal : public EndToEnd, public ::testing::WithParamInterface<Ending> {};

} // namespace

// Ctrl-C, a service stop, a closed terminal: the held direction is let go
// first, and the program then ends by the signal, as its parent expects.
TEST_P(EndingSignal, LetsGoOfTheHeldDirectionThenEndsByTheSignal)
{
    const Ending &e = GetParam();
    Peer peer(address());
    join(peer);
    if (e.held)
        press(peer, kA);
    kill(client_->pid(), e.signal_number);
    const int status = client_->wait_exit(5s);
    ASSERT_NE(status, -1) << "the program did not end";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == e.signal_number)
        << "wait status " << status;
    EXPECT_TRUE(peer.wait_for_close(5s));
    EXPECT_EQ(stream(peer), e.held ? tap_bytes(kAdvance) : "");
    expect_console(header(address()) + reply_line(kReply) + (e.held ? tap_lines(kAdvance) : ""));
}

INSTANTIATE_TEST_SUITE_P(Ending, EndingSignal,
                         ::testing::Values(Ending{"InterruptWhileHeld", SIGINT, true},
                                           Ending{"TerminateWhileHeld", SIGTERM, true},
                                           Ending{"HangUpWhileHeld", SIGHUP, true},
                                           Ending{"InterruptWhileStopped", SIGINT, false},
                                           Ending{"TerminateWhileStopped", SIGTERM, false},
                                           Ending{"HangUpWhileStopped", SIGHUP, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A log-out or a dropped forwarded session takes the display away.
TEST_F(EndToEnd, LosingTheDisplayWhileAHoldsStopsTheDevice)
{
    // The toolkit says on standard error that it lost the display.
    stderr_may_hold_output_ = true;
    Peer peer(address());
    join(peer);
    press(peer, kA);
    x_.abandon();
    kill_x_server();
    const int status = client_->wait_exit(5s);
    ASSERT_NE(status, -1) << "the program outlived its display";
    EXPECT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_TRUE(peer.wait_for_close(5s));
    EXPECT_EQ(stream(peer), tap_bytes(kAdvance));
    expect_console(header(address()) + reply_line(kReply) + tap_lines(kAdvance));
}

namespace {

// Standard output is a pipe that nobody reads until the test says so.
class UnreadConsole : public EndToEnd {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(pipe2(pipe_, O_CLOEXEC), 0);
        ClientOptions options;
        options.stdout_fd = pipe_[1];
        start({OSPRINE_BINARY}, 10s, options);
        close(pipe_[1]);
        pipe_[1] = -1;
    }
    void TearDown() override
    {
        EndToEnd::TearDown();
        if (pipe_[0] >= 0)
            close(pipe_[0]);
    }

    // Everything the program wrote, once it has closed its end.
    std::string drain() const
    {
        std::string text;
        char buf[65536];
        for (ssize_t n; (n = read(pipe_[0], buf, sizeof buf)) > 0;)
            text.append(buf, static_cast<std::size_t>(n));
        return text;
    }

    int pipe_[2] = {-1, -1};
};

} // namespace

TEST_F(UnreadConsole, NeverHoldsBackAStopNorTheWindowAndLosesNoLine)
{
    Peer peer(address());
    press_join(address());
    wait_until_joined(address());
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size(), 10s)) << "no greeting";

    // Far more lines than the pipe holds.
    constexpr int kTaps = 5000;
    auto slowest = std::chrono::system_clock::duration::zero();
    for (int i = 0; i < kTaps; i++) {
        press(peer, kA);
        const std::size_t before = peer.received().size();
        const auto released = std::chrono::system_clock::now();
        x_.release();
        std::chrono::system_clock::time_point arrived{};
        ASSERT_TRUE(peer.wait_for_bytes(before + kStop.size(), 5s, &arrived))
            << "tap " << i << ": no stop";
        slowest = std::max(slowest, arrived - released);
    }
    EXPECT_LT(slowest, std::chrono::milliseconds(100))
        << "a stop came " << std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()
        << " ms after its release";

    // A held direction, then a close request, with the console still full.
    press(peer, kA);
    const auto asked = std::chrono::steady_clock::now();
    x_.close_window();
    const std::size_t held = peer.received().size();
    EXPECT_TRUE(peer.wait_for_bytes(held + kStop.size(), 1s)) << "the held direction's stop";
    EXPECT_TRUE(x_.wait_until_gone(2s)) << "the window did not close";

    const std::string console = drain();
    const int status = client_->wait_exit(2s);
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(2));
    ASSERT_NE(status, -1) << "the program outlived its window";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;

    std::string taps;
    for (int i = 0; i <= kTaps; i++)
        taps += tap_lines(kAdvance);
    std::string wire;
    for (int i = 0; i <= kTaps; i++)
        wire += tap_bytes(kAdvance);
    EXPECT_EQ(stream(peer), wire);
    EXPECT_EQ(console, header(address()) + reply_line(kReply) + taps);
}
