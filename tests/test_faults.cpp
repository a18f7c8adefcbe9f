// Bad input and faults, end to end: none may crash the program, stall it for
// good, lose a console line or put a byte on the wire that should not be there.
#include "end_to_end.h"

#include "interface.h"

#include <X11/keysym.h>
#include <cstdlib>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace osprine_test;

namespace {

struct BadText : NamedCase {
    std::string text; // "": this test's own address, where nothing listens
};

class NotAnAddress : public EndToEnd, public ::testing::WithParamInterface<BadText> {};

// The connect fails at once: nothing listens there, or the text converts to
// no address. The window stays usable.
TEST_P(NotAnAddress, FailsToConnectAndTheWindowStaysUsable)
{
    const std::string text = GetParam().text.empty() ? address() : GetParam().text;
    // A long run of one letter is typed in part and doubled by copy and
    // paste, as a person would: key by key it takes GTK 3's entry minutes.
    std::size_t typed = text.size();
    int doublings = 0;
    while (typed > 1000 && typed % 2 == 0 && text.find_first_not_of(text[0]) == std::string::npos) {
        typed /= 2;
        doublings++;
    }
    x_.click(kEntryX, kBarY);
    x_.type(text.substr(0, typed));
    const auto with_control = [this](KeySym key) {
        x_.key_down(XK_Control_L);
        x_.key(key);
        x_.key_up(XK_Control_L);
    };
    for (int i = 0; i < doublings; i++) {
        with_control(XK_a);
        with_control(XK_c);
        x_.key(XK_End);
        with_control(XK_v);
    }
    x_.click(kJoinX, kBarY);
    // Clicks given while JOIN waits are dropped.
    ASSERT_TRUE(client_->wait_for_output("Receive Message", 30s)) << client_->out();
    x_.click(kA.x, kA.y);
    const std::string kept = text.substr(0, kAddressMostCharacters);
    const std::string expected = header(kept) + kFailedJoin + tap_lines(kAdvance);
    EXPECT_TRUE(client_->wait_for_output(expected, 30s));
    expect_console(expected);
}

INSTANTIATE_TEST_SUITE_P(Faults, NotAnAddress,
                         ::testing::Values(BadText{"Refused", ""},
                                           BadText{"Localhost", "localhost"},
                                           BadText{"OctetTooLarge", "256.1.1.1"},
                                           BadText{"FiveParts", "1.2.3.4.5"},
                                           BadText{"Spaces", "   "},
                                           BadText{"TenThousandLetters", std::string(10000, 'a')}),
                         CaseName());

// A mebibyte of one line pasted into the entry, and Enter with the pointer
// resting there, under its tooltip: what the window shows of the refused
// text stays short enough that a tap is answered at once.
TEST_F(EndToEnd, APastedPageLeavesThePadAnswering)
{
    const std::string page(1 << 20, '7');
    const std::string file = dir_.path() + "/page";
    std::ofstream(file) << page;
    // xclip holds the clipboard until it has handed it over once; the paste
    // comes in pieces, after the keys, and Enter waits for it.
    std::thread clipboard([&file] {
        const std::string command =
            "timeout 30 xclip -quiet -loops 1 -selection clipboard -i " + file + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) {
            // Not handed over: the entry stays empty, and the test says so.
        }
    });
    std::this_thread::sleep_for(500ms);
    x_.click(kEntryX, kBarY);
    x_.key_down(XK_Control_L);
    x_.key(XK_v);
    x_.key_up(XK_Control_L);
    clipboard.join();
    std::this_thread::sleep_for(500ms);
    x_.key(XK_Return);
    ASSERT_TRUE(client_->wait_for_output("Receive Message", 30s)) << client_->out().substr(0, 300);
    EXPECT_EQ(client_->out(), header(page.substr(0, kAddressMostCharacters)) + kFailedJoin);
    // Long enough for the tooltip to show, and for a window busy with it to
    // fall behind.
    std::this_thread::sleep_for(1500ms);
    const auto pressed = std::chrono::steady_clock::now();
    x_.press(kA.x, kA.y);
    ASSERT_TRUE(client_->wait_for_output(std::string(kAdvance), 5s));
    EXPECT_LE(std::chrono::steady_clock::now() - pressed, std::chrono::milliseconds(100))
        << "the tap waited";
    x_.release();
    expect_console(header(page.substr(0, kAddressMostCharacters)) + kFailedJoin +
                   tap_lines(kAdvance));
}

