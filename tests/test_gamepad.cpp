// Gamepads, end to end: the real program reads stand-in event nodes (FIFOs
// carrying real input_event records; a preloaded library answers the evdev
// requests as the kernel would for real devices), and the wire is compared
// byte for byte.
#include "end_to_end.h"
#include "standin.h"

#include <X11/keysym.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <libevdev/libevdev-uinput.h>
#include <libevdev/libevdev.h>
#include <linux/input.h>
#include <map>
#include <memory>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace osprine_test;

namespace {

class Gamepad : public EndToEnd {
  protected:
    void SetUp() override { start({program_under_test()}, kWindowDeadline, with_standin()); }

    // Sends a frame and waits for `expect` more bytes at the peer.
    static void frame(const Peer &peer, Node &node, std::initializer_list<Event> events,
                      std::size_t expect)
    {
        const std::size_t before = peer.received().size();
        node.frame(events);
        ASSERT_TRUE(peer.wait_for_bytes(before + expect, 5s)) << stream(peer);
    }
};

constexpr int kMin = -32768, kMax = 32767;

} // namespace

TEST_F(Gamepad, TheDpadAndTheStickHoldEachDirection)
{
    Peer peer(address());
    join(peer);
    Node pad("xbox360");
    ASSERT_TRUE(pad.taken_up(client_->pid()));
    const struct {
        unsigned short code;
        int value;
        std::string_view motion;
    } holds[] = {{ABS_HAT0Y, -1, kAdvance}, {ABS_HAT0Y, 1, kDown},   {ABS_HAT0X, -1, kLeft},
                 {ABS_HAT0X, 1, kRight},    {ABS_Y, kMin, kAdvance}, {ABS_Y, kMax, kDown},
                 {ABS_X, kMin, kLeft},      {ABS_X, kMax, kRight}};
    std::string expected;
    for (const auto &h : holds) {
        frame(peer, pad, {{EV_ABS, h.code, h.value}}, h.motion.size());
        frame(peer, pad, {{EV_ABS, h.code, 0}}, kStop.size());
        expected += tap_bytes(h.motion);
    }
    EXPECT_EQ(stream_after_last_tap(peer), expected + tap_bytes(kLeft));
}

// Both axes of one report reach the stick's rule together: one direction,
// the farther axis's (where the rule draws its lines is the rule tables').
TEST_F(Gamepad, BothAxesOfAReportHoldOneDirection)
{
    Peer peer(address());
    join(peer);
    Node pad("xbox360");
    ASSERT_TRUE(pad.taken_up(client_->pid()));
    frame(peer, pad, {{EV_ABS, ABS_X, kMax}, {EV_ABS, ABS_Y, kMin / 4 * 3}}, kRight.size());
    frame(peer, pad, {{EV_ABS, ABS_X, 0}, {EV_ABS, ABS_Y, 0}}, kStop.size());
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kRight) + tap_bytes(kLeft));
}

// Each pad's own ranges: a DualShock 4's 0..255 sticks and hat, a Joy-Con's
// D-pad of buttons, a flight stick's 10-bit axes and hat.
TEST_F(Gamepad, EachKindDrivesInItsOwnRange)
{
    Peer peer(address());
    join(peer);
    Node ds4("ds4"), joycon("joycon"), flight("flightstick");
    ASSERT_TRUE(ds4.taken_up(client_->pid()));
    ASSERT_TRUE(joycon.taken_up(client_->pid()));
    ASSERT_TRUE(flight.taken_up(client_->pid()));
    frame(peer, ds4, {{EV_ABS, ABS_Y, 0}}, kAdvance.size());
    frame(peer, ds4, {{EV_ABS, ABS_Y, 128}}, kStop.size());
    frame(peer, ds4, {{EV_ABS, ABS_HAT0X, 1}}, kRight.size());
    frame(peer, ds4, {{EV_ABS, ABS_HAT0X, 0}}, kStop.size());
    frame(peer, joycon, {{EV_KEY, BTN_DPAD_DOWN, 1}}, kDown.size());
    frame(peer, joycon, {{EV_KEY, BTN_DPAD_DOWN, 0}}, kStop.size());
    frame(peer, flight, {{EV_ABS, ABS_X, 0}}, kLeft.size());
    frame(peer, flight, {{EV_ABS, ABS_X, 512}}, kStop.size());
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kAdvance) + tap_bytes(kRight) +
                                               tap_bytes(kDown) + tap_bytes(kLeft) +
                                               tap_bytes(kLeft));
}

