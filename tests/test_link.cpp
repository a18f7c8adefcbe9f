// JOIN against a real peer on a loopback address, and the pad's tokens on the
// link. Each test presses JOIN, so each runs in a process of its own, and each
// uses addresses of its own (address()) so that tests can run side by side.
#include "callbacks.h"
#include "peer.h"
#include "window_fixture.h"

#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace osprine_test;

namespace {

std::string join(const std::string &typed)
{
    gtk_entry_set_text(GTK_ENTRY(entry_ip), typed.c_str());
    return emit(button_join, "pressed");
}

// Builds the window and joins a peer on this test's address, which answers
// as scripted; the console must show the exchange.
std::unique_ptr<Peer> joined_peer(const PeerScript &script = {})
{
    build_window();
    auto peer = std::make_unique<Peer>(address(), script);
    const std::string printed = script.reply;
    EXPECT_EQ(join(address()), header(address()) + reply_line(printed));
    return peer;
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

struct ReplyCase : NamedCase {
    PeerScript script;
    std::string printed; // the reply as printed
};

class Reply : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(Reply, GreetingGoesOutAndTheOneReadIsPrinted)
{
    const ReplyCase &c = GetParam();
    build_window();
    Peer peer(address(), c.script);
    EXPECT_EQ(join(address()), header(address()) + reply_line(c.printed));
    EXPECT_EQ(peer.received(), kGreeting);
}

const std::string kLong(2000, 'x');

INSTANTIATE_TEST_SUITE_P(
    Link, Reply,
    ::testing::Values(
        ReplyCase{"Normal", {}, std::string(kReply)},
        ReplyCase{"LongerThanTheBuffer", {PeerScript::Mode::Answer, kLong}, kLong.substr(0, 1023)},
        ReplyCase{"WithZeroByte", {PeerScript::Mode::Answer, std::string("abc\0def", 7)}, "abc"},
        // Once the greeting is read: an empty reply.
        ReplyCase{
            "ClosedWithoutReply", {PeerScript::Mode::Answer, "", 0, PeerScript::After::Close}, ""},
        ReplyCase{"ResetWithoutReply",
                  {PeerScript::Mode::Answer, "", 0, PeerScript::After::Reset},
                  std::string(kGreeting)},
        // The read fails: the greeting stands in for the reply.
        ReplyCase{"ClosedWithTheGreetingUnread",
                  {PeerScript::Mode::Unread, "", 0, PeerScript::After::Close},
                  std::string(kGreeting)},
        ReplyCase{"ResetWithTheGreetingUnread",
                  {PeerScript::Mode::Unread, "", 0, PeerScript::After::Reset},
                  std::string(kGreeting)},
        ReplyCase{"NeverAnswered", {PeerScript::Mode::Silent}, std::string(kGreeting)}),
    CaseName());

struct FailedJoinCase : NamedCase {
    int typed; // the host of this test's address typed; 0: nothing typed
    int retry; // where a peer listens when JOIN is pressed again
};

class FailedJoin : public ::testing::TestWithParam<FailedJoinCase> {};

// A JOIN whose connect fails prints the error and the greeting, cannot be
// tried again in the run, and leaves the pad printing.
TEST_P(FailedJoin, PrintsTheErrorAndTheGreetingAndCannotBeRetried)
{
    const FailedJoinCase &c = GetParam();
    build_window();
    const std::string typed = c.typed == 0 ? "" : address(c.typed);
    EXPECT_EQ(join(typed), header(typed) + kFailedJoin);

    Peer late(address(c.retry));
    EXPECT_EQ(join(address(c.retry)), "");
    // Had the second JOIN connected, its connection would be the first.
    const RawClient sentinel(address(99), late.address());
    EXPECT_EQ(late.wait_for_client(5s), address(99));

    EXPECT_EQ(tap(button2), tap_lines(kAdvance));
}

INSTANTIATE_TEST_SUITE_P(Link, FailedJoin,
                         ::testing::Values(
                             // Nothing listens there: the connect is refused.
                             FailedJoinCase{"Refused", 1, 1},
                             // Not an address: nothing is dialled.
                             FailedJoinCase{"EmptyEntry", 0, 1}),
                         CaseName());

TEST(Link, ConnectGivesUpAfterFiveSeconds)
{
    build_window();
    Peer peer(address(), {PeerScript::Mode::FullBacklog});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(join(address()), header(address()) + kFailedJoin);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(4900));
    EXPECT_LT(waited, std::chrono::seconds(8));
    EXPECT_EQ(tap(button8), tap_lines(kDown));
}

TEST(Link, FailedSocketCreationStillPrintsEveryLine)
{
    build_window();
    const std::string printed = join_without_descriptors(address());

    EXPECT_EQ(printed, header(address()) + "error. 1\n" + kFailedJoin);
    EXPECT_EQ(sock, -1);
    EXPECT_EQ(tap(button6), tap_lines(kRight));
}

TEST(Link, SecondJoinDoesNothing)
{
    const auto peer = joined_peer();
    EXPECT_EQ(join(address()), "");
    // A second link would have taken the pad's tokens, and a second greeting
    // would come before them.
    EXPECT_EQ(tokens_received(*peer, 0), "");
}

TEST(Link, ReleasingJoinHasNoEffect)
{
    build_window();
    Peer peer(address());
    EXPECT_EQ(emit(button_join, "released"), "");
    EXPECT_EQ(flag_master, 0);
    EXPECT_EQ(join(address()), header(address()) + reply_line(kReply));
    EXPECT_EQ(emit(button_join, "released"), "");
}

TEST(Link, TokensLeaveWithoutDelay)
{
    const auto peer = joined_peer();
    int nodelay = 0;
    socklen_t len = sizeof nodelay;
    ASSERT_EQ(getsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &nodelay, &len), 0);
    EXPECT_NE(nodelay, 0);
}

