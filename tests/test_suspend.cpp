// Ctrl-Z and what else stops the program from the terminal: the held
// direction is let go and its stop printed before the program stops, and
// once it goes on, nothing drives until a person presses again.
#include "end_to_end.h"
#include "standin.h"

#include <X11/keysym.h>
#include <csignal>
#include <memory>
#include <thread>

using namespace osprine_test;

namespace {

enum class Holder { Pointer, Key, Pad };

struct Suspension : NamedCase {
    int signal_number;
    Holder holder;
};

class Suspend : public EndToEnd, public ::testing::WithParamInterface<Suspension> {
  protected:
    void SetUp() override
    {
        ClientOptions options = with_standin();
        options.own_process_group = true;
        start({program_under_test()}, kWindowDeadline, options);
    }

    // Holds A with the holder, and waits for its motion.
    void hold(const Peer &peer)
    {
        const std::size_t before = peer.received().size();
        switch (GetParam().holder) {
        case Holder::Pointer:
            x_.press(kA.x, kA.y);
            break;
        case Holder::Key:
            x_.focus();
            x_.move(390, 395); // off the pad, so that the presses reach the window itself
            x_.watch_keys();
            x_.key_down(XK_Up);
            break;
        case Holder::Pad:
            ASSERT_TRUE(pad_.taken_up(client_->pid()));
            pad_.frame({{EV_ABS, ABS_HAT0Y, -1}});
            break;
        }
        ASSERT_TRUE(peer.wait_for_bytes(before + kAdvance.size(), 5s)) << stream(peer);
    }

    // Moved while the program was stopped: a pad's hat turned to the right.
    void move_while_stopped()
    {
        if (GetParam().holder == Holder::Pad)
            pad_.frame({{EV_ABS, ABS_HAT0Y, 0}, {EV_ABS, ABS_HAT0X, 1}});
    }

    // Still held after the program went on, then let go.
    void keep_holding_then_let_go()
    {
        switch (GetParam().holder) {
        case Holder::Pointer:
            x_.move(kA.x + 3, kA.y + 2);
            x_.release();
            break;
        case Holder::Key: {
            // The key's repeats, which the server sends for as long as it is held.
            ASSERT_TRUE(x_.wait_for_repeats(5)) << "the server did not repeat the held key";
            x_.key_up(XK_Up);
            break;
        }
        case Holder::Pad:
            pad_.frame({{EV_ABS, ABS_HAT0X, 1}, {EV_ABS, ABS_Z, 80}});
            pad_.frame({{EV_ABS, ABS_HAT0X, 0}});
            break;
        }
    }

    Node pad_{"xbox360"};
};

} // namespace

TEST_P(Suspend, LetsGoFirstAndDrivesNothingUntilPressedAgain)
{
    const Suspension &s = GetParam();
    Peer peer(address());
    join(peer);
    x_.auto_repeat(true);
    hold(peer);
    kill(client_->pid(), s.signal_number);
    ASSERT_TRUE(wait_until([&] { return is_stopped(client_->pid()); }, 5s)) << "did not stop";
    // Stopped only once the stop was out, and printed.
    EXPECT_TRUE(peer.wait_for_bytes(kGreeting.size() + tap_bytes(kAdvance).size(), 5s));
    EXPECT_EQ(stream(peer), tap_bytes(kAdvance));
    EXPECT_EQ(client_->out(), header(address()) + reply_line(kReply) + tap_lines(kAdvance));
    move_while_stopped();
    kill(client_->pid(), SIGCONT);
    ASSERT_TRUE(wait_until([&] { return !is_stopped(client_->pid()); }, 5s));
    // Input counts from when the program runs again and takes SIGCONT, a
    // moment after the system continued it: the window answers once it has.
    ASSERT_TRUE(x_.ping());
    keep_holding_then_let_go();
    x_.auto_repeat(false);
    // Pressed again, it drives.
    tap(peer, kA);
    EXPECT_EQ(stream_after_last_tap(peer),
              tap_bytes(kAdvance) + tap_bytes(kAdvance) + tap_bytes(kLeft));
}

