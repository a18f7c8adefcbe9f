#include "link.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <glib-unix.h>
#include <glib/gi18n-lib.h>
#include <sys/socket.h>

void CommandQueue::push(const char *token, bool is_stop)
{
    // Alternating commands never fill it; anything else has no place.
    if (count_ < kPlaces)
        waiting_[count_++] = {token, is_stop};
}

void CommandQueue::motion(const char *token)
{
    push(token, false);
}

void CommandQueue::stop(const char *token)
{
    if (count_ > 0) {
        const Waiting &last = waiting_[count_ - 1];
        if (!last.is_stop && !(count_ == 1 && begun_ > 0)) {
            count_--;
            return;
        }
    }
    push(token, true);
}

const char *CommandQueue::next(std::size_t *length) const
{
    if (count_ == 0) {
        *length = 0;
        return nullptr;
    }
    *length = strlen(waiting_[0].token) - begun_;
    return waiting_[0].token + begun_;
}

void CommandQueue::sent(std::size_t n)
{
    if (count_ == 0)
        return;
    begun_ += n;
    if (begun_ < strlen(waiting_[0].token))
        return;
    for (std::size_t i = 1; i < count_; i++)
        waiting_[i - 1] = waiting_[i];
    count_--;
    begun_ = 0;
}

void CommandQueue::clear()
{
    count_ = 0;
    begun_ = 0;
}

namespace {

int link_fd = -1;
LinkLost on_lost = nullptr;
// Commands go out; the loss has been told.
bool writing = false, told = false;
CommandQueue queue;
guint read_watch = 0, write_watch = 0, stall_timer = 0;
// When the device last took a byte, or the first command began to wait.
gint64 last_progress = 0;
LinkClock clock_now = g_get_monotonic_time;

void drop_source(guint *id)
{
    if (*id != 0)
        g_source_remove(*id);
    *id = 0;
}

void tell_lost(const char *reason)
{
    if (told)
        return;
    told = true;
    if (on_lost != nullptr)
        on_lost(reason);
}

// The device can take no more: what waits is dropped, and the link is ended
// with a reset, so that what the system still holds for the device (a
// motion, perhaps) never reaches it late. A device stops when its link ends.
void give_up(const char *reason)
{
    writing = false;
    queue.clear();
    drop_source(&write_watch);
    drop_source(&stall_timer);
    sockaddr unspec{};
    unspec.sa_family = AF_UNSPEC;
    static_cast<void>(connect(link_fd, &unspec, sizeof unspec));
    tell_lost(reason);
}

void flush();

gboolean on_writable(gint /*fd*/, GIOCondition /*condition*/, gpointer /*data*/)
{
    write_watch = 0;
    flush();
    return G_SOURCE_REMOVE;
}

gboolean on_stall_timer(gpointer /*data*/)
{
    stall_timer = 0;
    link_check_stall();
    return G_SOURCE_REMOVE;
}

// Whatever began a wait (a full socket, or a command queued behind one that
// waits), while anything waits the device is watched for room and the stall
// is timed from when it last took a byte; once nothing waits, neither.
void watch_waiting()
{
    if (!writing || queue.empty()) {
        drop_source(&write_watch);
        drop_source(&stall_timer);
        return;
    }
    if (write_watch == 0)
        write_watch =
            g_unix_fd_add(link_fd, static_cast<GIOCondition>(G_IO_OUT | G_IO_ERR | G_IO_HUP),
                          on_writable, nullptr);
    if (stall_timer == 0) {
        const gint64 idle_ms = (clock_now() - last_progress) / 1000;
        const gint64 left_ms = CLAMP(kLinkStallMs - idle_ms, 0, kLinkStallMs);
        stall_timer = g_timeout_add(static_cast<guint>(left_ms), on_stall_timer, nullptr);
    }
}

// Writes all that waits, in order, as far as the device takes it now.
void flush()
{
    while (writing && !queue.empty()) {
        std::size_t length = 0;
        const char *bytes = queue.next(&length);
        const ssize_t n = send(link_fd, bytes, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            queue.sent(static_cast<std::size_t>(n));
            last_progress = clock_now();
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            break;
        } else if (n < 0 && errno != EINTR) {
            give_up(g_strerror(errno));
            return;
        }
    }
    watch_waiting();
}

// The device closed or reset the link, or sent more after its reply: what
// it sends is read and dropped, so that nothing can fill up or stall.
gboolean on_readable(gint /*fd*/, GIOCondition /*condition*/, gpointer /*data*/)
{
    char dropped[65536];
    const ssize_t n = recv(link_fd, dropped, sizeof dropped, MSG_DONTWAIT);
    const bool open = n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR));
    if (open && !told)
        return G_SOURCE_CONTINUE;
    read_watch = 0;
    // A device that only closed its end may still read: commands go on
    // going out, and fail quietly once the link is gone.
    if (!open)
        tell_lost(n == 0 ? _("the device closed it") : g_strerror(errno));
    return G_SOURCE_REMOVE;
}

void send_or_queue(const char *token, bool is_stop)
{
    if (!writing)
        return;
    // The stall is timed from the moment something begins to wait.
    if (queue.empty())
        last_progress = clock_now();
    if (is_stop)
        queue.stop(token);
    else
        queue.motion(token);
    // Behind what already waits for room nothing can go out before it; a
    // stop that took its motion back may leave nothing waiting at all.
    if (write_watch == 0)
        flush();
    else
        watch_waiting();
}

} // namespace

void link_begin(int fd, LinkLost lost)
{
    drop_source(&read_watch);
    drop_source(&write_watch);
    drop_source(&stall_timer);
    link_fd = fd;
    on_lost = lost;
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    writing = true;
    told = false;
    queue.clear();
    read_watch = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                               on_readable, nullptr);
}

bool link_is_up()
{
    return writing && !told;
}

void link_send_motion(const char *token)
{
    send_or_queue(token, false);
}

void link_send_stop(const char *token)
{
    send_or_queue(token, true);
}

void link_set_clock(LinkClock now)
{
    clock_now = now != nullptr ? now : g_get_monotonic_time;
}

void link_check_stall()
{
    if (!writing || queue.empty())
        return;
    const gint64 idle_ms = (clock_now() - last_progress) / 1000;
    if (idle_ms >= kLinkStallMs) {
        // TRANSLATORS: why the link was lost: the device took no commands.
        gchar *reason =
            g_strdup_printf(_("the device took nothing for %d seconds"), kLinkStallMs / 1000);
        give_up(reason);
        g_free(reason);
        return;
    }
    drop_source(&stall_timer);
    watch_waiting();
}

bool link_flush_now()
{
    flush();
    return queue.empty();
}
