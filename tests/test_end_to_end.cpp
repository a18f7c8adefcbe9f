// The built program under a private X server, driven by real pointer and key
// events against a peer on a loopback address. Console output and the bytes
// on the wire are compared exactly.
#include "end_to_end.h"

#include <csignal>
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
    Peer peer("127.0.8.1");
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
    EXPECT_EQ(client_->out(), header("127.0.8.1") + reply_line(kReply) + tap_lines(kAdvance) +
                                  tap_lines(kAdvance) + tap_lines(kLeft) + tap_lines(kDown) +
                                  tap_lines(kRight) + tap_lines(kLeft));
}

TEST_F(EndToEnd, ReleaseAfterDraggingOffTheButtonStillStops)
{
    Peer peer("127.0.8.2");
    join(peer);
    press(peer, kB);
    x_.move(kR.x, kR.y);
    x_.move(390, 10);
    release(peer);
    EXPECT_EQ(stream(peer), tap_bytes(kDown));
    EXPECT_EQ(client_->out(), header("127.0.8.2") + reply_line(kReply) + tap_lines(kDown));
}

TEST_F(EndToEnd, ClosingTheWindowEndsTheProgramAndTheLink)
{
    Peer peer("127.0.8.3");
    join(peer);
    tap(peer, kL);
    x_.close_window();
    const int status = client_->wait_exit(5s);
    ASSERT_NE(status, -1) << "the program outlived its window";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(peer.wait_for_close(5s));
    EXPECT_EQ(stream(peer), tap_bytes(kLeft));
    EXPECT_EQ(client_->out(), header("127.0.8.3") + reply_line(kReply) + tap_lines(kLeft));
}

TEST_F(EndToEnd, ConsoleOutputSurvivesTermination)
{
    Peer peer("127.0.8.4");
    join(peer);
    tap(peer, kR);
    kill(client_->pid(), SIGTERM);
    const int status = client_->wait_exit(5s);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(client_->out(), header("127.0.8.4") + reply_line(kReply) + tap_lines(kRight));
}