// One direction is held at a time, whatever holds it: the newest wins, and
// the centre stops only what it still holds.
TEST_F(Gamepad, SharesTheOneHeldDirectionWithOtherPadsThePointerAndKeys)
{
    Peer peer(address());
    join(peer);
    x_.focus();
    x_.click(kC.x, kC.y);
    Node first("xbox360"), second("ds4");
    ASSERT_TRUE(first.taken_up(client_->pid()));
    ASSERT_TRUE(second.taken_up(client_->pid()));
    frame(peer, first, {{EV_ABS, ABS_HAT0Y, -1}}, kAdvance.size());
    frame(peer, second, {{EV_ABS, ABS_HAT0X, -1}}, kStop.size() + kLeft.size());
    first.frame({{EV_ABS, ABS_HAT0Y, 0}}); // holds nothing any more: no stop
    frame(peer, second, {{EV_ABS, ABS_HAT0X, 0}}, kStop.size());
    // The pointer takes over from a pad, and a key from the pointer.
    frame(peer, first, {{EV_ABS, ABS_X, kMax}}, kRight.size());
    press(peer, kB, kStop.size() + kDown.size());
    first.frame({{EV_ABS, ABS_X, 0}});
    release(peer);
    frame(peer, first, {{EV_ABS, ABS_Y, kMax}}, kDown.size());
    const std::size_t before = peer.received().size();
    x_.key_down(XK_Up);
    ASSERT_TRUE(peer.wait_for_bytes(before + kStop.size() + kAdvance.size(), 5s));
    x_.key_up(XK_Up);
    ASSERT_TRUE(peer.wait_for_bytes(before + kStop.size() + tap_bytes(kAdvance).size(), 5s));
    first.frame({{EV_ABS, ABS_Y, 0}});
    EXPECT_EQ(stream_after_last_tap(peer),
              tap_bytes(kAdvance) + tap_bytes(kLeft) + tap_bytes(kRight) + tap_bytes(kDown) +
                  tap_bytes(kDown) + tap_bytes(kAdvance) + tap_bytes(kLeft));
}

TEST_F(Gamepad, UnpluggingWhileHeldStops)
{
    Peer peer(address());
    join(peer);
    Node pad("xbox360");
    ASSERT_TRUE(pad.taken_up(client_->pid()));
    frame(peer, pad, {{EV_ABS, ABS_HAT0X, 1}}, kRight.size());
    pad.unplug();
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size() + tap_bytes(kRight).size(), 5s))
        << stream(peer);
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kRight) + tap_bytes(kLeft));
}

// A node the program may not open yet is taken up once access is granted.
TEST_F(Gamepad, ANodeIsTakenUpWhenAccessIsGrantedLate)
{
    Peer peer(address());
    join(peer);
    Node pad("xbox360", 0000);
    EXPECT_TRUE(pad.left_alone(client_->pid())) << "opened without access";
    pad.allow();
    ASSERT_TRUE(pad.taken_up(client_->pid()));
    frame(peer, pad, {{EV_ABS, ABS_HAT0Y, 1}}, kDown.size());
    frame(peer, pad, {{EV_ABS, ABS_HAT0Y, 0}}, kStop.size());
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kDown) + tap_bytes(kLeft));
    EXPECT_EQ(client_->err(), "") << "a refused node printed something";
}

