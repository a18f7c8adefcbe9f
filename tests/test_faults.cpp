// Bad input and faults, end to end: none may crash the program, stall it for
// good, lose a console line or put a byte on the wire that should not be there.
#include "end_to_end.h"

#include <sys/wait.h>
#include <unistd.h>

using namespace osprine_test;

namespace {

const std::string kFailedJoin = "error. 2\nReceive Message : Server <--- Client \n \n";

struct BadText {
    const char *name;
    std::string text;
};

void PrintTo(const BadText &b, std::ostream *os)
{
    *os << b.name;
}

class NotAnAddress : public EndToEnd, public ::testing::WithParamInterface<BadText> {};

// The address text converts to nothing, which the connect refuses at once.
TEST_P(NotAnAddress, FailsToConnectAndTheWindowStaysUsable)
{
    const BadText &bad = GetParam();
    press_join(bad.text);
    x_.click(kA.x, kA.y);
    const std::string expected = header(bad.text) + kFailedJoin + "SIGNAL_ADVANCE\nSIGNAL_STOP\n";
    EXPECT_TRUE(client_->wait_for_output("SIGNAL_STOP\n", 30s));
    EXPECT_EQ(client_->out(), expected);
}

INSTANTIATE_TEST_SUITE_P(Faults, NotAnAddress,
                         ::testing::Values(BadText{"Localhost", "localhost"},
                                           BadText{"OctetTooLarge", "256.1.1.1"},
                                           BadText{"FiveParts", "1.2.3.4.5"},
                                           BadText{"Spaces", "   "},
                                           BadText{"TenThousandLetters", std::string(10000, 'a')}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(EndToEnd, ShorthandAddressReachesTheLoopbackPeer)
{
    // "127.1" converts to 127.0.0.1, so this test needs that address's port 9000.
    std::unique_ptr<Peer> peer;
    try {
        peer = std::make_unique<Peer>("127.0.0.1");
    } catch (const std::exception &busy) {
        GTEST_SKIP() << busy.what();
    }
    press_join("127.1");
    ASSERT_TRUE(client_->wait_for_output("Receive Message"));
    tap(*peer, kL, 11);
    EXPECT_EQ(stream(*peer), "SIGNAL_LEFTSIGNAL_STOP");
    EXPECT_EQ(client_->out(), header("127.1") + kReplyLine + "SIGNAL_LEFT\nSIGNAL_STOP\n");
}

struct OddPeer {
    const char *name;
    const char *address;
    PeerScript script;
};

void PrintTo(const OddPeer &p, std::ostream *os)
{
    *os << p.name;
}

class OddReply : public EndToEnd, public ::testing::WithParamInterface<OddPeer> {};

// Only what the one read returned is shown; the rest stays unread, and the
// pad goes on working.
TEST_P(OddReply, ShowsThePartTheOneReadGotAndKeepsDriving)
{
    const OddPeer &odd = GetParam();
    Peer peer(odd.address, odd.script);
    join(peer);
    tap(peer, kA, 14);
    tap(peer, kR, 12);
    EXPECT_EQ(stream(peer), "SIGNAL_ADVANCESIGNAL_STOPSIGNAL_RIGHTSIGNAL_STOP");

    const std::string out = client_->out();
    const std::string before = header(odd.address) + "Receive Message : ";
    const std::string after = " \nSIGNAL_ADVANCE\nSIGNAL_STOP\nSIGNAL_RIGHT\nSIGNAL_STOP\n";
    ASSERT_EQ(out.compare(0, before.size(), before), 0) << out;
    ASSERT_GE(out.size(), before.size() + after.size());
    ASSERT_EQ(out.compare(out.size() - after.size(), after.size(), after), 0) << out;
    const std::string shown = out.substr(before.size(), out.size() - before.size() - after.size());
    EXPECT_FALSE(shown.empty());
    EXPECT_LE(shown.size(), 1023u);
    EXPECT_EQ(odd.script.reply.compare(0, shown.size(), shown), 0) << "not the reply's start";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, OddReply,
    ::testing::Values(OddPeer{"SixtyFourKibAtOnce",
                              "127.0.8.20",
                              {PeerScript::Mode::Answer, std::string(64 * 1024, 'r')}},
                      OddPeer{"OneByteAtATime",
                              "127.0.8.21",
                              {PeerScript::Mode::Answer, "Client <--- Server, slowly", 1}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(EndToEnd, ResetAfterTheReplyLeavesThePadPrinting)
{
    Peer peer("127.0.8.22", {PeerScript::Mode::Answer, "bye", 0, PeerScript::After::Reset});
    join(peer);
    for (int i = 0; i < 3; i++)
        x_.click(kA.x, kA.y);
    x_.click(kB.x, kB.y);
    const std::string expected = header("127.0.8.22") + "Receive Message : bye \n" +
                                 "SIGNAL_ADVANCE\nSIGNAL_STOP\nSIGNAL_ADVANCE\nSIGNAL_STOP\n"
                                 "SIGNAL_ADVANCE\nSIGNAL_STOP\nSIGNAL_DOWN\nSIGNAL_STOP\n";
    EXPECT_TRUE(client_->wait_for_output("SIGNAL_DOWN\nSIGNAL_STOP\n"));
    EXPECT_EQ(client_->out(), expected);
    EXPECT_EQ(peer.received(), kGreeting);

    x_.close_window();
    const int status = client_->wait_exit(5s);
    ASSERT_NE(status, -1) << "the program hung";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(EndToEnd, FiveHundredFastTapsArriveInOrder)
{
    Peer peer("127.0.8.23");
    join(peer);
    std::string expected_stream, expected_out;
    for (int i = 0; i < 500; i++) {
        const bool left = i % 2 == 1;
        x_.click(left ? kL.x : kA.x, left ? kL.y : kA.y);
        expected_stream += left ? "SIGNAL_LEFTSIGNAL_STOP" : "SIGNAL_ADVANCESIGNAL_STOP";
        expected_out += left ? "SIGNAL_LEFT\nSIGNAL_STOP\n" : "SIGNAL_ADVANCE\nSIGNAL_STOP\n";
    }
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size() + expected_stream.size(), 30s))
        << peer.received().size();
    usleep(100 * 1000);
    EXPECT_EQ(stream(peer), expected_stream);
    EXPECT_EQ(client_->out(), header("127.0.8.23") + kReplyLine + expected_out);
}

} // namespace
