// The built program under a private X server, driven by real pointer and key
// events against a peer on a loopback address. Console output and the bytes
// on the wire are compared exactly.
#include "end_to_end.h"

#include <gtk/gtk.h>
#if GTK_CHECK_VERSION(3, 0, 0)
#include <X11/extensions/XInput2.h>
#endif

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace osprine_test;

TEST_F(EndToEnd, WindowOpensAt400By400WithItsTitle)
{
    EXPECT_EQ(x_.width(), 400);
    EXPECT_EQ(x_.height(), 400);
    EXPECT_EQ(x_.title(), "Osprine V1 (Linux)");
}

TEST_F(EndToEnd, PressAndHoldSendsOneTokenAtPressAndOneAtRelease)
{
    Peer peer(address());
    join(peer);

    press(peer, kA);
    // Holding sends nothing more: the release's stop comes right behind the motion.
    std::this_thread::sleep_for(400ms);
    release(peer);
    EXPECT_EQ(stream(peer), tap_bytes(kAdvance));

    for (Spot spot : {kA, kL, kB, kR})
        tap(peer, spot);
    for (Spot corner : kCorners)
        tap(peer, corner);
    tap(peer, kC);
    // A second JOIN does nothing.
    x_.click(kJoinX, kBarY);

    EXPECT_EQ(stream_after_last_tap(peer), tap_bytes(kAdvance) + tap_bytes(kAdvance) +
                                               tap_bytes(kLeft) + tap_bytes(kDown) +
                                               tap_bytes(kRight) + tap_bytes(kLeft));
    expect_console(header(address()) + reply_line(kReply) + tap_lines(kAdvance) +
                   tap_lines(kAdvance) + tap_lines(kLeft) + tap_lines(kDown) + tap_lines(kRight) +
                   tap_lines(kLeft));
}

TEST_F(EndToEnd, ReleaseAfterDraggingOffTheButtonStillStops)
{
    Peer peer(address());
    join(peer);
    press(peer, kB);
    x_.move(kR.x, kR.y);
    x_.move(390, 10);
    release(peer);
    EXPECT_EQ(stream(peer), tap_bytes(kDown));
    expect_console(header(address()) + reply_line(kReply) + tap_lines(kDown));
}

TEST_F(EndToEnd, ClosingTheWindowEndsTheProgramAndTheLink)
{
    Peer peer(address());
    join(peer);
    tap(peer, kL);
    close_and_expect_exit();
    EXPECT_TRUE(peer.wait_for_close(5s));
    EXPECT_EQ(stream(peer), tap_bytes(kLeft));
    expect_console(header(address()) + reply_line(kReply) + tap_lines(kLeft));
}

TEST_F(EndToEnd, ConsoleOutputSurvivesTermination)
{
    Peer peer(address());
    join(peer);
    tap(peer, kR);
    kill(client_->pid(), SIGTERM);
    const int status = client_->wait_exit(5s);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFSIGNALED(status));
    expect_console(header(address()) + reply_line(kReply) + tap_lines(kRight));
}

// An X input device goes away while the pointer holds A (a second mouse
// unplugged, which XInput 2 reports): GTK 3 tells the program, and since
// the toolkit does not say which pointer holds, the hold stops. The next
// press drives. GTK+ 2 is told nothing.
TEST_F(EndToEnd, APointerDeviceGoingAwayStopsAPointerHold)
{
#if !GTK_CHECK_VERSION(3, 0, 0)
    GTEST_SKIP() << "GTK+ 2 is not told when an input device goes away";
#else
    Peer peer(address());
    join(peer);
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XIAddMasterInfo add{XIAddMaster, const_cast<char *>("osprine test"), True, True};
    XIChangeHierarchy(display, reinterpret_cast<XIAnyHierarchyChangeInfo *>(&add), 1);
    XSync(display, False);
    int count = 0, added = -1;
    XIDeviceInfo *devices = XIQueryDevice(display, XIAllMasterDevices, &count);
    for (int i = 0; i < count; i++)
        if (devices[i].use == XIMasterPointer &&
            std::string(devices[i].name) == "osprine test pointer")
            added = devices[i].deviceid;
    XIFreeDeviceInfo(devices);
    ASSERT_GE(added, 0) << "the server made no second pointer";
    std::this_thread::sleep_for(300ms);
    press(peer, kA);
    XIRemoveMasterInfo remove{XIRemoveMaster, added, XIFloating, 0, 0};
    XIChangeHierarchy(display, reinterpret_cast<XIAnyHierarchyChangeInfo *>(&remove), 1);
    XSync(display, False);
    XCloseDisplay(display);
    EXPECT_TRUE(peer.wait_for_bytes(kGreeting.size() + tap_bytes(kAdvance).size(), 2s))
        << "the hold outlived a pointer that went away: " << stream(peer);
    x_.release();
    std::this_thread::sleep_for(200ms);
    tap(peer, kA);
    EXPECT_EQ(stream_after_last_tap(peer),
              tap_bytes(kAdvance) + tap_bytes(kAdvance) + tap_bytes(kLeft));
#endif
}

namespace {

// Arabic ahead of French: the toolkit lays the window out from right to left,
// with the French texts.
class RightToLeft : public EndToEnd {
  protected:
    void SetUp() override
    {
        start({program_under_test()}, kWindowDeadline, {language_environment("ar:fr")});
    }
};

// At 192 dpi, as a desktop's settings give it.
class HighResolution : public EndToEnd {
  protected:
    void SetUp() override
    {
        x_.font_dpi(192);
        EndToEnd::SetUp();
    }
};

} // namespace

TEST_F(RightToLeft, TheBarMirrorsAndThePadDrivesTheWayItLooks)
{
    Peer peer(address());
    // The entry is on the right, JOIN on the left.
    x_.click(400 - kEntryX, kBarY);
    x_.type(address());
    x_.click(400 - kJoinX, kBarY);
    ASSERT_TRUE(client_->wait_for_output("Receive Message")) << client_->out();
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size(), 5s));
    tap(peer, kL);
    tap(peer, kR);
    EXPECT_EQ(stream(peer), tap_bytes(kLeft) + tap_bytes(kRight));
    EXPECT_EQ(x_.title(), "Osprine V1 (Linux) – Télécommande – " + address());
}

TEST_F(HighResolution, TheWindowAndItsPartsAreTwiceAsLarge)
{
    EXPECT_EQ(x_.width(), 800);
    EXPECT_EQ(x_.height(), 800);
    Peer peer(address());
    x_.click(2 * kEntryX, 2 * kBarY);
    x_.type(address());
    x_.click(2 * kJoinX, 2 * kBarY);
    ASSERT_TRUE(client_->wait_for_output("Receive Message")) << client_->out();
    tap(peer, {2 * kA.x, 2 * kA.y, kA.motion});
    tap(peer, {2 * kR.x, 2 * kR.y, kR.motion});
    EXPECT_EQ(stream(peer), tap_bytes(kAdvance) + tap_bytes(kRight));
}
