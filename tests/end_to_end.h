// Drives the built program under a private X server with real pointer and
// key events, against a peer on a loopback address.
#ifndef OSPRINE_TESTS_END_TO_END_H
#define OSPRINE_TESTS_END_TO_END_H

#include "client.h"
#include "expected.h"
#include "harness.h"
#include "peer.h"
#include "xdriver.h"

#include <memory>
#include <sys/wait.h>
#include <utility>

namespace osprine_test {

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override { start({program_under_test()}); }

    // The program complains of nothing, unless the test is about a complaint.
    void TearDown() override
    {
        if (client_ != nullptr && !stderr_may_hold_output_) {
            EXPECT_EQ(client_->err(), "") << "the program wrote to its standard error";
        }
    }

    // Starts the program (argv, its path first) and waits for its window.
    void start(const std::vector<std::string> &argv,
               std::chrono::milliseconds timeout = kWindowDeadline,
               const Client::Options &options = {})
    {
        client_ = std::make_unique<Client>(argv, dir_, options);
        ASSERT_GT(client_->pid(), 0) << "cannot start " << argv[0];
        ASSERT_TRUE(x_.find_window(client_->pid(), timeout)) << "no window appeared";
    }

    // Types text into the entry and presses JOIN.
    void press_join(const std::string &text)
    {
        x_.click(kEntryX, kBarY);
        x_.type(text);
        x_.click(kJoinX, kBarY);
    }

    // Waits until the window's title names the address joined: JOIN is over,
    // and what is clicked or typed from now on counts.
    void wait_until_joined(const std::string &address)
    {
        const std::string ending = " – " + address;
        ASSERT_TRUE(wait_until(
            [&] {
                const std::string title = x_.title();
                return title.size() > ending.size() &&
                       title.compare(title.size() - ending.size(), ending.size(), ending) == 0;
            },
            15s))
            << "JOIN did not end: " << x_.title();
    }

    void join(const Peer &peer)
    {
        press_join(peer.address());
        wait_until_joined(peer.address());
        ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size(), 5s));
    }

    // Presses at spot and waits until its motion token has arrived.
    void press(const Peer &peer, Spot spot) { press(peer, spot, spot.motion.size()); }

    // Presses the pointer on a spot and waits for `expect` more bytes (a
    // stop of what something else held comes before the motion).
    void press(const Peer &peer, Spot spot, std::size_t expect)
    {
        const std::size_t before = peer.received().size();
        x_.press(spot.x, spot.y);
        ASSERT_TRUE(peer.wait_for_bytes(before + expect, 5s)) << peer.received();
    }

    // Releases the pointer and waits for `expect` more bytes.
    void release(const Peer &peer, std::size_t expect = kStop.size())
    {
        const std::size_t before = peer.received().size();
        x_.release();
        ASSERT_TRUE(peer.wait_for_bytes(before + expect, 5s)) << peer.received();
    }

    void tap(const Peer &peer, Spot spot)
    {
        press(peer, spot);
        release(peer, spot.motion.empty() ? 0 : kStop.size());
    }

    // Taps L last, so that everything sent before has arrived once its
    // tokens have; the stream after the greeting, that tap included.
    std::string stream_after_last_tap(const Peer &peer)
    {
        tap(peer, kL);
        return stream(peer);
    }

    static std::string stream(const Peer &peer) { return peer.received().substr(kGreeting.size()); }

    // The program's console lines leave from a thread of their own, a moment
    // after the bytes they echo: waits until the console holds all of
    // `expected`, then compares.
    void expect_console(const std::string &expected) const
    {
        wait_until([&] { return client_->out().size() >= expected.size(); }, 5s);
        EXPECT_EQ(client_->out(), expected);
    }

    // Closes the window as a window manager does; the program must end at
    // once with status 0.
    void close_and_expect_exit(std::chrono::milliseconds timeout = 5s)
    {
        x_.close_window();
        const int status = client_->wait_exit(timeout);
        ASSERT_NE(status, -1) << "the program outlived its window";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    }

    TempDir dir_;
    std::unique_ptr<Client> client_;
    bool stderr_may_hold_output_ = false;
    XDriver x_;
};

} // namespace osprine_test

#endif
