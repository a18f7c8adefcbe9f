#include "callbacks.h"

#include "announce.h"
#include "console.h"
#include "drive.h"
#include "gamepad.h"
#include "interface.h"
#include "join_wait.h"
#include "keyboard.h"
#include "keys.h"
#include "link.h"
#include "link_view.h"
#include "osprine_protocol.h"
#include "signals.h"
#include "toolkit.h"

#include <glib/gi18n-lib.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

int sock = 0;
int flag_master = 0;

namespace {

// The greeting goes out from this buffer and the reply is read into it. A
// JOIN that gets no reply leaves the greeting in place, which is why the
// greeting is what gets printed then.
char message[OSPRINE_REPLY_MAX + 1] = OSPRINE_GREETING_TEXT;
struct sockaddr_in serv_addr;

// How long JOIN waits for the connect, and then for the reply.
constexpr int kConnectTimeoutMs = 5000;
constexpr int kReplyTimeoutMs = 5000;

// How a wait of JOIN's ended.
enum class Waited { Ready, TimedOut, Ended, DisplayLost };

// Waits for events on fd until timeout_ms has passed, across interruptions
// and stops. An ending signal or the display going away ends the wait at
// once: the program is about to end, and must send nothing more.
Waited wait_for(int fd, short events, int timeout_ms, int *ending)
{
    const gint64 deadline = g_get_monotonic_time() + gint64{timeout_ms} * 1000;
    const int display_connection = toolkit_display_fd(gdk_display_get_default());
    for (;;) {
        const gint64 left_ms = (deadline - g_get_monotonic_time()) / 1000;
        // The display's connection is watched only for its end.
        pollfd pfds[] = {{fd, events, 0}, {signals_fd(), POLLIN, 0}, {display_connection, 0, 0}};
        const int rc = poll(pfds, 3, left_ms > 0 ? static_cast<int>(left_ms) : 0);
        if (rc == -1 && errno != EINTR)
            return Waited::TimedOut;
        if (rc == 0)
            return Waited::TimedOut;
        if ((pfds[2].revents & (POLLHUP | POLLERR)) != 0)
            return Waited::DisplayLost;
        if ((pfds[1].revents & POLLIN) != 0 && (*ending = signals_take()) != 0)
            return Waited::Ended;
        if (pfds[0].revents != 0)
            return Waited::Ready;
    }
}

// The wait ended because the program is ending: what the console holds
// goes out, and the program ends as it was told to. Nothing is held now.
[[noreturn]] void end_during_wait(Waited waited, int ending)
{
    if (waited == Waited::Ended)
        signals_end_by(ending);
    toolkit_display_lost(gdk_display_get_default());
}

// What a connect that did not open the link gives instead of an errno value.
constexpr int kNoAnswer = -1;

// connect() that gives up after timeout_ms: 0 once connected, otherwise the
// errno value of the failure, or kNoAnswer. A socket whose connect timed out
// is disconnected, so that a late answer cannot open the link behind the
// user's back and later writes fail at once.
int connect_bounded(int fd, const sockaddr_in &addr, int timeout_ms)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) == -1)
        return errno;

    int error =
        connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0 ? 0 : errno;
    if (error == EINPROGRESS) {
        int ending = 0;
        const Waited waited = wait_for(fd, POLLOUT, timeout_ms, &ending);
        if (waited == Waited::Ended || waited == Waited::DisplayLost)
            end_during_wait(waited, ending);
        if (waited == Waited::Ready) {
            socklen_t len = sizeof error;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0)
                error = errno;
        } else {
            error = kNoAnswer;
            sockaddr unspec{};
            unspec.sa_family = AF_UNSPEC;
            static_cast<void>(connect(fd, &unspec, sizeof unspec));
        }
    }
    fcntl(fd, F_SETFL, flags);
    return error;
}

// One read of at most len bytes that gives up after timeout_ms.
ssize_t read_bounded(int fd, char *buf, size_t len, int timeout_ms)
{
    int ending = 0;
    const Waited waited = wait_for(fd, POLLIN, timeout_ms, &ending);
    if (waited == Waited::Ended || waited == Waited::DisplayLost)
        end_during_wait(waited, ending);
    if (waited != Waited::Ready)
        return -1;
    return read(fd, buf, len);
}

