// Every way the program can end: a held direction's stop always goes out,
// at once, and exactly once.
#include "end_to_end.h"

#include <csignal>
#include <sys/wait.h>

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
