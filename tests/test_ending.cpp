// Every way the program can end: a held direction's stop always goes out,
// at once, and exactly once.
#include "end_to_end.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace osprine_test;

namespace {

struct Ending : NamedCase {
    int signal_number;
    bool held; // A is held with the pointer when the signal comes
};

class EndingSignal : public EndToEnd, public ::testing::WithParamInterface<Ending> {
  protected:
    // SIGQUIT's own action dumps core: not here.
    void SetUp() override
    {
        const rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        EndToEnd::SetUp();
    }
};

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
                                           Ending{"QuitWhileHeld", SIGQUIT, true},
                                           Ending{"User1WhileHeld", SIGUSR1, true},
                                           Ending{"User2WhileHeld", SIGUSR2, true},
                                           Ending{"AlarmWhileHeld", SIGALRM, true},
                                           Ending{"InterruptWhileStopped", SIGINT, false},
                                           Ending{"TerminateWhileStopped", SIGTERM, false},
                                           Ending{"HangUpWhileStopped", SIGHUP, false}),
                         CaseName());

// Ctrl-Z and a service stop in one burst: the held direction's stop goes
// out, and the program ends by the ending signal without waiting to be
// continued. (SIGCONT would discard a pending stop request, so the two are
// sent back to back: the second comes long before the stop's line is out.)
namespace {

// Started as a shell starts a job, so that a stop request can stop it.
class Job : public EndToEnd {
  protected:
    void SetUp() override
    {
        ClientOptions options;
        options.own_process_group = true;
        start({program_under_test()}, kWindowDeadline, options);
    }
};

} // namespace

TEST_F(Job, AStopRequestAndAnEndingSignalTogetherEndTheProgram)
{
    Peer peer(address());
    join(peer);
    press(peer, kA);
    kill(client_->pid(), SIGTSTP);
    kill(client_->pid(), SIGTERM);
    const int status = client_->wait_exit(5s);
    ASSERT_NE(status, -1) << "the program did not end";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "wait status " << status;
    EXPECT_TRUE(peer.wait_for_close(5s));
    EXPECT_EQ(stream(peer), tap_bytes(kAdvance));
    expect_console(header(address()) + reply_line(kReply) + tap_lines(kAdvance));
}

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

struct Wait : NamedCase {
    PeerScript::Mode peer; // FullBacklog: the connect waits; Silent: the reply does
    int signal_number;
};

class SignalDuringJoin : public EndToEnd, public ::testing::WithParamInterface<Wait> {};

} // namespace

// An ending signal ends JOIN's wait at once: nothing more goes out (no
// greeting while the connect is pending), the console keeps its lines, and
// the program ends by the signal, long before the wait would be over.
TEST_P(SignalDuringJoin, EndsTheWaitAndTheProgramAtOnce)
{
    const Wait &w = GetParam();
    Peer peer(address(), {w.peer});
    press_join(address());
    if (w.peer == PeerScript::Mode::Silent)
        ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size(), 5s)) << "JOIN did not start";
    else
        ASSERT_TRUE(client_->wait_for_output(header(address()), 5s)) << "JOIN did not start";
    const auto sent = std::chrono::steady_clock::now();
    kill(client_->pid(), w.signal_number);
    const int status = client_->wait_exit(5s);
    ASSERT_NE(status, -1) << "the program did not end";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == w.signal_number)
        << "wait status " << status;
    // The wait itself lasts 5 s.
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(4));
    EXPECT_EQ(peer.received(), w.peer == PeerScript::Mode::Silent ? kGreeting : "");
    expect_console(header(address()));
}

INSTANTIATE_TEST_SUITE_P(
    Ending, SignalDuringJoin,
    ::testing::Values(Wait{"InterruptWhileConnecting", PeerScript::Mode::FullBacklog, SIGINT},
                      Wait{"TerminateWhileConnecting", PeerScript::Mode::FullBacklog, SIGTERM},
                      Wait{"TerminateWhileAwaitingTheReply", PeerScript::Mode::Silent, SIGTERM},
                      Wait{"HangUpWhileAwaitingTheReply", PeerScript::Mode::Silent, SIGHUP}),
    CaseName());

// The display goes while JOIN waits: the toolkit says so with the display's
// own error, the console keeps its lines, and the program ends at once.
TEST_F(EndToEnd, LosingTheDisplayWhileJoinWaitsEndsItAtOnce)
{
    stderr_may_hold_output_ = true;
    Peer peer(address(), {PeerScript::Mode::Silent});
    press_join(address());
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size(), 5s)) << "JOIN did not start";
    x_.abandon();
    const auto lost = std::chrono::steady_clock::now();
    kill_x_server();
    const int status = client_->wait_exit(5s);
    ASSERT_NE(status, -1) << "the program outlived its display";
    EXPECT_TRUE(WIFEXITED(status)) << "wait status " << status;
    EXPECT_LT(std::chrono::steady_clock::now() - lost, std::chrono::seconds(4));
    EXPECT_EQ(client_->err().find("Operation now in progress"), std::string::npos)
        << client_->err();
    EXPECT_NE(client_->err().find("lost its connection to the display"), std::string::npos)
        << client_->err();
    EXPECT_EQ(peer.received(), kGreeting);
    expect_console(header(address()));
}
