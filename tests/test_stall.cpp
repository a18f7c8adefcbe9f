// A device that stops reading (busy, hung, behind a weak radio link): its
// receive buffer fills, and with it the program's send buffer. The window
// never waits for it, no token is ever cut by another, and a signal still
// ends or stops the program at once. In a network of the test's own, where
// the loopback link carries Ethernet-sized packets and the buffers are small.
#include "end_to_end.h"

#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace osprine_test;

namespace {

bool write_setting(const std::string &path, const std::string &value)
{
    std::ofstream file(path);
    file << value;
    file.close();
    return !file.fail();
}

class StalledLink : public EndToEnd {
  protected:
    void SetUp() override
    {
        if (!isolate_network(1500))
            GTEST_SKIP() << "a network of the test's own is not allowed here (run as root)";
        // The program's socket, made in this network, takes these sizes.
        ASSERT_TRUE(write_setting("/proc/sys/net/ipv4/tcp_wmem", "4096 4096 4096"));
        ASSERT_TRUE(write_setting("/proc/sys/net/ipv4/tcp_rmem", "4096 4096 4096"));
        const rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        ClientOptions options;
        options.own_process_group = true;
        start({program_under_test()}, kWindowDeadline, options);
    }

    // Joins a device that reads nothing after its reply, then taps A far
    // more often than the buffers hold.
    void join_and_fill(const Peer &peer)
    {
        join(peer);
        for (int i = 0; i < 600; i++)
            x_.click(kA.x, kA.y);
    }

    // What the device reads once it reads again, until the link ends or
    // nothing more comes.
    static std::vector<std::string> tokens_read(const Peer &peer, std::size_t at_least = 0)
    {
        peer.resume_reading();
        std::size_t seen = 0;
        for (;;) {
            peer.wait_for_bytes(std::max(seen + 1, at_least), 1s);
            const std::size_t now = peer.received().size();
            if (now == seen && now >= at_least)
                break;
            seen = now;
        }
        return decode_stream(stream(peer));
    }
};

// Whole tokens, motion and stop in turn; the link's end may come in the
// middle of the last token, never another token.
void expect_whole(const std::vector<std::string> &got, bool ends_stopped)
{
    std::size_t whole = got.size();
    if (whole > 0 && got.back()[0] == '?')
        whole--;
    for (std::size_t i = 0; i < whole; i++)
        ASSERT_EQ(got[i], i % 2 == 0 ? kAdvance : kStop)
            << "token " << i << " of " << got.size() << " (last: " << got.back() << ")";
    if (ends_stopped) {
        EXPECT_EQ(whole, got.size()) << "a cut token";
        EXPECT_EQ(whole % 2, 0U) << "the last motion has no stop";
    }
}

} // namespace

TEST_F(StalledLink, TheWindowAnswersAndEveryTokenArrivesWholeOnceTheDeviceReads)
{
    Peer peer(address(), {PeerScript::Mode::Answer, std::string(kReply), 0, PeerScript::After::Stay,
                          "", 0, true, 2048});
    join_and_fill(peer);
    // A window blocked in a write would not answer.
    EXPECT_TRUE(x_.ping()) << "the window froze";
    press(peer, kA, 0);
    const std::vector<std::string> got = tokens_read(peer, kGreeting.size() + kAdvance.size());
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), kAdvance) << "the motion held now";
    expect_whole(got, false);
    release(peer);
    EXPECT_EQ(decode_stream(stream(peer)).back(), kStop);
    expect_whole(decode_stream(stream(peer)), true);
}

namespace {

struct Signalled : NamedCase {
    int signal_number;
};

class SignalWhileStalled : public StalledLink, public ::testing::WithParamInterface<Signalled> {};

} // namespace

// An ending signal ends the program, a stop request stops it, at once and
// by the signal, while A is held and the device takes nothing.
TEST_P(SignalWhileStalled, TakesItsActionAtOnceAndCutsNoToken)
{
    const int signal_number = GetParam().signal_number;
    const bool stops = signal_number == SIGTSTP;
    Peer peer(address(), {PeerScript::Mode::Answer, std::string(kReply), 0, PeerScript::After::Stay,
                          "", 0, true, 2048});
    join_and_fill(peer);
    x_.press(kA.x, kA.y);
    ASSERT_TRUE(x_.ping());
    const auto sent = std::chrono::steady_clock::now();
    kill(client_->pid(), signal_number);
    if (stops) {
        ASSERT_TRUE(wait_until([&] { return is_stopped(client_->pid()); }, 5s)) << "did not stop";
    } else {
        const int status = client_->wait_exit(5s);
        ASSERT_NE(status, -1) << "the program did not end";
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number)
            << "wait status " << status;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(2));
    expect_whole(tokens_read(peer), false);
    if (stops) {
        kill(client_->pid(), SIGKILL);
        client_->wait_exit(5s);
    }
}

INSTANTIATE_TEST_SUITE_P(Stall, SignalWhileStalled,
                         ::testing::Values(Signalled{"Terminate", SIGTERM},
                                           Signalled{"Interrupt", SIGINT},
                                           Signalled{"Quit", SIGQUIT}, Signalled{"HangUp", SIGHUP},
                                           Signalled{"CtrlZ", SIGTSTP}),
                         CaseName());
