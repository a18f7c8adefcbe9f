// JOIN against a real peer on a loopback address, and the pad's tokens on the
// link. Each test presses JOIN, so each runs in a process of its own, and each
// uses an address of its own so that tests can run side by side.
#include "callbacks.h"
#include "peer.h"
#include "window_fixture.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace osprine_test;

namespace {

std::string join(const std::string &address)
{
    gtk_entry_set_text(GTK_ENTRY(entry_ip), address.c_str());
    return emit(button_join, "pressed");
}

// The stream after the greeting, once a last tap of L has come through
// behind everything sent before it; without that tap.
std::string tokens_received(const Peer &peer, std::size_t expected)
{
    const std::string sentinel = tap_bytes(kLeft);
    tap(button4);
    if (!peer.wait_for_bytes(kGreeting.size() + expected + sentinel.size(), 5s))
        return "(too little arrived) " + peer.received();
    const std::string stream = peer.received().substr(kGreeting.size());
    if (stream.size() < sentinel.size() ||
        stream.compare(stream.size() - sentinel.size(), sentinel.size(), sentinel) != 0)
        return "(the last tap is missing) " + stream;
    return stream.substr(0, stream.size() - sentinel.size());
}

} // namespace

struct ReplyCase {
    const char *name;
    const char *address;
    PeerScript script;
    std::string printed; // the reply as printed
};

void PrintTo(const ReplyCase &c, std::ostream *os)
{
    *os << c.name;
}

class Reply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(Reply, GreetingGoesOutAndTheOneReadIsPrinted)
{
    const ReplyCase &c = GetParam();
    build_window();
    Peer peer(c.address, c.script);
    EXPECT_EQ(join(c.address), header(c.address) + reply_line(c.printed));
    EXPECT_EQ(peer.received(), kGreeting);
}

const std::string kLong(2000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Link, Reply,
    ::testing::Values(ReplyCase{"Normal", "127.0.7.1", {}, std::string(kReply)},
                      ReplyCase{"LongerThanTheBuffer",
                                "127.0.7.2",
                                {PeerScript::Mode::Answer, kLong},
                                kLong.substr(0, 1023)},
                      ReplyCase{"WithZeroByte",
                                "127.0.7.3",
                                {PeerScript::Mode::Answer, std::string("abc\0def", 7)},
                                "abc"},
                      // Once the greeting is read: an empty reply.
                      ReplyCase{"ClosedWithoutReply",
                                "127.0.7.4",
                                {PeerScript::Mode::Answer, "", 0, PeerScript::After::Close},
                                ""},
                      ReplyCase{"ResetWithoutReply",
                                "127.0.7.6",
                                {PeerScript::Mode::Answer, "", 0, PeerScript::After::Reset},
                                std::string(kGreeting)},
                      // The read fails: the greeting stands in for the reply.
                      ReplyCase{"ClosedWithTheGreetingUnread",
                                "127.0.7.7",
                                {PeerScript::Mode::Unread, "", 0, PeerScript::After::Close},
                                std::string(kGreeting)},
                      ReplyCase{"ResetWithTheGreetingUnread",
                                "127.0.7.8",
                                {PeerScript::Mode::Unread, "", 0, PeerScript::After::Reset},
                                std::string(kGreeting)},
                      ReplyCase{"NeverAnswered",
                                "127.0.7.5",
                                {PeerScript::Mode::Silent},
                                std::string(kGreeting)}),
    [](const auto &info) { return std::string(info.param.name); });

struct FailedJoinCase {
    const char *name;
    const char *typed;
    const char *retry; // where a peer listens when JOIN is pressed again
};

void PrintTo(const FailedJoinCase &c, std::ostream *os)
{
    *os << c.name;
}

class FailedJoin : public ::testing::TestWithParam<FailedJoinCase> {};

// A JOIN whose connect fails prints the error and the greeting, cannot be
// tried again in the run, and leaves the pad printing.
TEST_P(FailedJoin, PrintsTheErrorAndTheGreetingAndCannotBeRetried)
{
    const FailedJoinCase &c = GetParam();
    build_window();
    EXPECT_EQ(join(c.typed), header(c.typed) + kFailedJoin);

    Peer late(c.retry);
    EXPECT_EQ(join(c.retry), "");
    // Had the second JOIN connected, its connection would be the first.
    const RawClient sentinel("127.0.7.99", late.address());
    EXPECT_EQ(late.wait_for_client(5s), "127.0.7.99");

    EXPECT_EQ(tap(button2), tap_lines(kAdvance));
}

