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

    // Waits until the X server has repeated the held key `repeats` times.
    void wait_for_repeats(int repeats)
    {
        ASSERT_TRUE(x_.wait_for_repeats(repeats)) << "the server did not repeat the held key";
    }

    void key_up(const Peer &peer, KeySym key, std::size_t expect)
    {
        const std::size_t before = peer.received().size();
        x_.key_up(key);
        ASSERT_TRUE(peer.wait_for_bytes(before + expect, 5s)) << stream(peer);
    }
};

struct JoinKey : NamedCase {
    bool on_join; // on the focused JOIN button rather than in the entry
    KeySym key;
};

class KeyJoin : public Keyboard, public ::testing::WithParamInterface<JoinKey> {};

TEST_P(KeyJoin, JoinsLikeThePointer)
{
    const JoinKey &k = GetParam();
    Peer peer(address());
    x_.click(kEntryX, kBarY);
    x_.type(address());
    if (k.on_join)
        x_.key(XK_Tab);
    x_.key(k.key);
    ASSERT_TRUE(client_->wait_for_output("Receive Message")) << client_->out();
    // Once per run: the key again does nothing.
    x_.key(k.key);
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kLeft));
    expect_console(header(address()) + reply_line(kReply) + tap_lines(kLeft));
}

INSTANTIATE_TEST_SUITE_P(Keyboard, KeyJoin,
                         ::testing::Values(JoinKey{"ReturnInTheEntry", false, XK_Return},
                                           JoinKey{"KeypadEnterInTheEntry", false, XK_KP_Enter},
                                           JoinKey{"SpaceOnJoin", true, XK_space},
                                           JoinKey{"ReturnOnJoin", true, XK_Return},
                                           JoinKey{"KeypadEnterOnJoin", true, XK_KP_Enter}),
                         CaseName());

TEST_F(Keyboard, AHeldArrowSendsOneMotionAndAtReleaseOneStopDespiteAutoRepeat)
{
    Peer peer(address());
    join_and_leave_the_entry(peer);
    x_.auto_repeat(true);
    x_.move(390, 395); // off the pad, so that the presses reach the window itself
    x_.watch_keys();
    key_down(peer, XK_Up, kAdvance.size());
    wait_for_repeats(5);
    key_up(peer, XK_Up, kStop.size());
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kAdvance) + tap_bytes(kLeft));
    expect_console(header(address()) + reply_line(kReply) + tap_lines(kAdvance) + tap_lines(kLeft));
}

TEST_F(Keyboard, EachArrowDrivesItsDirection)
{
    Peer peer(address());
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
    Peer peer(address());
    join_and_leave_the_entry(peer);
    key_down(peer, XK_Up, kAdvance.size());
    key_down(peer, XK_Left, kStop.size() + kLeft.size());
    // Up no longer holds anything.
    x_.key_up(XK_Up);
    key_up(peer, XK_Left, kStop.size());
    EXPECT_EQ(stream_after_last_tap(peer),
              tap_bytes(kAdvance) + tap_bytes(kLeft) + tap_bytes(kLeft));
    expect_console(header(address()) + reply_line(kReply) + tap_lines(kAdvance) + tap_lines(kLeft) +
                   tap_lines(kLeft));
}

TEST_F(Keyboard, APointerHoldAndAKeyHoldNeverMakeTwoMotions)
{
    Peer peer(address());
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
    Peer peer(address());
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
    Peer peer(address());
    join_and_leave_the_entry(peer);
    key_down(peer, XK_Right, kRight.size());
    close_and_expect_exit();
    ASSERT_TRUE(peer.wait_for_close(5s));
    EXPECT_EQ(stream(peer), tap_bytes(kRight));
    expect_console(header(address()) + reply_line(kReply) + tap_lines(kRight));
}

TEST_F(Keyboard, ArrowsInTheEntryMoveTheCursorAndSendNothing)
{
    // Two digits after the last dot, which the arrows go back over.
    const std::string typed = address(26);
    Peer peer(typed);
    x_.click(kEntryX, kBarY);
    // Typed without its last dot, which the arrows then go back for.
    x_.type(typed.substr(0, typed.rfind('.')) + typed.substr(typed.rfind('.') + 1));
    for (KeySym key : {XK_Left, XK_Left, XK_Up, XK_Down})
        x_.key(key);
    x_.type(".");
    x_.key(XK_Return);
    ASSERT_TRUE(client_->wait_for_output("Receive Message")) << client_->out();
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kLeft));
    expect_console(header(typed) + reply_line(kReply) + tap_lines(kLeft));
}

