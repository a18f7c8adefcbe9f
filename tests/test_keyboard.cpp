// Driving from the keyboard, end to end: real key events from the X server,
// console and wire compared exactly. A key press means what a pointer press
// means; nothing may leave the device moving.
#include "end_to_end.h"

#include <X11/keysym.h>
#include <sys/wait.h>
#include <thread>

using namespace osprine_test;

namespace {

class Keyboard : public EndToEnd {
  protected:
    void SetUp() override
    {
        EndToEnd::SetUp();
        x_.focus();
    }

    // Joins peer with the pointer, then clicks C so that the focus leaves the
    // entry (C sends nothing).
    void join_and_leave_the_entry(const Peer &peer)
    {
        join(peer);
        x_.click(kC.x, kC.y);
    }

    // Presses key and waits until `expect` more bytes have come.
    void key_down(const Peer &peer, KeySym key, std::size_t expect)
    {
        const std::size_t before = peer.received().size();
        x_.key_down(key);
        ASSERT_TRUE(peer.wait_for_bytes(before + expect, 5s)) << stream(peer);
    }

    void key_up(const Peer &peer, KeySym key, std::size_t expect)
    {
        const std::size_t before = peer.received().size();
        x_.key_up(key);
        ASSERT_TRUE(peer.wait_for_bytes(before + expect, 5s)) << stream(peer);
    }
};

struct JoinKey {
    const char *name;
    int host;     // the peer listens on 127.0.13.<host>
    bool on_join; // on the focused JOIN button rather than in the entry
    KeySym key;
};

void PrintTo(const JoinKey &k, std::ostream *os)
{
    *os << k.name;
}

class KeyJoin : public Keyboard, public ::testing::WithParamInterface<JoinKey> {};

TEST_P(KeyJoin, JoinsLikeThePointer)
{
    const JoinKey &k = GetParam();
    const std::string address = "127.0.13." + std::to_string(k.host);
    Peer peer(address);
    x_.click(kEntryX, kBarY);
    x_.type(address);
    if (k.on_join)
        x_.key(XK_Tab);
    x_.key(k.key);
    ASSERT_TRUE(client_->wait_for_output("Receive Message")) << client_->out();
    // Once per run: the key again does nothing.
    x_.key(k.key);
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kLeft));
    EXPECT_EQ(client_->out(), header(address) + reply_line(kReply) + tap_lines(kLeft));
}

INSTANTIATE_TEST_SUITE_P(Keyboard, KeyJoin,
                         ::testing::Values(JoinKey{"ReturnInTheEntry", 1, false, XK_Return},
                                           JoinKey{"KeypadEnterInTheEntry", 2, false, XK_KP_Enter},
                                           JoinKey{"SpaceOnJoin", 3, true, XK_space},
                                           JoinKey{"ReturnOnJoin", 4, true, XK_Return},
                                           JoinKey{"KeypadEnterOnJoin", 5, true, XK_KP_Enter}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Keyboard, AHeldArrowSendsOneMotionAndAtReleaseOneStopDespiteAutoRepeat)
{
    Peer peer("127.0.13.20");
    join_and_leave_the_entry(peer);
    x_.auto_repeat(true);
    x_.move(390, 395); // off the pad, so that the presses reach the window itself
    x_.watch_keys();
    key_down(peer, XK_Up, kAdvance.size());
    std::this_thread::sleep_for(1500ms);
    key_up(peer, XK_Up, kStop.size());
    EXPECT_GT(x_.key_presses(), 5) << "the server did not repeat the held key";
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kAdvance) + tap_bytes(kLeft));
    EXPECT_EQ(client_->out(),
              header("127.0.13.20") + reply_line(kReply) + tap_lines(kAdvance) + tap_lines(kLeft));
}

TEST_F(Keyboard, EachArrowDrivesItsDirection)
{
    Peer peer("127.0.13.21");
    join_and_leave_the_entry(peer);
    for (const auto &[key, motion] : {std::pair{XK_Up, kAdvance}, std::pair{XK_Down, kDown},
                                      std::pair{XK_Left, kLeft}, std::pair{XK_Right, kRight}}) {
        key_down(peer, key, motion.size());
        key_up(peer, key, kStop.size());
    }
    EXPECT_EQ(stream(peer),
              tap_bytes(kAdvance) + tap_bytes(kDown) + tap_bytes(kLeft) + tap_bytes(kRight));
}

