// The link to the device once JOIN has opened it: the commands' writes,
// what waits to go out, and the link's loss. The window never waits for the
// device: a command the device cannot take yet waits here, whole.
#ifndef OSPRINE_LINK_H
#define OSPRINE_LINK_H

#include <glib.h>

#include <cstddef>

// The commands that wait to go out, oldest first; the first may have begun
// to go out. Motions and stops alternate, so a few places are enough: a
// token begun, a stop, a motion.
class CommandQueue {
  public:
    // A motion, then the stop that ends it. A motion that has not begun to
    // go out when its stop comes is dropped with it: nothing may move after
    // it was let go, and the stream still alternates.
    void motion(const char *token);
    void stop(const char *token);

    bool empty() const { return count_ == 0; }
    // The bytes that go out next: the rest of the first token.
    const char *next(std::size_t *length) const;
    // n bytes of next() went out.
    void sent(std::size_t n);
    void clear();

  private:
    void push(const char *token, bool is_stop);
    static constexpr std::size_t kPlaces = 4;
    struct Waiting {
        const char *token;
        bool is_stop;
    } waiting_[kPlaces] = {};
    std::size_t count_ = 0;
    std::size_t begun_ = 0; // bytes of the first token already out
};

// Told once, when the link is found lost, why; the reason lives only as long
// as the call.
using LinkLost = void (*)(const char *reason);

// How long the device may take nothing while commands wait before the link
// counts as lost.
constexpr int kLinkStallMs = 2000;

// From now on commands go to the connected socket fd, without blocking;
// lost is told when the device closes or resets the link, or stalls.
void link_begin(int fd, LinkLost lost);

// Whether commands go out: the link has begun and is not lost.
bool link_is_up();

// Sends a motion or the stop, as CommandQueue orders them. Before the link
// begins, or once it is lost, nothing goes out.
void link_send_motion(const char *token);
void link_send_stop(const char *token);

// The clock the stall is timed by, in microseconds (g_get_monotonic_time
// when null); a test gives one of its own, and applies the rule itself
// after moving it on.
using LinkClock = gint64 (*)();
void link_set_clock(LinkClock now);
// The stall rule now: the link is lost when a command has waited and the
// device taken nothing for kLinkStallMs. Runs by itself while commands wait.
void link_check_stall();

// The program is about to end or stop: one more try, without waiting, at
// what waits. True when nothing is left waiting.
bool link_flush_now();

#endif
