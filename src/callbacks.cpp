#include "callbacks.h"

#include "console.h"
#include "interface.h"

#include <gdk/gdkkeysyms.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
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
char message[1024] = "Server <--- Client \n";
struct sockaddr_in serv_addr;

constexpr uint16_t kPort = 9000;
// How long JOIN waits for the connect, and then for the reply.
constexpr int kConnectTimeoutMs = 5000;
constexpr int kReplyTimeoutMs = 5000;

// Waits for events on fd until timeout_ms has passed, across interruptions.
// Returns poll's result: 0 on time-out.
int poll_until(int fd, short events, int timeout_ms)
{
    const gint64 deadline = g_get_monotonic_time() + gint64{timeout_ms} * 1000;
    for (;;) {
        const gint64 left_ms = (deadline - g_get_monotonic_time()) / 1000;
        pollfd pfd{fd, events, 0};
        const int rc = poll(&pfd, 1, left_ms > 0 ? static_cast<int>(left_ms) : 0);
        if (rc != -1 || errno != EINTR)
            return rc;
    }
}

// connect() that gives up after timeout_ms. A socket whose connect timed out
// is disconnected, so that a late answer cannot open the link behind the
// user's back and later writes fail at once.
bool connect_bounded(int fd, const sockaddr_in &addr, int timeout_ms)
{
    if (fd < 0)
        return false;
    const int flags = fcntl(fd, F_GETFL);
    if (flags == -1 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) == -1)
        return false;

    bool connected = connect(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) == 0;
    if (!connected && errno == EINPROGRESS) {
        if (poll_until(fd, POLLOUT, timeout_ms) > 0) {
            int error = 0;
            socklen_t len = sizeof error;
            connected = getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
        } else {
            sockaddr unspec{};
            unspec.sa_family = AF_UNSPEC;
            static_cast<void>(connect(fd, &unspec, sizeof unspec));
        }
    }
    fcntl(fd, F_SETFL, flags);
    return connected;
}

// One read of at most len bytes that gives up after timeout_ms.
ssize_t read_bounded(int fd, char *buf, size_t len, int timeout_ms)
{
    if (poll_until(fd, POLLIN, timeout_ms) <= 0)
        return -1;
    return read(fd, buf, len);
}

// Writes fail quietly: a dead link must neither raise SIGPIPE nor be retried.
void write_link(const char *bytes)
{
    send(sock, bytes, strlen(bytes), MSG_NOSIGNAL);
}

void send_token(const char *token)
{
    console_printf("%s\n", token);
    // Before JOIN sock is still 0, which is not a link.
    if (flag_master != 0)
        write_link(token);
}

// The direction button whose motion token went out last, before its stop;
// null while stopped. Pointer, keys and accessible actions all go through
// it, so the stream always alternates motion and stop.
GtkWidget *moving = nullptr;

// The pad button (or JOIN) that a key holds down, and that key.
GtkWidget *key_button = nullptr;
guint16 key_code = 0;

void start_motion(GtkWidget *button, const char *token)
{
    if (moving == button)
        return;
    // A new direction lets go of the old one first: its stop goes out. The
    // button's own gtk_button_released() is deprecated (and hidden under
    // GTK_DISABLE_DEPRECATED); emitting the signal by name is what it does.
    if (moving != nullptr)
        g_signal_emit_by_name(moving, "released");
    send_token(token);
    moving = button;
}

void end_motion(const GtkWidget *button)
{
    // A release of what no longer moves (the pointer let go after a key took
    // over, or an accessible release without a press) sends nothing.
    if (moving != button)
        return;
    moving = nullptr;
    send_token("SIGNAL_STOP");
}

void release_key_hold()
{
    GtkWidget *held = key_button;
    key_button = nullptr;
    key_code = 0;
    if (held != nullptr)
        g_signal_emit_by_name(held, "released");
}

// Whatever holds a direction lets go of it.
void release_all()
{
    release_key_hold();
    if (moving != nullptr)
        g_signal_emit_by_name(moving, "released");
}

// The pad's buttons are the only widgets in its table that take the focus.
bool is_pad_button(GtkWidget *widget)
{
    return widget != nullptr && gtk_widget_get_parent(widget) == table1;
}

// The button that a key presses: the arrows hold the four directions, except
// in the entry, where they are the entry's; Space and Enter press the focused
// pad button or JOIN.
GtkWidget *key_target(guint keyval)
{
    GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(window1));
    switch (keyval) {
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
        return button2;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
        return button8;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
        return focus == entry_ip ? nullptr : button4;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
        return focus == entry_ip ? nullptr : button6;
    case GDK_KEY_space:
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        return focus == button_join || is_pad_button(focus) ? focus : nullptr;
    default:
        return nullptr;
    }
}

} // namespace