// After SYN_DROPPED the program catches up with the device's state before
// it sends anything: the hat let go and the stick pushed left meanwhile.
TEST_F(Gamepad, DroppedEventsAreResynchronisedFromTheDevice)
{
    Peer peer(address());
    join(peer);
    Node pad("xbox360");
    ASSERT_TRUE(pad.taken_up(client_->pid()));
    frame(peer, pad, {{EV_ABS, ABS_HAT0Y, -1}}, kAdvance.size());
    const std::size_t before = peer.received().size();
    pad.drop_and_change({{EV_ABS, ABS_HAT0Y, 0}, {EV_ABS, ABS_X, kMin}});
    ASSERT_TRUE(peer.wait_for_bytes(before + kStop.size() + kLeft.size(), 5s)) << stream(peer);
    frame(peer, pad, {{EV_ABS, ABS_X, 0}}, kStop.size());
    EXPECT_EQ(stream_after_last_tap(peer),
              tap_bytes(kAdvance) + tap_bytes(kLeft) + tap_bytes(kLeft));
}

// Only pads and sticks are taken up, as the desktop's input stack tells
// them apart: keyboards, mice, touchpads, a tablet's button pad and a pad's
// motion sensors and touchpad are left alone (not held open), and nothing
// they do reaches the wire. Every kind is classified in test_rules.cpp.
TEST_F(Gamepad, OnlyPadsAndSticksAreTakenUp)
{
    Peer peer(address());
    join(peer);
    const struct {
        const char *kind;
        bool pad;
    } nodes[] = {{"xbox360", true},    {"dualsense", true},   {"keyboard", false},
                 {"mouse", false},     {"touchpad", false},   {"tabletpad", false},
                 {"ds4motion", false}, {"ds4touchpad", false}};
    std::vector<std::unique_ptr<Node>> others;
    for (const auto &n : nodes) {
        auto node = std::make_unique<Node>(n.kind);
        if (n.pad)
            EXPECT_TRUE(node->taken_up(client_->pid())) << n.kind << " was not taken up";
        else
            EXPECT_TRUE(node->left_alone(client_->pid())) << n.kind << " was taken up";
        if (!n.pad)
            others.push_back(std::move(node));
    }
    // What the others would send, were they read: full tilts, taps, touches.
    for (const auto &other : others)
        EXPECT_FALSE(other->held_by(client_->pid()));
    Node pad("xbox360");
    ASSERT_TRUE(pad.taken_up(client_->pid()));
    frame(peer, pad, {{EV_ABS, ABS_HAT0Y, -1}}, kAdvance.size());
    frame(peer, pad, {{EV_ABS, ABS_HAT0Y, 0}}, kStop.size());
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kAdvance) + tap_bytes(kLeft));
}

// Nothing drives from rest: a pad's axes whose range has no middle and an
// axis seen at an end when the pad is taken up (as a pedal rests; a stick
// held there cannot be told from one) never drive; a hat and a D-pad held
// when a pad is plugged in drive only once let go and pushed again.
TEST_F(Gamepad, NothingDrivesFromRest)
{
    Peer peer(address());
    join(peer);
    // The pad of a tablet from before its kernel marked it as one: its 0..1
    // axes rest at 0, one end of their range, and toggle with its rings.
    Node tablet("oldtabletpad");
    ASSERT_TRUE(tablet.taken_up(client_->pid()));
    for (const int v : {1, 0, 1, 0})
        tablet.frame({{EV_ABS, ABS_X, v}, {EV_ABS, ABS_Y, v}, {EV_KEY, BTN_BASE, v}});
    // Plugged in pushed: a stick at its end, a hat and a D-pad held.
    Node stick("xbox360", 0660, {{EV_ABS, ABS_Y, kMin}});
    Node hat("ds4", 0660, {{EV_ABS, ABS_HAT0X, 1}});
    Node dpad("joycon", 0660, {{EV_KEY, BTN_DPAD_DOWN, 1}});
    ASSERT_TRUE(stick.taken_up(client_->pid()));
    ASSERT_TRUE(hat.taken_up(client_->pid()));
    ASSERT_TRUE(dpad.taken_up(client_->pid()));
    // Still held, reported again along with other changes: nothing.
    stick.frame({{EV_ABS, ABS_Y, kMin + 10}, {EV_ABS, ABS_RX, 500}});
    hat.frame({{EV_ABS, ABS_HAT0X, 1}, {EV_ABS, ABS_Z, 40}});
    dpad.frame({{EV_KEY, BTN_DPAD_DOWN, 1}, {EV_KEY, BTN_TL, 1}});
    // Let go (nothing to stop), then pushed again: the hat and the D-pad
    // drive; the axis that rested at its end does not, through its middle
    // to either end.
    for (const int y : {0, kMin, 0, kMax, 0})
        stick.frame({{EV_ABS, ABS_Y, y}});
    ASSERT_TRUE(stick.read_by_program());
    hat.frame({{EV_ABS, ABS_HAT0X, 0}});
    frame(peer, hat, {{EV_ABS, ABS_HAT0X, 1}}, kRight.size());
    frame(peer, hat, {{EV_ABS, ABS_HAT0X, 0}}, kStop.size());
    dpad.frame({{EV_KEY, BTN_DPAD_DOWN, 0}});
    frame(peer, dpad, {{EV_KEY, BTN_DPAD_DOWN, 1}}, kDown.size());
    frame(peer, dpad, {{EV_KEY, BTN_DPAD_DOWN, 0}}, kStop.size());
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kRight) + tap_bytes(kDown) + tap_bytes(kLeft));
}