TEST_F(Keyboard, SpaceHeldOnAFocusedDirectionHoldsIt)
{
    Peer peer(address());
    join(peer);
    // Clicking A gives it the focus.
    tap(peer, kA);
    x_.move(390, 395);
    x_.auto_repeat(true);
    x_.watch_keys();
    key_down(peer, XK_space, kAdvance.size());
    wait_for_repeats(3);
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
    Peer peer(address());
    press_join(address());
    ASSERT_TRUE(client_->wait_for_output("Receive Message"));
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kLeft));
    expect_console(expected + header(address()) + reply_line(kReply) + tap_lines(kLeft));
}

struct OtherKey : NamedCase {
    KeySym key;
    bool arrow_up_first; // the order in which the two keys come up
};

class KeyBesideTheArrow : public Keyboard, public ::testing::WithParamInterface<OtherKey> {};

// Space or Enter on C (where JOIN leaves the focus), a letter or a modifier
// while an arrow holds: neither takes the hold nor forgets it, in either
// order of letting go.
TEST_P(KeyBesideTheArrow, TakesNothingFromTheHoldAndTheLastReleaseStops)
{
    const OtherKey &k = GetParam();
    Peer peer(address());
    join_and_leave_the_entry(peer);
    key_down(peer, XK_Up, kAdvance.size());
    x_.key_down(k.key);
    if (k.arrow_up_first) {
        key_up(peer, XK_Up, kStop.size());
        x_.key_up(k.key);
    } else {
        x_.key_up(k.key);
        key_up(peer, XK_Up, kStop.size());
    }
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kAdvance) + tap_bytes(kLeft));
    expect_console(header(address()) + reply_line(kReply) + tap_lines(kAdvance) + tap_lines(kLeft));
}

INSTANTIATE_TEST_SUITE_P(Keyboard, KeyBesideTheArrow,
                         ::testing::Values(OtherKey{"SpaceOnCArrowUpFirst", XK_space, true},
                                           OtherKey{"ReturnOnCReturnUpFirst", XK_Return, false},
                                           OtherKey{"KeypadEnterOnCArrowUpFirst", XK_KP_Enter,
                                                    true},
                                           OtherKey{"ALetterLetterUpFirst", XK_a, false},
                                           OtherKey{"ShiftArrowUpFirst", XK_Shift_L, true}),
                         CaseName());

struct Grab : NamedCase {
    bool focus_follows_pointer; // else the focus was set on the window, as window managers do
    bool on_root;               // the grab's window: the root, or another client's own
};

class KeyboardGrab : public Keyboard, public ::testing::WithParamInterface<Grab> {};

// A screen locker or a task switcher takes the keyboard while Up holds: the
// program can no longer see Up let go, so it lets go at once, and the key,
// let go during the grab, holds nothing afterwards.
TEST_P(KeyboardGrab, LetsGoOfTheHeldKeyAtOnce)
{
    const Grab &g = GetParam();
    Peer peer(address());
    join_and_leave_the_entry(peer);
    x_.move(390, 395); // over the window, off the pad
    if (g.focus_follows_pointer)
        x_.focus_follows_pointer();
    key_down(peer, XK_Up, kAdvance.size());
    ASSERT_TRUE(x_.grab_keyboard(g.on_root));
    EXPECT_TRUE(peer.wait_for_bytes(kGreeting.size() + tap_bytes(kAdvance).size(), 5s))
        << "no stop when another client took the keyboard: " << stream(peer);
    x_.key_up(XK_Up);
    x_.ungrab_keyboard();
    // Once the program has seen the grab end, which tells it that Up is no
    // longer down, Up again drives.
    ASSERT_TRUE(x_.ping());
    key_down(peer, XK_Up, kAdvance.size());
    key_up(peer, XK_Up, kStop.size());
    EXPECT_EQ(stream_after_last_tap(peer),
              tap_bytes(kAdvance) + tap_bytes(kAdvance) + tap_bytes(kLeft));
}

INSTANTIATE_TEST_SUITE_P(Keyboard, KeyboardGrab,
                         ::testing::Values(Grab{"FocusFollowsPointerGrabOnRoot", true, true},
                                           Grab{"FocusFollowsPointerGrabOnItsWindow", true, false},
                                           Grab{"FocusOnTheWindowGrabOnRoot", false, true},
                                           Grab{"FocusOnTheWindowGrabOnItsWindow", false, false}),
                         CaseName());