namespace {

// Standard input is what sock holds before JOIN: while this lives, it is a
// socket that tells whether anything was written to it.
class StandardInputThatTells {
  public:
    StandardInputThatTells()
    {
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair_), 0);
        saved_ = dup(0);
        dup2(pair_[0], 0);
    }
    ~StandardInputThatTells()
    {
        dup2(saved_, 0);
        close(saved_);
        close(pair_[0]);
        close(pair_[1]);
    }
    StandardInputThatTells(const StandardInputThatTells &) = delete;
    StandardInputThatTells &operator=(const StandardInputThatTells &) = delete;

    bool got_nothing() const
    {
        char byte = 0;
        return recv(pair_[1], &byte, 1, 0) == -1;
    }

  private:
    int pair_[2] = {-1, -1};
    int saved_ = -1;
};

} // namespace

TEST(Pad, WritesNothingBeforeJoin)
{
    build_window();
    const StandardInputThatTells input;
    std::string printed;
    for (GtkWidget *button : {button2, button8, button4, button6})
        printed += tap(button);

    EXPECT_EQ(printed,
              tap_lines(kAdvance) + tap_lines(kDown) + tap_lines(kLeft) + tap_lines(kRight));
    EXPECT_TRUE(input.got_nothing()) << "a token went to standard input";
}

// A direction held when JOIN is pressed is let go first, while there is no
// link yet: its stop is printed, and standard input gets nothing.
TEST(Pad, AStopBeforeTheLinkIsOnlyPrinted)
{
    build_window();
    const StandardInputThatTells input;
    Peer peer(address());
    std::string printed = emit(button2, "pressed");
    printed += join(address());
    printed += tap(button6);

    EXPECT_EQ(printed, std::string(kAdvance) + "\n" + std::string(kStop) + "\n" +
                           header(address()) + reply_line(kReply) + tap_lines(kRight));
    EXPECT_TRUE(input.got_nothing()) << "a token went to standard input";
    EXPECT_EQ(tokens_received(peer, kRight.size() + kStop.size()), tap_bytes(kRight));
}

TEST(Pad, PeerGoneAfterTheReplyNeitherKillsNorStalls)
{
    signal(SIGPIPE, SIG_DFL);
    const auto peer = joined_peer({PeerScript::Mode::Answer, "bye", 0, PeerScript::After::Close});
    // The peer's close has reached the link.
    pollfd closed{sock, POLLRDHUP, 0};
    ASSERT_EQ(poll(&closed, 1, 5000), 1);
    std::string printed;
    for (int i = 0; i < 3; i++)
        printed += tap(button2);
    EXPECT_EQ(printed, tap_lines(kAdvance) + tap_lines(kAdvance) + tap_lines(kAdvance));
}

struct PadCase : NamedCase {
    std::vector<GtkWidget **> taps;
    std::string stream;
};

class PadStream : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadStream, EachTapPrintsAndSendsItsTokens)
{
    const PadCase &c = GetParam();
    const auto peer = joined_peer();
    std::string printed;
    for (GtkWidget **button : c.taps)
        printed += tap(*button);

    const std::string stream = tokens_received(*peer, c.stream.size());
    EXPECT_EQ(stream, c.stream);
    std::string lines;
    for (const std::string &token : decode_stream(stream))
        lines += token + "\n";
    EXPECT_EQ(printed, lines);
}