// Ten thousand events in one burst: the stream stays well-formed and ends
// stopped, and the window still answers.
TEST_F(Gamepad, ABurstOfTenThousandEventsLeavesAWellFormedStream)
{
    Peer peer(address());
    join(peer);
    Node pad("xbox360");
    ASSERT_TRUE(pad.taken_up(client_->pid()));
    std::string burst;
    const int values[] = {-1, 0, 1, 0};
    for (int i = 0; i < 5000; i++) {
        burst +=
            Node::record({EV_ABS, static_cast<unsigned short>(i % 8 < 4 ? ABS_HAT0X : ABS_HAT0Y),
                          values[i % 4]});
        burst += Node::record({EV_SYN, SYN_REPORT, 0});
    }
    pad.send(burst);
    // 5000 frames, 2500 of them a motion and 2500 a stop.
    const std::size_t expected_tokens = 5000;
    ASSERT_TRUE(
        wait_until([&] { return decode_stream(stream(peer)).size() >= expected_tokens; }, 30s))
        << decode_stream(stream(peer)).size();
    const std::vector<std::string> tokens = decode_stream(stream(peer));
    for (std::size_t i = 0; i < tokens.size(); i++)
        ASSERT_EQ(tokens[i] == "SIGNAL_STOP", i % 2 == 1) << "token " << i << ": " << tokens[i];
    close_and_expect_exit(10s);
}

// Minimising lets go, as it does for the pointer, and no pad drives while
// the window is minimised; once it is shown again, what a pad still holds
// drives only after it has been let go. Losing the focus changes nothing.
TEST_F(Gamepad, MinimisedMeansHandsOffLosingTheFocusDoesNot)
{
    Peer peer(address());
    join(peer);
    Node pad("xbox360");
    ASSERT_TRUE(pad.taken_up(client_->pid()));
    x_.focus();
    frame(peer, pad, {{EV_ABS, ABS_Y, kMin}}, kAdvance.size());
    x_.focus_elsewhere();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(stream(peer), kAdvance) << "the focus going elsewhere stopped the pad";
    x_.minimise();
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size() + tap_bytes(kAdvance).size(), 5s))
        << stream(peer);
    // Hidden: pushes, taps and let-gos drive nothing.
    Node other("ds4");
    ASSERT_TRUE(other.taken_up(client_->pid()));
    pad.frame({{EV_ABS, ABS_Y, 0}});
    pad.frame({{EV_ABS, ABS_X, kMax}});
    other.frame({{EV_ABS, ABS_HAT0Y, 1}});
    other.frame({{EV_ABS, ABS_HAT0Y, 0}});
    ASSERT_TRUE(pad.read_by_program() && other.read_by_program());
    x_.restore();
    ASSERT_TRUE(x_.ping()) << "the program did not answer";
    // Shown again with the stick still pushed right: nothing, until it is
    // let go and pushed again.
    pad.frame({{EV_ABS, ABS_X, kMax - 5}});
    pad.frame({{EV_ABS, ABS_X, 0}});
    frame(peer, pad, {{EV_ABS, ABS_X, kMax}}, kRight.size());
    frame(peer, pad, {{EV_ABS, ABS_X, 0}}, kStop.size());
    EXPECT_EQ(stream_after_last_tap(peer),
              tap_bytes(kAdvance) + tap_bytes(kRight) + tap_bytes(kLeft));
}