INSTANTIATE_TEST_SUITE_P(Link, FailedJoin,
                         ::testing::Values(
                             // Nothing listens there: the connect is refused.
                             FailedJoinCase{"Refused", "127.0.7.20", "127.0.7.20"},
                             // Converts to 255.255.255.255.
                             FailedJoinCase{"EmptyEntry", "", "127.0.7.24"}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(Link, ConnectGivesUpAfterFiveSeconds)
{
    build_window();
    Peer peer("127.0.7.21", {PeerScript::Mode::FullBacklog});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(join("127.0.7.21"), header("127.0.7.21") + kFailedJoin);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(4900));
    EXPECT_LT(waited, std::chrono::seconds(8));
    EXPECT_EQ(tap(button8), tap_lines(kDown));
}

TEST(Link, FailedSocketCreationStillPrintsEveryLine)
{
    build_window();
    gtk_entry_set_text(GTK_ENTRY(entry_ip), "127.0.7.22");
    Capture out(1);
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    // No descriptor is left below the limit.
    const int lowest_free = dup(0);
    close(lowest_free);
    rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowest_free);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    g_signal_emit_by_name(button_join, "pressed");
    setrlimit(RLIMIT_NOFILE, &saved);
    const std::string printed = out.take();

    EXPECT_EQ(printed, header("127.0.7.22") + "error. 1\n" + kFailedJoin);
    EXPECT_EQ(sock, -1);
    EXPECT_EQ(tap(button6), tap_lines(kRight));
}

TEST(Link, SecondJoinDoesNothing)
{
    build_window();
    Peer peer("127.0.7.23");
    join("127.0.7.23");
    EXPECT_EQ(join("127.0.7.23"), "");
    // A second link would have taken the pad's tokens, and a second greeting
    // would come before them.
    EXPECT_EQ(tokens_received(peer, 0), "");
}

TEST(Link, ReleasingJoinHasNoEffect)
{
    build_window();
    Peer peer("127.0.7.25");
    EXPECT_EQ(emit(button_join, "released"), "");
    EXPECT_EQ(flag_master, 0);
    EXPECT_EQ(join("127.0.7.25"), header("127.0.7.25") + reply_line(kReply));
    EXPECT_EQ(emit(button_join, "released"), "");
}

TEST(Link, TokensLeaveWithoutDelay)
{
    build_window();
    Peer peer("127.0.7.26");
    join("127.0.7.26");
    int nodelay = 0;
    socklen_t len = sizeof nodelay;
    ASSERT_EQ(getsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &nodelay, &len), 0);
    EXPECT_NE(nodelay, 0);
}

TEST(Pad, WritesNothingBeforeJoin)
{
    build_window();
    // Standard input is what sock holds before JOIN; make it a socket that tells.
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
    const int saved = dup(0);
    dup2(pair[0], 0);
    std::string printed;
    for (GtkWidget *button : {button2, button8, button4, button6})
        printed += tap(button);
    dup2(saved, 0);
    close(saved);

    EXPECT_EQ(printed,
              tap_lines(kAdvance) + tap_lines(kDown) + tap_lines(kLeft) + tap_lines(kRight));
    char byte = 0;
    EXPECT_EQ(recv(pair[1], &byte, 1, 0), -1) << "a token went to standard input";
    close(pair[0]);
    close(pair[1]);
}

TEST(Pad, PeerGoneAfterTheReplyNeitherKillsNorStalls)
{
    build_window();
    signal(SIGPIPE, SIG_DFL);
    Peer peer("127.0.7.27", {PeerScript::Mode::Answer, "bye", 0, PeerScript::After::Close});
    EXPECT_EQ(join("127.0.7.27"), header("127.0.7.27") + reply_line("bye"));
    // The peer's close has reached the link.
    pollfd closed{sock, POLLRDHUP, 0};
    ASSERT_EQ(poll(&closed, 1, 5000), 1);
    std::string printed;
    for (int i = 0; i < 3; i++)
        printed += tap(button2);
    EXPECT_EQ(printed, tap_lines(kAdvance) + tap_lines(kAdvance) + tap_lines(kAdvance));
}

struct PadCase {
    const char *name;
    const char *address;
    std::vector<GtkWidget **> taps;
    std::string stream;
};

void PrintTo(const PadCase &c, std::ostream *os)
{
    *os << c.name;
}

class PadStream : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadStream, EachTapPrintsAndSendsItsTokens)
{
    const PadCase &c = GetParam();
    build_window();
    Peer peer(c.address);
    join(c.address);
    std::string printed;
    for (GtkWidget **button : c.taps)
        printed += tap(*button);

    const std::string stream = tokens_received(peer, c.stream.size());
    EXPECT_EQ(stream, c.stream);
    std::string lines;
    for (const std::string &token : decode_stream(stream))
        lines += token + "\n";
    EXPECT_EQ(printed, lines);
}

INSTANTIATE_TEST_SUITE_P(
    Pad, PadStream,
    ::testing::Values(PadCase{"AdvanceThenLeft",
                              "127.0.7.40",
                              {&button2, &button4},
                              // 47 bytes back to back
                              "SIGNAL_ADVANCESIGNAL_STOPSIGNAL_LEFTSIGNAL_STOP"},
                      PadCase{"AdvanceTwice",
                              "127.0.7.41",
                              {&button2, &button2},
                              // 50 bytes back to back
                              "SIGNAL_ADVANCESIGNAL_STOPSIGNAL_ADVANCESIGNAL_STOP"},
                      PadCase{"DownThenRight",
                              "127.0.7.42",
                              {&button8, &button6},
                              "SIGNAL_DOWNSIGNAL_STOPSIGNAL_RIGHTSIGNAL_STOP"},
                      PadCase{"DiagonalsAndCentreSendNothing",
                              "127.0.7.43",
                              {&button1, &button3, &button5, &button7, &button9},
                              ""}),
    [](const auto &info) { return std::string(info.param.name); });