void on_button_join_pressed(GtkButton * /*button*/, gpointer /*user_data*/)
{
    if (flag_master == 1)
        return;
    flag_master = 1;

    const gchar *entry_text = gtk_entry_get_text(GTK_ENTRY(get_edit()));
    // Shown, never obeyed: a pasted text may hold a terminal's controls.
    gchar *shown_text = console_escaped(entry_text, FALSE);
    console_printf("Entry contents (IP) : %s \n", shown_text);
    g_free(shown_text);
    console_printf("connect ! \n");

    sock = socket(PF_INET, SOCK_STREAM, 0);
    if (sock == -1) {
        console_printf("error. 1\n");
    } else {
        // Each token must leave at once, not wait behind the previous one.
        const int one = 1;
        setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }

    // One text, one machine: four decimal parts without leading zeros, and
    // nothing else but white space around them. inet_addr would also take
    // octal and hexadecimal parts, fewer parts and trailing words, each of
    // which dials some other machine.
    gchar *address = g_strstrip(g_strdup(entry_text));
    in_addr dialled{};
    const bool is_address = inet_pton(AF_INET, address, &dialled) == 1;
    g_free(address);

    memset(&serv_addr, 0, sizeof serv_addr);
    serv_addr.sin_family = AF_INET;
    serv_addr.sin_addr.s_addr = is_address ? dialled.s_addr : htonl(INADDR_NONE);
    serv_addr.sin_port = htons(kPort);

    // Not an address: no connection is attempted.
    const bool linked = is_address && connect_bounded(sock, serv_addr, kConnectTimeoutMs);
    if (!linked)
        console_printf("error. 2\n");

    write_link(message);

    // A socket whose connect failed reads as an empty stream on Linux; that
    // is no reply, so the greeting is what gets printed.
    const ssize_t n =
        linked ? read_bounded(sock, message, sizeof message - 1, kReplyTimeoutMs) : -1;
    if (n >= 0)
        message[n] = '\0';

    // Shown, never obeyed: no device can move the cursor, change colours,
    // retitle the terminal or write lines that look like the program's own.
    gchar *reply = console_escaped(message, TRUE);
    console_printf("Receive Message : %s \n", reply);
    g_free(reply);
}

void on_button_join_released(GtkButton * /*button*/, gpointer /*user_data*/) {}

void on_button1_pressed(GtkButton * /*button*/, gpointer /*user_data*/) {}
void on_button1_released(GtkButton * /*button*/, gpointer /*user_data*/) {}

void on_button4_pressed(GtkButton * /*button*/, gpointer /*user_data*/)
{
    start_motion(button4, "SIGNAL_LEFT");
}
void on_button4_released(GtkButton * /*button*/, gpointer /*user_data*/)
{
    end_motion(button4);
}

void on_button7_pressed(GtkButton * /*button*/, gpointer /*user_data*/) {}
void on_button7_released(GtkButton * /*button*/, gpointer /*user_data*/) {}

void on_button2_pressed(GtkButton * /*button*/, gpointer /*user_data*/)
{
    start_motion(button2, "SIGNAL_ADVANCE");
}
void on_button2_released(GtkButton * /*button*/, gpointer /*user_data*/)
{
    end_motion(button2);
}

void on_button5_pressed(GtkButton * /*button*/, gpointer /*user_data*/) {}
void on_button5_released(GtkButton * /*button*/, gpointer /*user_data*/) {}

void on_button8_pressed(GtkButton * /*button*/, gpointer /*user_data*/)
{
    start_motion(button8, "SIGNAL_DOWN");
}
void on_button8_released(GtkButton * /*button*/, gpointer /*user_data*/)
{
    end_motion(button8);
}

void on_button3_pressed(GtkButton * /*button*/, gpointer /*user_data*/) {}
void on_button3_released(GtkButton * /*button*/, gpointer /*user_data*/) {}

void on_button6_pressed(GtkButton * /*button*/, gpointer /*user_data*/)
{
    start_motion(button6, "SIGNAL_RIGHT");
}
void on_button6_released(GtkButton * /*button*/, gpointer /*user_data*/)
{
    end_motion(button6);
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
    GtkWidget *target = key_target(event->keyval);
    if (target == nullptr)
        return FALSE;
    // Up and Down in the entry would move the focus to the pad, where the
    // next one would drive: they do nothing there.
    if (gtk_window_get_focus(GTK_WINDOW(window1)) == entry_ip)
        return TRUE;
    // The key's own auto-repeat presses nothing more.
    if (key_button != nullptr && event->hardware_keycode == key_code)
        return TRUE;
    release_key_hold();
    key_button = target;
    key_code = event->hardware_keycode;
    g_signal_emit_by_name(target, "pressed");
    // Looks pressed while held, as under the pointer.
    gtk_widget_set_state(target, GTK_STATE_ACTIVE);
    return TRUE;
}

gboolean on_window1_key_release_event(GtkWidget * /*widget*/, GdkEventKey *event,
                                      gpointer /*user_data*/)
{
    if (key_button == nullptr || event->hardware_keycode != key_code)
        return FALSE;
    release_key_hold();
    return TRUE;
}

gboolean on_window1_focus_out_event(GtkWidget * /*widget*/, GdkEventFocus * /*event*/,
                                    gpointer /*user_data*/)
{
    // Keys pressed elsewhere never reach this window: let go of the one held.
    release_key_hold();
    return FALSE;
}

gboolean on_window1_window_state_event(GtkWidget * /*widget*/, GdkEventWindowState *event,
                                       gpointer /*user_data*/)
{
    if ((event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0)
        release_all();
    return FALSE;
}

// Also when the window closes: it is unmapped before it goes, so a held
// direction's stop goes out before the program ends.
void on_window1_unmap(GtkWidget * /*widget*/, gpointer /*user_data*/)
{
    release_all();
}

void stop_driving()
{
    release_all();
}

void stop_driving_at_exit()
{
    // The display may be gone: no signal is emitted, the stop goes out as is.
    if (moving == nullptr)
        return;
    moving = nullptr;
    send_token("SIGNAL_STOP");
}

void on_window1_destroy(GtkObject * /*object*/, gpointer /*user_data*/)
{
    gtk_main_quit();
}