// A pad at rest when the window comes back arms at once: its very first push
// drives.
TEST_F(Gamepad, AtRestWhenTheWindowComesBackItsFirstPushDrives)
{
    Peer peer(address());
    join(peer);
    Node pad("xbox360");
    ASSERT_TRUE(pad.taken_up(client_->pid()));
    x_.minimise();
    x_.restore();
    ASSERT_TRUE(x_.ping()) << "the program did not answer";
    frame(peer, pad, {{EV_ABS, ABS_HAT0Y, 1}}, kDown.size());
    frame(peer, pad, {{EV_ABS, ABS_HAT0Y, 0}}, kStop.size());
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kDown) + tap_bytes(kLeft));
}

// A pad plugged in before the program starts is taken up too.
TEST(GamepadAtStartUp, APadPresentAtStartUpDrives)
{
    Node pad("xbox360");
    TempDir dir;
    Peer peer(address());
    XDriver x;
    Client client({program_under_test()}, dir, with_standin());
    ASSERT_TRUE(x.find_window(client.pid(), kWindowDeadline));
    ASSERT_TRUE(pad.taken_up(client.pid()));
    x.click(kEntryX, kBarY);
    x.type(address());
    x.click(kJoinX, kBarY);
    ASSERT_TRUE(client.wait_for_output("Receive Message"));
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size(), 5s));
    pad.frame({{EV_ABS, ABS_HAT0X, -1}});
    pad.frame({{EV_ABS, ABS_HAT0X, 0}});
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size() + tap_bytes(kLeft).size(), 5s));
    EXPECT_EQ(peer.received().substr(kGreeting.size()), tap_bytes(kLeft));
}

// The D-pad outranks the stick while both are held; the console shows the
// tokens as for the pointer, and nothing else.
TEST_F(Gamepad, TheDpadOutranksTheStickAndTheConsoleShowsTheTokens)
{
    Peer peer(address());
    join(peer);
    Node pad("xbox360");
    ASSERT_TRUE(pad.taken_up(client_->pid()));
    frame(peer, pad, {{EV_ABS, ABS_X, kMin}}, kLeft.size());
    frame(peer, pad, {{EV_ABS, ABS_HAT0Y, -1}}, kStop.size() + kAdvance.size());
    frame(peer, pad, {{EV_ABS, ABS_HAT0Y, 0}}, kStop.size() + kLeft.size());
    frame(peer, pad, {{EV_ABS, ABS_X, 0}}, kStop.size());
    const std::string taps = tap_bytes(kLeft) + tap_bytes(kAdvance) + tap_bytes(kLeft);
    EXPECT_EQ(stream(peer), taps);
    expect_console(header(address()) + reply_line(kReply) + tap_lines(kLeft) + tap_lines(kAdvance) +
                   tap_lines(kLeft));
}

// Before JOIN a gamepad prints its tokens, as the pad does, and reaches no
// device.
TEST_F(Gamepad, BeforeJoinItPrintsItsTokens)
{
    Node pad("ds4");
    ASSERT_TRUE(pad.taken_up(client_->pid()));
    pad.frame({{EV_ABS, ABS_HAT0Y, 1}});
    pad.frame({{EV_ABS, ABS_HAT0Y, 0}});
    ASSERT_TRUE(client_->wait_for_output(tap_lines(kDown))) << client_->out();
    Peer peer(address());
    join(peer);
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kLeft));
    expect_console(tap_lines(kDown) + header(address()) + reply_line(kReply) + tap_lines(kLeft));
}

