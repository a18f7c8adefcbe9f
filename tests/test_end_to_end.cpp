// The built program under a private X server, driven by real pointer and key
// events against a peer on a loopback address. Console output and the bytes
// on the wire are compared exactly.
#include "end_to_end.h"

#include <csignal>
#include <sys/wait.h>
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

    press(peer, kA, 14);
    // Holding sends nothing more.
    usleep(400 * 1000);
    EXPECT_EQ(stream(peer), "SIGNAL_ADVANCE");
    release(peer, 11);
    EXPECT_EQ(stream(peer), "SIGNAL_ADVANCESIGNAL_STOP");

    tap(peer, kA, 14);
    tap(peer, kL, 11);
    tap(peer, kB, 11);
    tap(peer, kR, 12);
    for (Spot diagonal : kDiagonals)
        tap(peer, diagonal, 0);
    tap(peer, kC, 0);
    // A second JOIN does nothing; the last tap proves every event before it was handled.
    x_.click(kJoinX, kBarY);
    tap(peer, kA, 14);

    EXPECT_EQ(stream(peer), "SIGNAL_ADVANCESIGNAL_STOP"
                            "SIGNAL_ADVANCESIGNAL_STOP"
                            "SIGNAL_LEFTSIGNAL_STOP"
                            "SIGNAL_DOWNSIGNAL_STOP"
                            "SIGNAL_RIGHTSIGNAL_STOP"
                            "SIGNAL_ADVANCESIGNAL_STOP");
    EXPECT_EQ(client_->out(), header("127.0.8.1") + kReplyLine +
                                  "SIGNAL_ADVANCE\nSIGNAL_STOP\n"
                                  "SIGNAL_ADVANCE\nSIGNAL_STOP\n"
                                  "SIGNAL_LEFT\nSIGNAL_STOP\n"
                                  "SIGNAL_DOWN\nSIGNAL_STOP\n"
                                  "SIGNAL_RIGHT\nSIGNAL_STOP\n"
                                  "SIGNAL_ADVANCE\nSIGNAL_STOP\n");
}

TEST_F(EndToEnd, ReleaseAfterDraggingOffTheButtonStillStops)
{
    Peer peer("127.0.8.2");
    join(peer);
    press(peer, kB, 11);
    x_.move(kR.x, kR.y);
    x_.move(390, 10);
    release(peer, 11);
    EXPECT_EQ(stream(peer), "SIGNAL_DOWNSIGNAL_STOP");
    EXPECT_EQ(client_->out(), header("127.0.8.2") + kReplyLine + "SIGNAL_DOWN\nSIGNAL_STOP\n");
}

TEST_F(EndToEnd, ClosingTheWindowEndsTheProgramAndTheLink)
{
    Peer peer("127.0.8.3");
    join(peer);
    tap(peer, kL, 11);
    x_.close_window();
    const int status = client_->wait_exit(5s);
    ASSERT_NE(status, -1) << "the program outlived its window";
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(peer.wait_for_close(2s));
    EXPECT_EQ(stream(peer), "SIGNAL_LEFTSIGNAL_STOP");
    EXPECT_EQ(client_->out(), header("127.0.8.3") + kReplyLine + "SIGNAL_LEFT\nSIGNAL_STOP\n");
}

TEST_F(EndToEnd, ConsoleOutputSurvivesTermination)
{
    Peer peer("127.0.8.4");
    join(peer);
    tap(peer, kR, 12);
    kill(client_->pid(), SIGTERM);
    const int status = client_->wait_exit(5s);
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(client_->out(), header("127.0.8.4") + kReplyLine + "SIGNAL_RIGHT\nSIGNAL_STOP\n");
}

TEST_F(EndToEnd, FailedJoinLeavesTheWindowUsable)
{
    // Nothing listens here: the connect is refused.
    press_join("127.0.8.5");
    x_.click(kA.x, kA.y);
    const std::string expected = header("127.0.8.5") +
                                 "error. 2\nReceive Message : Server <--- Client \n \n" +
                                 "SIGNAL_ADVANCE\nSIGNAL_STOP\n";
    EXPECT_TRUE(client_->wait_for_output(expected));
    EXPECT_EQ(client_->out(), expected);
}
