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

namespace osprine_test {

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override { start({OSPRINE_BINARY}); }

    // Starts the program (argv, its path first) and waits for its window.
    void start(const std::vector<std::string> &argv, std::chrono::milliseconds timeout = 10s,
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

    void join(const Peer &peer)
    {
        press_join(peer.address());
        ASSERT_TRUE(client_->wait_for_output("Receive Message")) << client_->out();
        ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size(), 5s));
    }

    // Presses at spot and waits until its motion token has arrived.
    void press(const Peer &peer, Spot spot)
    {
        const std::size_t before = peer.received().size();
        x_.press(spot.x, spot.y);
        ASSERT_TRUE(peer.wait_for_bytes(before + spot.motion.size(), 5s)) << peer.received();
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

    TempDir dir_;
    std::unique_ptr<Client> client_;
    XDriver x_;
};

} // namespace osprine_test

#endif