constexpr Holder kByPointer{Source::Pointer, 0};

// An assistive technology's action (which comes without an event) that was
// kept for the program while it was stopped. The display server's events of
// that time never come this far.
bool stale_action()
{
    return drive_catching_up() && gtk_get_current_event_time() == GDK_CURRENT_TIME;
}

// The pointer, or an accessible action, holds a pad button, or lets go:
// what it drives is the pad's to say.
void pad_pressed(GtkWidget *button)
{
    if (!stale_action())
        drive_press(pad_direction(button), kByPointer);
}

void pad_released(GtkWidget *button)
{
    drive_release(pad_direction(button), kByPointer);
}

// What the keys land on.
KeyFocus key_focus()
{
    GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(window1));
    if (focus != nullptr && focus == entry_ip)
        return {KeyFocus::Kind::Entry, focus, Direction::Nowhere};
    // The pad's buttons are the only widgets in its table that take the focus.
    if (focus != nullptr && (focus == button_join || gtk_widget_get_parent(focus) == table1))
        return {KeyFocus::Kind::Button, focus, pad_direction(focus)};
    return {KeyFocus::Kind::Other, focus, Direction::Nowhere};
}

// A key or a pad holding a direction makes its button look pressed, as the
// pointer does.
void show_held(Direction direction, Source source, bool held)
{
    GtkWidget *button = pad_button(direction);
    if (button != nullptr && source != Source::Pointer)
        toolkit_show_pressed(button, held);
}

// What a screen reader says as the device is driven, whatever holds it.
struct Spoken {
    Direction direction;
    const char *text;
};

constexpr Spoken kSpoken[] = {
    {Direction::Forward, N_("Driving forward")}, {Direction::Back, N_("Driving back")},
    {Direction::Left, N_("Driving left")},       {Direction::Right, N_("Driving right")},
    {Direction::Nowhere, N_("Stopped")},
};

void say_sent(Direction direction)
{
    for (const Spoken &spoken : kSpoken)
        if (spoken.direction == direction)
            announce(_(spoken.text));
}

// A button that saw the pointer's press and never its release stays down
// for the toolkit, which would take the next press for none; made
// insensitive for a moment, it forgets the press, without a signal.
void forget_press(Direction direction)
{
    GtkWidget *button = pad_button(direction);
    if (button == nullptr || !gtk_widget_is_sensitive(button))
        return;
    gtk_widget_set_sensitive(button, FALSE);
    gtk_widget_set_sensitive(button, TRUE);
}

const DriveFrontEnd kFrontEnd{show_held, gamepad_return, say_sent, forget_press};

// A pointer went away (unplugged, or the seat's last one gone), perhaps
// with its button down: nothing will let go of the hold it made.
void on_pointer_gone()
{
    const Direction held = drive_held();
    drive_release(held, kByPointer);
    if (held != Direction::Nowhere && drive_held() == Direction::Nowhere)
        forget_press(held);
}

// Another client took the keyboard, or gave it back.
void on_keyboard_taken(bool grabbed)
{
    if (grabbed)
        keys_lost();
    else
        keys_regained(keyboard_keys_down());
}

// Addresses that name no single device: why each is refused.
struct RefusedRange {
    uint32_t network, mask;
    const char *reason;
};

constexpr RefusedRange kRefusedRanges[] = {
    // 0.0.0.0 itself dials this very machine.
    {0x00000000, 0xff000000, N_("it stands for this network, not for a device")},
    {0xe0000000, 0xf0000000, N_("it is a multicast address, not a device's")},
    // With the broadcast address 255.255.255.255.
    {0xf0000000, 0xf0000000, N_("it is a reserved or broadcast address, not a device's")},
};

} // namespace

void callbacks_attach(GtkWidget *window)
{
    link_view_attach(window, entry_ip);
    join_wait_attach({window, entry_ip, button_join, table1, button5});
    drive_set_front_end(&kFrontEnd);
    keyboard_watch_grabs(window, on_keyboard_taken, keys_found_down);
    toolkit_watch_pointers_gone(gtk_widget_get_display(window), on_pointer_gone);
}