// On a machine with /dev/uinput: a virtual gamepad made by the kernel, read
// through a link in the program's input directory.
TEST_F(Gamepad, AVirtualGamepadFromUinputDrives)
{
    const int uinput = open("/dev/uinput", O_RDWR | O_CLOEXEC);
    if (uinput < 0)
        GTEST_SKIP() << "no /dev/uinput here (" << strerror(errno)
                     << "): the stand-in nodes cover the kernel's part";
    libevdev *device = libevdev_new();
    libevdev_set_name(device, "osprine test pad");
    const input_absinfo hat{0, -1, 1, 0, 0, 0};
    libevdev_enable_event_code(device, EV_KEY, BTN_SOUTH, nullptr);
    libevdev_enable_event_code(device, EV_ABS, ABS_HAT0X, &hat);
    libevdev_enable_event_code(device, EV_ABS, ABS_HAT0Y, &hat);
    libevdev_uinput *virtual_pad = nullptr;
    ASSERT_EQ(libevdev_uinput_create_from_device(device, uinput, &virtual_pad), 0);
    const std::string link =
        std::string(OSPRINE_TEST_INPUT) + "/event-" + std::to_string(getpid()) + "-uinput";
    ASSERT_EQ(symlink(libevdev_uinput_get_devnode(virtual_pad), link.c_str()), 0);
    Peer peer(address());
    join(peer);
    // Until the program has opened the node.
    const std::string node = std::filesystem::canonical(libevdev_uinput_get_devnode(virtual_pad));
    const std::string fds = "/proc/" + std::to_string(client_->pid()) + "/fd";
    ASSERT_TRUE(wait_until([&] {
        std::error_code error;
        for (const auto &fd : std::filesystem::directory_iterator(fds, error))
            if (std::filesystem::read_symlink(fd.path(), error) == node)
                return true;
        return false;
    })) << "the program did not open "
        << node;
    libevdev_uinput_write_event(virtual_pad, EV_ABS, ABS_HAT0X, 1);
    libevdev_uinput_write_event(virtual_pad, EV_SYN, SYN_REPORT, 0);
    libevdev_uinput_write_event(virtual_pad, EV_ABS, ABS_HAT0X, 0);
    libevdev_uinput_write_event(virtual_pad, EV_SYN, SYN_REPORT, 0);
    EXPECT_TRUE(peer.wait_for_bytes(kGreeting.size() + tap_bytes(kRight).size(), 5s));
    EXPECT_EQ(stream(peer), tap_bytes(kRight));
    unlink(link.c_str());
    libevdev_uinput_destroy(virtual_pad);
    libevdev_free(device);
    close(uinput);
}

// What a pad does while JOIN waits reaches nothing, then or afterwards; a
// direction still held when the wait ends is held from then on.
TEST_F(Gamepad, WhatAPadDidWhileJoinWaitedIsDropped)
{
    Node pad("xbox360");
    ASSERT_TRUE(pad.taken_up(client_->pid()));
    Peer peer(address(), {PeerScript::Mode::Silent});
    press_join(address());
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size(), 5s)) << "JOIN did not start";
    pad.frame({{EV_ABS, ABS_HAT0Y, -1}});
    pad.frame({{EV_ABS, ABS_HAT0Y, 0}});
    pad.frame({{EV_ABS, ABS_X, kMax}});
    wait_until_joined(address());
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size() + kRight.size(), 5s)) << stream(peer);
    frame(peer, pad, {{EV_ABS, ABS_X, 0}}, kStop.size());
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kRight) + tap_bytes(kLeft));
}

// Only an axis that rests in its middle drives: a wheel's clutch, resting at
// its end (255), pressed through its middle to the floor and let go, sends
// nothing; the wheel itself steers.
TEST_F(Gamepad, AWheelSteersItsPedalsNeverDrive)
{
    Peer peer(address());
    join(peer);
    Node wheel("g29");
    ASSERT_TRUE(wheel.taken_up(client_->pid()));
    for (const int clutch : {200, 128, 40, 0, 60, 128, 230, 255})
        wheel.frame({{EV_ABS, ABS_Y, clutch}});
    ASSERT_TRUE(wheel.read_by_program());
    frame(peer, wheel, {{EV_ABS, ABS_X, 0}}, kLeft.size());
    frame(peer, wheel, {{EV_ABS, ABS_X, 32768}}, kStop.size());
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kLeft) + tap_bytes(kLeft));
}

