// The console: a device's reply is shown, never obeyed, and odd standard
// streams change nothing the program does.
#include "end_to_end.h"

#include <sys/wait.h>

using namespace osprine_test;

namespace {

struct HostileReply : NamedCase {
    std::string reply;
    std::string shown; // between "Receive Message : " and " \n"
};

class Reply : public EndToEnd, public ::testing::WithParamInterface<HostileReply> {};

// Every kind of text is in the console's own table (test_rules.cpp); these
// reach it from the program.
TEST_P(Reply, IsShownNeverObeyedAndThePadStillDrives)
{
    const HostileReply &h = GetParam();
    Peer peer(address(), {PeerScript::Mode::Answer, h.reply});
    join(peer);
    tap(peer, kA);
    tap(peer, kL);
    EXPECT_EQ(stream(peer), tap_bytes(kAdvance) + tap_bytes(kLeft));
    expect_console(header(address()) + reply_line(h.shown) + tap_lines(kAdvance) +
                   tap_lines(kLeft));
}

INSTANTIATE_TEST_SUITE_P(
    Console, Reply,
    ::testing::Values(HostileReply{"ClearScreen", "\x1b[2J\x1b[H", "\\033[2J\\033[H"},
                      HostileReply{"C1Raw",
                                   "\x9b"
                                   "2J\x9d"
                                   "2;owned\x9c\x9b"
                                   "41mSIGNAL_STOP",
                                   "\\2332J\\2352;owned\\234\\23341mSIGNAL_STOP"},
                      HostileReply{"RightToLeftOverride",
                                   "\xe2\x80\xae"
                                   "Ready",
                                   "\\342\\200\\256Ready"}),
    CaseName());

struct Streams : NamedCase {
    ClientOptions options;
};

class OddStreams : public EndToEnd, public ::testing::WithParamInterface<Streams> {
  protected:
    void SetUp() override { start({program_under_test()}, kWindowDeadline, GetParam().options); }
};

// Whatever the program's standard descriptors are, JOIN works, every token
// reaches the device, the window responds and closing it ends the program.
TEST_P(OddStreams, ChangeNothingOnTheLinkOrInTheWindow)
{
    Peer peer(address());
    press_join(address());
    wait_until_joined(address());
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size(), 10s)) << "no greeting";
    for (int i = 0; i < 3; i++) {
        tap(peer, kA);
        tap(peer, kR);
    }
    tap(peer, kB);
    const std::string taps = tap_bytes(kAdvance) + tap_bytes(kRight);
    EXPECT_EQ(stream(peer), taps + taps + taps + tap_bytes(kDown));

    close_and_expect_exit(10s);
}

INSTANTIATE_TEST_SUITE_P(Console, OddStreams,
                         ::testing::Values(Streams{"OutputClosed", {{}, {1}}},
                                           Streams{"AllThreeClosed", {{}, {0, 1, 2}}},
                                           Streams{"OutputOnAFullDevice", {{}, {}, "/dev/full"}}),
                         CaseName());

} // namespace