const char *refused_address(const char *text, in_addr *address)
{
    gchar *stripped = g_strstrip(g_strdup(text));
    const bool is_address = inet_pton(AF_INET, stripped, address) == 1;
    g_free(stripped);
    if (!is_address)
        return _("not an IPv4 address");
    const uint32_t host = ntohl(address->s_addr);
    for (const RefusedRange &range : kRefusedRanges)
        if ((host & range.mask) == range.network)
            return _(range.reason);
    return nullptr;
}

namespace {

// The steps of a JOIN, in the order it takes them.

void print_entry(const char *entry_text)
{
    // Shown, never obeyed: a pasted text may hold a terminal's controls.
    gchar *shown_text = console_escaped(entry_text, FALSE);
    console_printf("Entry contents (IP) : %s \n", shown_text);
    g_free(shown_text);
    console_printf("connect ! \n");
}

// The link's socket; the errno value when none could be made.
int open_socket()
{
    sock = socket(PF_INET, SOCK_STREAM, 0);
    if (sock == -1) {
        const int error = errno;
        console_printf("error. 1\n");
        return error;
    }
    // Each token must leave at once, not wait behind the previous one.
    const int one = 1;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return 0;
}

// 0 once connected to the device at address, or why not (an errno value,
// or kNoAnswer). A text that names no device is not dialled.
int connect_device(int socket_error, const char *refused, in_addr address)
{
    memset(&serv_addr, 0, sizeof serv_addr);
    serv_addr.sin_family = AF_INET;
    serv_addr.sin_addr.s_addr = refused == nullptr ? address.s_addr : htonl(INADDR_NONE);
    serv_addr.sin_port = htons(OSPRINE_PORT);
    int error = socket_error;
    if (sock != -1)
        error = refused == nullptr ? connect_bounded(sock, serv_addr, kConnectTimeoutMs) : EINVAL;
    if (error != 0)
        console_printf("error. 2\n");
    return error;
}

// The greeting out, and the one reply read into message: its length, or
// -1 when none came. A socket whose connect failed reads as an empty stream
// on Linux; that is no reply, so the greeting is what gets printed.
ssize_t greet(bool linked)
{
    // Before JOIN sock is 0, standard input: never the link. A dead link
    // fails quietly, without SIGPIPE.
    if (sock > 0)
        static_cast<void>(send(sock, message, strlen(message), MSG_NOSIGNAL));
    const ssize_t n =
        linked ? read_bounded(sock, message, sizeof message - 1, kReplyTimeoutMs) : -1;
    if (n >= 0)
        message[n] = '\0';
    return n;
}

void print_reply()
{
    // Shown, never obeyed: no device can move the cursor, change colours,
    // retitle the terminal or write lines that look like the program's own.
    gchar *reply = console_escaped(message, TRUE);
    console_printf("Receive Message : %s \n", reply);
    g_free(reply);
}

} // namespace

void on_button_join_pressed(GtkButton * /*button*/, gpointer /*user_data*/)
{
    if (flag_master == 1 || stale_action())
        return;
    // Nothing can be let go while the pad waits insensitive; the stop of a
    // direction held before JOIN is printed only.
    keys_lost();
    drive_join_begins();
    flag_master = 1;

    const gchar *entry_text = gtk_entry_get_text(GTK_ENTRY(get_edit()));
    print_entry(entry_text);
    in_addr address{};
    const char *refused = refused_address(entry_text, &address);
    // The window names the address dialled, or the text when it was none.
    gchar *shown_address =
        refused == nullptr ? g_strstrip(g_strdup(entry_text)) : g_strdup(entry_text);
    show_joining(shown_address);
    g_free(shown_address);
    join_wait_begins();

    const int error = connect_device(open_socket(), refused, address);
    const ssize_t n = greet(error == 0);
    // Commands go out from the moment input drives again.
    if (error == 0) {
        show_link_up();
        link_begin(sock, show_lost);
    }
    // Whatever was given during the wait is dropped before the console says
    // that it is over, so that what comes after the reply line counts.
    join_wait_ends();
    print_reply();
    // The focus moves first: a screen reader's words for it would cut off
    // the outcome's announcement.
    join_wait_done();

    if (error == 0)
        show_joined(n >= 0 ? message : nullptr);
    else
        show_failed(refused != nullptr   ? refused
                    : error == kNoAnswer ? _("no answer within 5 seconds")
                                         : g_strerror(error));
}

void on_button_join_released(GtkButton * /*button*/, gpointer /*user_data*/) {}

