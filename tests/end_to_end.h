// Drives the built program under a private X server with real pointer and
// key events, against a peer on a loopback address.
#ifndef OSPRINE_TESTS_END_TO_END_H
#define OSPRINE_TESTS_END_TO_END_H

#include "client.h"
#include "harness.h"
#include "peer.h"
#include "xdriver.h"

#include <memory>

namespace osprine_test {

// Where the window's widgets are, window-relative: the connection bar is
// 29 pixels high below a 66-pixel banner, and the pad fills the bottom 275
// pixels in three rows of five 80-pixel columns.
constexpr int kBarY = 85;
constexpr int kEntryX = 100;
constexpr int kJoinX = 300;

struct Spot {
    int x, y;
};

constexpr Spot pad(int column, int row)
{
    return {80 * column + 40, 125 + (275 * row) / 3 + 45};
}

constexpr Spot kA = pad(2, 0), kB = pad(2, 2), kL = pad(1, 1), kR = pad(3, 1), kC = pad(2, 1);
constexpr Spot kDiagonals[] = {pad(1, 0), pad(3, 0), pad(1, 2), pad(3, 2)};

inline const std::string kReplyLine = "Receive Message : Client <--- Server \n \n";

inline std::string header(const std::string &address)
{
    return "Entry contents (IP) : " + address + " \nconnect ! \n";
}

class EndToEnd : public ::testing::Test {
  protected:
    void SetUp() override { start({OSPRINE_BINARY}); }

    // Starts the program (argv, its path first) and waits for its window.
    void start(const std::vector<std::string> &argv, std::chrono::milliseconds timeout = 10s)
    {
        client_ = std::make_unique<Client>(argv, dir_);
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
        ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size(), 2s));
    }

    // Presses at spot and waits until the peer holds `expect` more bytes.
    void press(const Peer &peer, Spot spot, std::size_t expect)
    {
        const std::size_t before = peer.received().size();
        x_.press(spot.x, spot.y);
        ASSERT_TRUE(peer.wait_for_bytes(before + expect, 5s));
    }

    void release(const Peer &peer, std::size_t expect)
    {
        const std::size_t before = peer.received().size();
        x_.release();
        ASSERT_TRUE(peer.wait_for_bytes(before + expect, 5s));
    }

    void tap(const Peer &peer, Spot spot, std::size_t motion)
    {
        press(peer, spot, motion);
        release(peer, motion == 0 ? 0 : 11);
    }

    std::string stream(const Peer &peer) const { return peer.received().substr(kGreeting.size()); }

    TempDir dir_;
    std::unique_ptr<Client> client_;
    XDriver x_;
};

} // namespace osprine_test

#endif