// Minimised and restored while Up stays down: the key's repeats after the
// window is back are no press; let go and pressed again, it drives.
TEST_F(Keyboard, AKeyStillDownWhenTheWindowComesBackDrivesOnlyOncePressedAgain)
{
    Peer peer(address());
    join_and_leave_the_entry(peer);
    x_.auto_repeat(true);
    x_.move(390, 395);
    key_down(peer, XK_Up, kAdvance.size());
    x_.minimise();
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size() + tap_bytes(kAdvance).size(), 5s))
        << "no stop when minimised: " << stream(peer);
    x_.restore();
    ASSERT_TRUE(x_.ping()) << "the window did not come back";
    x_.focus();
    x_.watch_keys();
    wait_for_repeats(5);
    x_.key_up(XK_Up);
    x_.auto_repeat(false);
    key_down(peer, XK_Up, kAdvance.size());
    key_up(peer, XK_Up, kStop.size());
    EXPECT_EQ(stream_after_last_tap(peer),
              tap_bytes(kAdvance) + tap_bytes(kAdvance) + tap_bytes(kLeft));
}

} // namespace

// While JOIN waits for a silent device, clicks and keys that would drive
// reach nothing, then or afterwards; a pointer held on A across the end of
// the wait leaves nothing held.
TEST_F(Keyboard, InputGivenWhileJoinWaitsIsDropped)
{
    Peer peer(address(), {PeerScript::Mode::Silent});
    x_.click(kEntryX, kBarY);
    x_.type(address());
    x_.click(kC.x, kC.y);
    x_.click(kJoinX, kBarY);
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size(), 5s)) << "JOIN did not start";
    for (int i = 0; i < 3; i++)
        x_.click(kA.x, kA.y);
    x_.key(XK_Up);
    x_.key(XK_Right);
    x_.press(kB.x, kB.y);
    wait_until_joined(address());
    x_.release();
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kLeft));
    expect_console(header(address()) + reply_line(kGreeting) + tap_lines(kLeft));
}

// After Return in the entry the focus is on the pad: the very next Up drives.
TEST_F(Keyboard, ReturnInTheEntryJoinsAndTheNextArrowDrives)
{
    Peer peer(address());
    x_.click(kEntryX, kBarY);
    x_.type(address());
    x_.key(XK_Return);
    wait_until_joined(address());
    key_down(peer, XK_Up, kAdvance.size());
    key_up(peer, XK_Up, kStop.size());
    EXPECT_EQ(stream(peer), tap_bytes(kAdvance));
    expect_console(header(address()) + reply_line(kReply) + tap_lines(kAdvance));
}

namespace {

// A key held while its repeats come to the window, without a press of its
// own there that drives: it went down in another window, or in the entry,
// or meant a digit before NumLock changed what its repeats mean.
enum class HeldFrom { AnotherWindow, TheEntry, NumLockToggled };

struct ForeignHold : NamedCase {
    HeldFrom from;
    KeySym key;
};

class KeyNotPressedHere : public Keyboard, public ::testing::WithParamInterface<ForeignHold> {};

} // namespace

TEST_P(KeyNotPressedHere, ItsRepeatsAndReleaseDriveNothing)
{
    const ForeignHold &hold = GetParam();
    Peer peer(address());
    join_and_leave_the_entry(peer);
    x_.auto_repeat(true);
    x_.move(390, 395);
    switch (hold.from) {
    case HeldFrom::AnotherWindow:
        x_.focus_elsewhere();
        x_.key_down(hold.key);
        // The server takes the test's keys in with its input, after requests
        // such as the focus's: the key is down before the focus moves.
        std::this_thread::sleep_for(300ms);
        x_.focus();
        break;
    case HeldFrom::TheEntry:
        x_.click(kEntryX, kBarY);
        x_.key_down(hold.key);
        x_.click(kC.x, kC.y);
        x_.move(390, 395);
        break;
    case HeldFrom::NumLockToggled:
        x_.key(XK_Num_Lock);
        x_.key_down(hold.key);
        x_.key(XK_Num_Lock);
        break;
    }
    x_.watch_keys();
    wait_for_repeats(5);
    x_.key_up(hold.key);
    x_.auto_repeat(false);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(stream(peer), "") << "a key that was not pressed here drove";
    key_down(peer, XK_Up, kAdvance.size());
    key_up(peer, XK_Up, kStop.size());
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kAdvance) + tap_bytes(kLeft));
}

INSTANTIATE_TEST_SUITE_P(
    Keyboard, KeyNotPressedHere,
    ::testing::Values(ForeignHold{"PressedInAnotherWindow", HeldFrom::AnotherWindow, XK_Up},
                      ForeignHold{"PressedInTheEntryThenCClicked", HeldFrom::TheEntry, XK_Up},
                      ForeignHold{"AKeypadDigitWhoseRepeatsBecomeAnArrow", HeldFrom::NumLockToggled,
                                  XK_KP_8}),
    CaseName());