// Before its first report a DualShock 4 reads 0, the end of its sticks'
// range: where they rest is what that report says.
TEST_F(Gamepad, APadRestsWhereItsFirstReportSays)
{
    Peer peer(address());
    join(peer);
    Node ds4("ds4", 0660,
             {{EV_ABS, ABS_X, 0}, {EV_ABS, ABS_Y, 0}, {EV_ABS, ABS_RX, 0}, {EV_ABS, ABS_RY, 0}});
    ASSERT_TRUE(ds4.taken_up(client_->pid()));
    ds4.frame(
        {{EV_ABS, ABS_X, 128}, {EV_ABS, ABS_Y, 128}, {EV_ABS, ABS_RX, 128}, {EV_ABS, ABS_RY, 128}});
    frame(peer, ds4, {{EV_ABS, ABS_Y, 0}}, kAdvance.size());
    frame(peer, ds4, {{EV_ABS, ABS_Y, 128}}, kStop.size());
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kAdvance) + tap_bytes(kLeft));
}

// Hats by their range: a Nunchuk's stick (-120..120, up positive) trembles
// in its neutral zone without a word and drives when pushed; a Balance
// Board's weights (0..65535) never drive.
TEST_F(Gamepad, HatsByTheirRange)
{
    Peer peer(address());
    join(peer);
    Node nunchuk("nunchuk"), board("balanceboard");
    ASSERT_TRUE(nunchuk.taken_up(client_->pid()));
    ASSERT_TRUE(board.taken_up(client_->pid()));
    for (const int v : {3, -2, 4, 0})
        nunchuk.frame({{EV_ABS, ABS_HAT0X, v}, {EV_ABS, ABS_HAT0Y, -v}});
    for (const int weight : {9000, 21000, 20500, 0})
        board.frame({{EV_ABS, ABS_HAT0X, weight},
                     {EV_ABS, ABS_HAT0Y, weight},
                     {EV_ABS, ABS_HAT1X, weight / 2},
                     {EV_ABS, ABS_HAT1Y, weight / 3}});
    ASSERT_TRUE(nunchuk.read_by_program() && board.read_by_program());
    frame(peer, nunchuk, {{EV_ABS, ABS_HAT0Y, 110}}, kAdvance.size());
    frame(peer, nunchuk, {{EV_ABS, ABS_HAT0Y, 2}}, kStop.size());
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kAdvance) + tap_bytes(kLeft));
}

// D-pads of buttons: a dance pad's BTN_TRIGGER_HAPPY1..4 and a Wii Remote's
// arrow keys, each with its stop.
TEST_F(Gamepad, DpadsOfButtonsAndOfKeys)
{
    Peer peer(address());
    join(peer);
    Node dance("dancepad"), remote("wiiremote");
    ASSERT_TRUE(dance.taken_up(client_->pid()));
    ASSERT_TRUE(remote.taken_up(client_->pid()));
    frame(peer, dance, {{EV_KEY, BTN_TRIGGER_HAPPY3, 1}}, kAdvance.size());
    frame(peer, dance, {{EV_KEY, BTN_TRIGGER_HAPPY3, 0}}, kStop.size());
    frame(peer, remote, {{EV_KEY, KEY_RIGHT, 1}}, kRight.size());
    frame(peer, remote, {{EV_KEY, KEY_RIGHT, 0}}, kStop.size());
    EXPECT_EQ(stream_after_last_tap(peer),
              tap_bytes(kAdvance) + tap_bytes(kRight) + tap_bytes(kLeft));
}

// A Joy-Con R alone drives with its stick, on ABS_RX and ABS_RY; its motion
// sensors are left alone.
TEST_F(Gamepad, AJoyConRAloneDrivesWithItsStick)
{
    Peer peer(address());
    join(peer);
    Node joycon("joyconr"), imu("joyconrimu");
    ASSERT_TRUE(joycon.taken_up(client_->pid()));
    EXPECT_TRUE(imu.left_alone(client_->pid()));
    frame(peer, joycon, {{EV_ABS, ABS_RY, 32767}}, kDown.size());
    frame(peer, joycon, {{EV_ABS, ABS_RY, 300}}, kStop.size());
    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kDown) + tap_bytes(kLeft));
}
