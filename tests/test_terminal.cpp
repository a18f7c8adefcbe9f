// The program in a real terminal: what a device replies never reaches the
// terminal as a command, and a terminal that stops reading holds back
// neither the link nor the window.
#include "end_to_end.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

using namespace osprine_test;

namespace {

// The program in a terminal of its own: a tmux session on a private socket.
class InATerminal : public EndToEnd {
  protected:
    void SetUp() override
    {
        if (output_of("command -v tmux").empty())
            GTEST_SKIP() << "tmux is not installed";
        tmux_ = "tmux -S " + dir_.path() + "/tmux.sock -f /dev/null ";
        output_of(tmux_ + "new-session -d -s osprine -x 120 -y 30 'exec " + program_under_test() +
                  "'");
        const std::string pid = output_of(tmux_ + "display -p -t osprine '#{pane_pid}'");
        ASSERT_FALSE(pid.empty()) << "tmux did not start";
        ASSERT_TRUE(x_.find_window(std::stoi(pid), kWindowDeadline))
            << "no window appeared; the terminal shows:\n"
            << screen() << "\nand the program's state: "
            << output_of("grep State: /proc/" + std::to_string(std::stoi(pid)) + "/status");
    }
    void TearDown() override { output_of(tmux_ + "kill-server"); }

    std::string screen(const char *flags = "") const
    {
        // Wrapped lines joined, trailing blanks kept.
        return without_platform_notes(
            output_of(tmux_ + "capture-pane -p -J " + flags + " -t osprine"));
    }
    std::string title() const { return output_of(tmux_ + "display -p -t osprine '#{pane_title}'"); }

    // Whether the pane's terminal has stopped its output (tmux hands it a
    // Ctrl-S some time after send-keys returns): a write to it then finds no
    // room. A NUL written before, the pane shows as nothing.
    bool output_stopped() const
    {
        std::string tty = output_of(tmux_ + "display -p -t osprine '#{pane_tty}'");
        if (!tty.empty() && tty.back() == '\n')
            tty.pop_back();
        const int fd = open(tty.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY);
        if (fd < 0)
            return false;
        const char nul = '\0';
        const bool stopped = write(fd, &nul, 1) < 0 && errno == EAGAIN;
        close(fd);
        return stopped;
    }

    std::string tmux_;
};

} // namespace

TEST_F(InATerminal, AHostileReplyLeavesTheScreenItsLinesAndTheTitleAsTheyWere)
{
    const std::string title_before = title();
    Peer peer(address(),
              {PeerScript::Mode::Answer, "\x1b[2J\x1b[H\x1b]0;hijacked\x07\x1b]2;hijacked\x07"
                                         "\x1b[8m\x1b[31m\r\x1b[3A\x1b[0J"});
    press_join(peer.address());
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size(), 10s));
    ASSERT_TRUE(wait_until([&] { return screen().find("Receive") != std::string::npos; }, 10s));
    tap(peer, kA);
    ASSERT_TRUE(wait_until([&] { return screen().find("SIGNAL_STOP") != std::string::npos; }, 10s))
        << screen();

    const std::string expected = header(peer.address()) + "Receive Message : " +
                                 "\\033[2J\\033[H\\033]0;hijacked\\007\\033]2;hijacked\\007"
                                 "\\033[8m\\033[31m\\015\\033[3A\\033[0J \n" +
                                 tap_lines(kAdvance);
    // Every line where it was printed, and nothing else on the screen.
    const std::string shown = screen();
    EXPECT_EQ(shown.substr(0, expected.size()), expected) << shown;
    EXPECT_EQ(shown.find_first_not_of('\n', expected.size()), std::string::npos) << shown;
    // No colour or concealment reached the lines after the reply.
    EXPECT_EQ(screen("-e").find("\x1b["), std::string::npos) << screen("-e");
    EXPECT_EQ(title(), title_before);
}

// Ctrl-S stops the terminal's output: the program's console waits, the link
// and the window do not.
TEST_F(InATerminal, FlowControlHoldsBackNeitherTheStopNorTheWindow)
{
    // The pane stays, with what it showed, after the program has ended.
    output_of(tmux_ + "set-option -w -t osprine remain-on-exit on");
    output_of(tmux_ + "send-keys -t osprine C-s");
    ASSERT_TRUE(wait_until([&] { return output_stopped(); }, 5s)) << "Ctrl-S stopped nothing";
    Peer peer(address());
    press_join(peer.address());
    wait_until_joined(peer.address());
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size(), 10s)) << "no greeting";
    press(peer, kA);
    release(peer);
    EXPECT_EQ(stream(peer), tap_bytes(kAdvance));
    EXPECT_EQ(screen().find("Entry contents"), std::string::npos) << "the terminal was not stopped";

    x_.close_window();
    EXPECT_TRUE(x_.wait_until_gone(2s)) << "the window did not close";
    // Within the moment the program gives its console at the end.
    output_of(tmux_ + "send-keys -t osprine C-q");
    const std::string expected = header(peer.address()) + reply_line(kReply) + tap_lines(kAdvance);
    // With the history: the pane's end notice may scroll the first line off.
    EXPECT_TRUE(wait_until([&] { return screen("-S -").find(expected) == 0; }, 5s))
        << screen("-S -");
}