void on_button1_pressed(GtkButton * /*button*/, gpointer /*user_data*/) {}
void on_button1_released(GtkButton * /*button*/, gpointer /*user_data*/) {}

void on_button4_pressed(GtkButton * /*button*/, gpointer /*user_data*/)
{
    pad_pressed(button4);
}
void on_button4_released(GtkButton * /*button*/, gpointer /*user_data*/)
{
    pad_released(button4);
}

void on_button7_pressed(GtkButton * /*button*/, gpointer /*user_data*/) {}
void on_button7_released(GtkButton * /*button*/, gpointer /*user_data*/) {}

void on_button2_pressed(GtkButton * /*button*/, gpointer /*user_data*/)
{
    pad_pressed(button2);
}
void on_button2_released(GtkButton * /*button*/, gpointer /*user_data*/)
{
    pad_released(button2);
}

void on_button5_pressed(GtkButton * /*button*/, gpointer /*user_data*/) {}
void on_button5_released(GtkButton * /*button*/, gpointer /*user_data*/) {}

void on_button8_pressed(GtkButton * /*button*/, gpointer /*user_data*/)
{
    pad_pressed(button8);
}
void on_button8_released(GtkButton * /*button*/, gpointer /*user_data*/)
{
    pad_released(button8);
}

void on_button3_pressed(GtkButton * /*button*/, gpointer /*user_data*/) {}
void on_button3_released(GtkButton * /*button*/, gpointer /*user_data*/) {}

void on_button6_pressed(GtkButton * /*button*/, gpointer /*user_data*/)
{
    pad_pressed(button6);
}
void on_button6_released(GtkButton * /*button*/, gpointer /*user_data*/)
{
    pad_released(button6);
}

void on_button9_pressed(GtkButton * /*button*/, gpointer /*user_data*/) {}
void on_button9_released(GtkButton * /*button*/, gpointer /*user_data*/) {}

void on_entry_ip_activate(GtkEntry * /*entry*/, gpointer /*user_data*/)
{
    g_signal_emit_by_name(button_join, "pressed");
    g_signal_emit_by_name(button_join, "released");
}

gboolean on_window1_key_press_event(GtkWidget * /*widget*/, GdkEventKey *event,
                                    gpointer /*user_data*/)
{
    return keys_press(event, key_focus());
}

gboolean on_window1_key_release_event(GtkWidget * /*widget*/, GdkEventKey *event,
                                      gpointer /*user_data*/)
{
    return keys_release(event);
}

gboolean on_window1_focus_out_event(GtkWidget * /*widget*/, GdkEventFocus * /*event*/,
                                    gpointer /*user_data*/)
{
    // Keys pressed elsewhere never reach this window, nor may the held
    // key's release.
    keys_lost();
    // Where nothing says that the window was minimised (Wayland), losing
    // the focus must stand for it.
    if (!toolkit_reports_minimised(gtk_widget_get_display(window1)))
        drive_hide();
    return FALSE;
}

gboolean on_window1_focus_in_event(GtkWidget * /*widget*/, GdkEventFocus * /*event*/,
                                   gpointer /*user_data*/)
{
    keys_regained(keyboard_keys_down());
    if (!toolkit_reports_minimised(gtk_widget_get_display(window1)))
        drive_show();
    return FALSE;
}

gboolean on_window1_window_state_event(GtkWidget * /*widget*/, GdkEventWindowState *event,
                                       gpointer /*user_data*/)
{
    // Minimised or hidden, nobody can see what drives.
    constexpr auto kHidden =
        static_cast<GdkWindowState>(GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_WITHDRAWN);
    if ((event->changed_mask & kHidden) == 0)
        return FALSE;
    if ((event->new_window_state & kHidden) != 0) {
        keys_lost();
        drive_hide();
    } else {
        keys_regained(keyboard_keys_down());
        drive_show();
    }
    return FALSE;
}

// Also when the window closes: it is unmapped before it goes, so a held
// direction's stop goes out before the program ends.
void on_window1_unmap(GtkWidget * /*widget*/, gpointer /*user_data*/)
{
    keys_lost();
    drive_hide();
}

void on_window1_destroy(DestroyedObject * /*object*/, gpointer /*user_data*/)
{
    gtk_main_quit();
}