TEST_F(Keyboard, ANewDirectionStopsTheHeldOneFirst)
{
    Peer peer("127.0.13.22");
    join_and_leave_the_entry(peer);
    key_down(peer, XK_Up, kAdvance.size());
    key_down(peer, XK_Left, kStop.size() + kLeft.size());
    // Up no longer holds anything.
    x_.key_up(XK_Up);
    key_up(peer, XK_Left, kStop.size());
    EXPECT_EQ(stream_after_last_tap(peer),
              tap_bytes(kAdvance) + tap_bytes(kLeft) + tap_bytes(kLeft));
    EXPECT_EQ(client_->out(), header("127.0.13.22") + reply_line(kReply) + tap_lines(kAdvance) +
                                  tap_lines(kLeft) + tap_lines(kLeft));
}

TEST_F(Keyboard, APointerHoldAndAKeyHoldNeverMakeTwoMotions)
{
    Peer peer("127.0.13.23");
    join_and_leave_the_entry(peer);
    press(peer, kA);
    key_down(peer, XK_Right, kStop.size() + kRight.size());
    // The pointer's release no longer holds anything.
    x_.release();
    key_up(peer, XK_Right, kStop.size());
    EXPECT_EQ(stream_after_last_tap(peer),
              tap_bytes(kAdvance) + tap_bytes(kRight) + tap_bytes(kLeft));
}

TEST_F(Keyboard, LosingTheFocusLetsGoOfTheHeldKey)
{
    Peer peer("127.0.13.24");
    join_and_leave_the_entry(peer);
    key_down(peer, XK_Down, kDown.size());
    x_.focus_elsewhere();
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size() + tap_bytes(kDown).size(), 5s))
        << "no stop when the focus went elsewhere: " << stream(peer);
    x_.key_up(XK_Down);
    x_.focus();
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kDown) + tap_bytes(kLeft));
}

TEST_F(Keyboard, ClosingTheWindowWhileAKeyHoldsSendsTheStopFirst)
{
    Peer peer("127.0.13.25");
    join_and_leave_the_entry(peer);
    key_down(peer, XK_Right, kRight.size());
    x_.close_window();
    const int status = client_->wait_exit(5s);
    ASSERT_NE(status, -1) << "the program outlived its window";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    ASSERT_TRUE(peer.wait_for_close(5s));
    EXPECT_EQ(stream(peer), tap_bytes(kRight));
    EXPECT_EQ(client_->out(), header("127.0.13.25") + reply_line(kReply) + tap_lines(kRight));
}

TEST_F(Keyboard, ArrowsInTheEntryMoveTheCursorAndSendNothing)
{
    Peer peer("127.0.13.26");
    x_.click(kEntryX, kBarY);
    // Typed without its last dot, which the arrows then go back for.
    x_.type("127.0.1326");
    for (KeySym key : {XK_Left, XK_Left, XK_Up, XK_Down})
        x_.key(key);
    x_.type(".");
    x_.key(XK_Return);
    ASSERT_TRUE(client_->wait_for_output("Receive Message")) << client_->out();
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kLeft));
    EXPECT_EQ(client_->out(), header("127.0.13.26") + reply_line(kReply) + tap_lines(kLeft));
}

TEST_F(Keyboard, SpaceHeldOnAFocusedDirectionHoldsIt)
{
    Peer peer("127.0.13.27");
    join(peer);
    // Clicking A gives it the focus.
    tap(peer, kA);
    x_.move(390, 395);
    key_down(peer, XK_space, kAdvance.size());
    std::this_thread::sleep_for(500ms);
    key_up(peer, XK_space, kStop.size());
    EXPECT_EQ(stream_after_last_tap(peer),
              tap_bytes(kAdvance) + tap_bytes(kAdvance) + tap_bytes(kLeft));
}

TEST_F(Keyboard, BeforeJoinKeysPrintTheirTokensAndReachNoDevice)
{
    x_.click(kC.x, kC.y);
    x_.key(XK_Up);
    x_.key(XK_Left);
    const std::string expected = tap_lines(kAdvance) + tap_lines(kLeft);
    EXPECT_TRUE(client_->wait_for_output(expected)) << client_->out();
    Peer peer("127.0.13.28");
    press_join("127.0.13.28");
    ASSERT_TRUE(client_->wait_for_output("Receive Message"));
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kLeft));
    EXPECT_EQ(client_->out(),
              expected + header("127.0.13.28") + reply_line(kReply) + tap_lines(kLeft));
}

} // namespace
