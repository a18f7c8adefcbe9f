// A console that stops reading: a pipe nobody reads while thousands of taps
// go out. Every stop leaves at once, the window answers, no line is lost.
#include "end_to_end.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace osprine_test;

namespace {

// Standard output is a pipe that nobody reads until the test says so.
class UnreadConsole : public EndToEnd {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(pipe2(pipe_, O_CLOEXEC), 0);
        ClientOptions options;
        options.stdout_fd = pipe_[1];
        start({program_under_test()}, kWindowDeadline, options);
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
    // Had a stop waited behind the console, it would wait until the end.
    EXPECT_LT(slowest, std::chrono::seconds(1))
        << "a stop came " << std::chrono::duration_cast<std::chrono::milliseconds>(slowest).count()
        << " ms after its release";

    // A held direction, then a close request, with the console still full.
    press(peer, kA);
    const std::size_t held = peer.received().size();
    const auto asked = std::chrono::steady_clock::now();
    x_.close_window();
    EXPECT_TRUE(peer.wait_for_bytes(held + kStop.size(), 5s)) << "the held direction's stop";
    EXPECT_TRUE(x_.wait_until_gone(5s)) << "the window did not close";

    const std::string console = drain();
    const int status = client_->wait_exit(10s);
    // The console gets a second at the end, not for ever.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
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