INSTANTIATE_TEST_SUITE_P(
    Ending, Suspend,
    ::testing::Values(Suspension{"CtrlZWithThePointer", SIGTSTP, Holder::Pointer},
                      Suspension{"CtrlZWithAKey", SIGTSTP, Holder::Key},
                      Suspension{"CtrlZWithAPad", SIGTSTP, Holder::Pad},
                      Suspension{"ReadFromTheTerminalInTheBackground", SIGTTIN, Holder::Key},
                      Suspension{"WrittenToTheTerminalInTheBackground", SIGTTOU, Holder::Pad}),
    CaseName());

namespace {

// Input that the X server keeps for the program while it is stopped: a tap
// made then, or a press still held as it goes on.
struct KeptInput : NamedCase {
    int signal_number;
    Holder holder;
    bool still_held;     // at SIGCONT, let go a second later
    bool pressed_before; // held before the stop, let go while stopped
};

class StaleInput : public EndToEnd, public ::testing::WithParamInterface<KeptInput> {
  protected:
    void SetUp() override
    {
        ClientOptions options;
        options.own_process_group = true;
        start({program_under_test()}, kWindowDeadline, options);
    }

    void press_or_release(bool pressed)
    {
        if (GetParam().holder == Holder::Key) {
            if (pressed)
                x_.key_down(XK_Up);
            else
                x_.key_up(XK_Up);
        } else if (pressed) {
            x_.press(kA.x, kA.y);
        } else {
            x_.release();
        }
    }
};

} // namespace

TEST_P(StaleInput, DrivesNothingAndTheNextPressDrives)
{
    const KeptInput &kept = GetParam();
    Peer peer(address());
    join(peer);
    if (kept.holder == Holder::Key) {
        x_.focus();
        x_.auto_repeat(true);
    }
    // Off the pad, so that keys reach the window itself, and off JOIN, whose
    // tooltip the toolkit places with the X server grabbed: stopped then by
    // SIGSTOP, the program would hold every other client, the test too.
    x_.move(390, 395);
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(x_.ping());
    std::string before;
    if (kept.pressed_before) {
        press_or_release(true);
        ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size() + kAdvance.size(), 5s));
        before = tap_bytes(kAdvance);
    }
    kill(client_->pid(), kept.signal_number);
    ASSERT_TRUE(wait_until([&] { return is_stopped(client_->pid()); }, 5s)) << "did not stop";
    if (!kept.pressed_before)
        press_or_release(true);
    if (!kept.still_held)
        press_or_release(false);
    std::this_thread::sleep_for(1500ms);
    kill(client_->pid(), SIGCONT);
    ASSERT_TRUE(wait_until([&] { return !is_stopped(client_->pid()); }, 5s));
    // Input counts from when the program runs again and takes SIGCONT, a
    // moment after the system continued it: the window answers once it has.
    ASSERT_TRUE(x_.ping());
    std::this_thread::sleep_for(1s);
    if (kept.still_held)
        press_or_release(false);
    x_.auto_repeat(false);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(stream(peer), before) << "input kept while stopped drove";
    tap(peer, kA);
    EXPECT_EQ(stream_after_last_tap(peer), before + tap_bytes(kAdvance) + tap_bytes(kLeft));
}

INSTANTIATE_TEST_SUITE_P(
    Ending, StaleInput,
    ::testing::Values(KeptInput{"ATapDuringCtrlZ", SIGTSTP, Holder::Pointer, false, false},
                      KeptInput{"AKeyTapDuringCtrlZ", SIGTSTP, Holder::Key, false, false},
                      KeptInput{"ATapDuringSigstop", SIGSTOP, Holder::Pointer, false, false},
                      KeptInput{"APressHeldAcrossSigstop", SIGSTOP, Holder::Pointer, true, false},
                      KeptInput{"AKeyHeldAcrossCtrlZ", SIGTSTP, Holder::Key, true, false},
                      KeptInput{"AHoldLetGoDuringCtrlZ", SIGTSTP, Holder::Pointer, false, true},
                      KeptInput{"AKeyHoldLetGoDuringCtrlZ", SIGTSTP, Holder::Key, false, true}),
    CaseName());