TEST_F(EndToEnd, ShorthandAddressDialsNoMachine)
{
    // "127.1" is what inet_addr reads as 127.0.0.1; typed, it means nothing.
    std::unique_ptr<SharedListener> loopback;
    try {
        loopback = std::make_unique<SharedListener>("127.0.0.1");
    } catch (const std::exception &busy) {
        GTEST_SKIP() << busy.what();
    }
    press_join("127.1");
    ASSERT_TRUE(client_->wait_for_output("Receive Message")) << client_->out();
    x_.click(kL.x, kL.y);
    expect_console(header("127.1") + kFailedJoin + tap_lines(kLeft));
    EXPECT_FALSE(loopback->connected()) << "127.1 reached 127.0.0.1";
}

struct OddPeer : NamedCase {
    PeerScript script;
};

class OddReply : public EndToEnd, public ::testing::WithParamInterface<OddPeer> {};

// Only what the one read returned is shown; the rest stays unread, and the
// pad goes on working.
TEST_P(OddReply, ShowsThePartTheOneReadGotAndKeepsDriving)
{
    const OddPeer &odd = GetParam();
    Peer peer(address(), odd.script);
    join(peer);
    tap(peer, kA);
    tap(peer, kR);
    EXPECT_EQ(stream(peer), tap_bytes(kAdvance) + tap_bytes(kRight));

    const std::string before = header(address()) + "Receive Message : ";
    const std::string after = " \n" + tap_lines(kAdvance) + tap_lines(kRight);
    // The console's lines follow the wire's bytes a moment later.
    wait_until([&] {
        const std::string text = client_->out();
        return text.size() >= after.size() &&
               text.compare(text.size() - after.size(), after.size(), after) == 0;
    });
    const std::string out = client_->out();
    ASSERT_EQ(out.compare(0, before.size(), before), 0) << out;
    ASSERT_GE(out.size(), before.size() + after.size());
    ASSERT_EQ(out.compare(out.size() - after.size(), after.size(), after), 0) << out;
    const std::string shown = out.substr(before.size(), out.size() - before.size() - after.size());
    EXPECT_FALSE(shown.empty());
    EXPECT_LE(shown.size(), 1023U);
    EXPECT_EQ(odd.script.reply.compare(0, shown.size(), shown), 0) << "not the reply's start";
}

INSTANTIATE_TEST_SUITE_P(
    Faults, OddReply,
    ::testing::Values(OddPeer{"SixtyFourKibAtOnce",
                              {PeerScript::Mode::Answer, std::string(std::size_t{64} * 1024, 'r')}},
                      OddPeer{"OneByteAtATime",
                              {PeerScript::Mode::Answer, "Client <--- Server, slowly", 1}}),
    CaseName());

TEST_F(EndToEnd, ResetAfterTheReplyLeavesThePadPrinting)
{
    Peer peer(address(), {PeerScript::Mode::Answer, "bye", 0, PeerScript::After::Reset});
    join(peer);
    for (int i = 0; i < 3; i++)
        x_.click(kA.x, kA.y);
    x_.click(kB.x, kB.y);
    const std::string expected = header(address()) + reply_line("bye") + tap_lines(kAdvance) +
                                 tap_lines(kAdvance) + tap_lines(kAdvance) + tap_lines(kDown);
    EXPECT_TRUE(client_->wait_for_output(expected));
    expect_console(expected);
    EXPECT_EQ(peer.received(), kGreeting);

    close_and_expect_exit();
}

TEST_F(EndToEnd, FiveHundredFastTapsArriveInOrder)
{
    Peer peer(address());
    join(peer);
    std::string expected_stream, expected_out;
    for (int i = 0; i < 500; i++) {
        const Spot spot = i % 2 == 1 ? kL : kA;
        x_.click(spot.x, spot.y);
        expected_stream += tap_bytes(spot.motion);
        expected_out += tap_lines(spot.motion);
    }
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size() + expected_stream.size(), 30s))
        << peer.received().size();
    EXPECT_EQ(stream_after_last_tap(peer), expected_stream + tap_bytes(kLeft));
    expect_console(header(address()) + reply_line(kReply) + expected_out + tap_lines(kLeft));
}

} // namespace