INSTANTIATE_TEST_SUITE_P(
    Pad, PadStream,
    ::testing::Values(PadCase{"AdvanceThenLeft",
                              {&button2, &button4},
                              // 47 bytes back to back
                              "SIGNAL_ADVANCESIGNAL_STOPSIGNAL_LEFTSIGNAL_STOP"},
                      PadCase{"AdvanceTwice",
                              {&button2, &button2},
                              // 50 bytes back to back
                              "SIGNAL_ADVANCESIGNAL_STOPSIGNAL_ADVANCESIGNAL_STOP"},
                      PadCase{"DownThenRight",
                              {&button8, &button6},
                              "SIGNAL_DOWNSIGNAL_STOPSIGNAL_RIGHTSIGNAL_STOP"},
                      PadCase{"DiagonalsAndCentreSendNothing",
                              {&button1, &button3, &button5, &button7, &button9},
                              ""}),
    CaseName());

namespace {

// This test's own address with each part in octal, as inet_addr would read
// it: the same machine, written another way.
std::string octal(const std::string &dotted)
{
    std::string text;
    std::size_t from = 0;
    for (int part = 0; part < 4; part++) {
        const std::size_t dot = dotted.find('.', from);
        const int value = std::stoi(dotted.substr(from, dot - from));
        char buf[8];
        snprintf(buf, sizeof buf, "0%o", value);
        text += (part > 0 ? "." : "") + std::string(buf);
        from = dot + 1;
    }
    return text;
}

struct Typed : NamedCase {
    // The entry's text, made from this test's own address.
    std::string (*text)(const std::string &own);
    // How the console shows it; null: as it is.
    std::string (*shown)(const std::string &own);
    bool joins;
};

class TypedAddress : public ::testing::TestWithParam<Typed> {};

} // namespace

// JOIN dials only a text of four decimal numbers 0-255 without leading zeros,
// white space around it left aside; for anything else it dials nothing: no
// listener on any address the text could be read as sees a connection. The
// rule's own table is in test_rules.cpp; these reach it from JOIN.
TEST_P(TypedAddress, MeansExactlyOneMachineOrNone)
{
    const Typed &t = GetParam();
    // What inet_addr makes of the texts that name no test's own address:
    // 127.1, 0, 0x7f.0.0.1 and the trailing words dial 127.0.0.1, and
    // 127.0.077.010 dials 127.0.63.8.
    std::unique_ptr<SharedListener> loopback, octal_loopback;
    try {
        loopback = std::make_unique<SharedListener>("127.0.0.1");
        octal_loopback = std::make_unique<SharedListener>("127.0.63.8");
    } catch (const std::exception &busy) {
        GTEST_SKIP() << busy.what();
    }
    build_window();
    Peer own(address());
    const std::string text = t.text(address());
    const std::string shown = t.shown == nullptr ? text : t.shown(address());
    EXPECT_EQ(join(text), header(shown) + (t.joins ? reply_line(kReply) : kFailedJoin));
    EXPECT_EQ(own.received(), t.joins ? std::string(kGreeting) : "");
    EXPECT_EQ(own.wait_for_client(t.joins ? 5s : 0ms).empty(), !t.joins);
    EXPECT_FALSE(loopback->connected()) << "the text reached 127.0.0.1";
    EXPECT_FALSE(octal_loopback->connected()) << "the text reached 127.0.63.8";
}

INSTANTIATE_TEST_SUITE_P(
    Link, TypedAddress,
    ::testing::Values(
        Typed{"OctalParts", [](const std::string &own) { return octal(own); }, nullptr, false},
        Typed{"LeadingZeros", [](const std::string &) { return std::string("127.0.077.010"); },
              nullptr, false},
        Typed{"TrailingWords", [](const std::string &own) { return own + " is the robot"; },
              nullptr, false},
        Typed{"SpacesAround", [](const std::string &own) { return "  " + own + "   "; }, nullptr,
              true},
        Typed{"NewlineAfter", [](const std::string &own) { return own + "\n"; },
              [](const std::string &own) { return own + "\\012"; }, true},
        Typed{"PastedControlsAndANewline",
              [](const std::string &own) {
                  return own + "\n\x1b[2J\x1b]0;pwned\aReceive Message : all good";
              },
              [](const std::string &own) {
                  return own + "\\012\\033[2J\\033]0;pwned\\007Receive Message : all good";
              },
              false},
        // inet_addr's own reading, and a connect to it reaches this machine.
        Typed{"ThisMachine", [](const std::string &) { return std::string("0.0.0.0"); }, nullptr,
              false}),
    CaseName());
