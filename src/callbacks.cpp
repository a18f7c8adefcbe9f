#include "callbacks.h"

#include "announce.h"
#include "console.h"
#include "drive.h"
#include "gamepad.h"
#include "interface.h"
#include "osprine_protocol.h"
#include "signals.h"
#include "toolkit.h"

#include <gdk/gdkkeysyms.h>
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

// What the window shows of the link: the address JOIN dialled (or the text
// typed, when it was none), and whether the link is up and not known lost.
gchar *link_address = nullptr;
bool link_up = false;

// The state's icon at the end of the entry; its text is the icon's and the
// entry's tooltip and the entry's accessible description. Takes text.
void show_link(LinkIcon icon, gchar *text)
{
    GtkEntry *entry = GTK_ENTRY(entry_ip);
    toolkit_entry_set_icon(entry, GTK_ENTRY_ICON_SECONDARY, icon);
    gtk_entry_set_icon_tooltip_text(entry, GTK_ENTRY_ICON_SECONDARY, text);
    gtk_widget_set_tooltip_text(entry_ip, text);
    atk_object_set_description(gtk_widget_get_accessible(entry_ip), text);
    announce(text);
    g_free(text);
}

// What the device replied, as the window shows it; null when it sent none.
gchar *device_reply = nullptr;

// The link's texts can be long (a device's reply, an error): their tooltip
// wraps, also inside words, at a width that fits any screen.
constexpr gint kTooltipWidthChars = 60;

void lose_link(const char *reason)
{
    if (!link_up)
        return;
    link_up = false;
    // A device that answers and closes (one that is busy, say) said why.
    show_link(LinkIcon::Disconnect,
              device_reply != nullptr
                  ? g_strdup_printf(_("The link to %s was lost: %s. Start osprine again to join. "
                                      "The device had replied: %s"),
                                    link_address, reason, device_reply)
                  : g_strdup_printf(_("The link to %s was lost: %s. Start osprine again to join."),
                                    link_address, reason));
}

// Writes fail quietly: a dead link must neither raise SIGPIPE nor be retried;
// the window says it is lost.
void write_link(const char *bytes)
{
    // Before JOIN sock is 0, standard input: never the link.
    if (sock <= 0)
        return;
    if (send(sock, bytes, strlen(bytes), MSG_NOSIGNAL) < 0)
        lose_link(g_strerror(errno));
}

// The device closed or reset the link, or sent more after its reply: what
// it sends is read and dropped, so that nothing can fill up or stall.
gboolean on_link_event(GIOChannel * /*channel*/, GIOCondition /*condition*/, gpointer /*data*/)
{
    char dropped[65536];
    const ssize_t n = recv(sock, dropped, sizeof dropped, MSG_DONTWAIT);
    if (n > 0 || (n < 0 && (errno == EAGAIN || errno == EINTR)))
        return link_up ? TRUE : FALSE;
    lose_link(n == 0 ? _("the device closed it") : g_strerror(errno));
    return FALSE;
}

void watch_link()
{
    GIOChannel *channel = g_io_channel_unix_new(sock);
    g_io_add_watch(channel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), on_link_event,
                   nullptr);
    g_io_channel_unref(channel);
}

void set_pad_sensitive(gboolean sensitive)
{
    GList *children = gtk_container_get_children(GTK_CONTAINER(table1));
    for (GList *child = children; child != nullptr; child = child->next)
        if (GTK_IS_BUTTON(child->data))
            gtk_widget_set_sensitive(GTK_WIDGET(child->data), sensitive);
    g_list_free(children);
}

// The busy cursor over the window, or the window's own again.
void show_busy(bool busy)
{
    toolkit_set_busy_cursor(window1, busy);
}

// JOIN is about to block the window: show it, and make sure it is painted
// and the cursor has reached the X server before the wait begins.
void begin_joining()
{
    show_busy(true);
    gtk_editable_set_editable(GTK_EDITABLE(entry_ip), FALSE);
    gtk_widget_set_sensitive(button_join, FALSE);
    set_pad_sensitive(FALSE);
    show_link(LinkIcon::Joining, g_strdup_printf(_("Joining %s…"), link_address));
    gtk_container_check_resize(GTK_CONTAINER(window1));
    toolkit_paint_now(window1);
}

// Every event goes through here: clicks and keys given while JOIN waited,
// which the toolkit sees only once it returns, reach nothing.
void drop_input_given_while_joining(GdkEvent *event, gpointer /*data*/)
{
    if (!toolkit_input_dropped(event))
        gtk_main_do_event(event);
}

// The wait is over, before anything says so: what the display server has
// sent until now was given during the wait, and what the gamepads did
// meanwhile is read and dropped.
void end_of_wait()
{
    if (gtk_widget_get_window(window1) != nullptr) {
        toolkit_drop_input_until_now(window1);
        gdk_event_handler_set(drop_input_given_while_joining, nullptr, nullptr);
    }
    drive_joined();
    gamepad_skip_pending();
}

// The pad takes input again, the arrow keys at once. The focus goes to the
// centre, whose description says how to drive, and which a second Enter or
// Space leaves as it is.
void end_joining()
{
    show_busy(false);
    set_pad_sensitive(TRUE);
    gtk_widget_grab_focus(button5);
}

// How much of a reply the window shows: enough to read, never so much that
// the window's own words go off the screen.
constexpr glong kShownReplyCharacters = 200;

// The reply as the console shows it, without its final line ending, and cut
// to what the window shows.
gchar *reply_for_the_window(const char *reply)
{
    gchar *shown = console_escaped(reply, TRUE);
    const size_t length = strlen(shown);
    if (length >= 1 && shown[length - 1] == '\n')
        shown[length - (length >= 2 && shown[length - 2] == '\r' ? 2 : 1)] = '\0';
    if (g_utf8_strlen(shown, -1) > kShownReplyCharacters) {
        gchar *end = g_utf8_offset_to_pointer(shown, kShownReplyCharacters - 1);
        *end = '\0';
        gchar *cut = g_strconcat(shown, "…", nullptr);
        g_free(shown);
        shown = cut;
    }
    return shown;
}

void show_joined(const char *reply)
{
    link_up = true;
    if (reply != nullptr) {
        gchar *text = reply_for_the_window(reply);
        show_link(LinkIcon::Connect,
                  g_strdup_printf(_("Joined %s. The device replied: %s"), link_address, text));
        if (text[0] != '\0')
            device_reply = text;
        else
            g_free(text);
    } else {
        show_link(LinkIcon::Connect,
                  g_strdup_printf(_("Joined %s. The device sent no reply."), link_address));
    }
    gchar *title = g_strdup_printf("%s – %s", _("Osprine V1 (Linux)"), link_address);
    gtk_window_set_title(GTK_WINDOW(window1), title);
    g_free(title);
    watch_link();
}

void show_failed(const char *reason)
{
    show_link(LinkIcon::Error,
              g_strdup_printf(_("Could not join %s: %s. Start osprine again to join."),
                              link_address, reason));
}

// The key that is down, and what it holds: a direction, or JOIN or a pad
// button that drives nothing, pressed by Space or Enter as the pointer would.
guint16 key_code = 0;
Direction key_direction = Direction::Nowhere;
GtkWidget *key_button = nullptr;

Holder key_holder(guint16 code)
{
    return {Source::Key, GUINT_TO_POINTER(code)};
}

// The button lets go as under the pointer: gtk_button_released() is
// deprecated (and hidden under GTK_DISABLE_DEPRECATED); emitting the signal
// by name is what it does.
void release_key_button()
{
    GtkWidget *button = key_button;
    key_button = nullptr;
    if (button != nullptr)
        g_signal_emit_by_name(button, "released");
}

// The pad's buttons are the only widgets in its table that take the focus.
bool is_pad_button(GtkWidget *widget)
{
    return widget != nullptr && gtk_widget_get_parent(widget) == table1;
}

bool is_activating_key(guint keyval)
{
    return keyval == GDK_KEY_space || keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter ||
           keyval == GDK_KEY_ISO_Enter;
}

constexpr Holder kByButtons{Source::Button, nullptr};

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
    write_link(message);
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
    if (flag_master == 1)
        return;
    // Nothing can be let go while the pad waits insensitive; the stop of a
    // direction held before JOIN is printed only.
    release_key_button();
    drive_release_all(Reason::Joining);
    flag_master = 1;

    const gchar *entry_text = gtk_entry_get_text(GTK_ENTRY(get_edit()));
    print_entry(entry_text);
    in_addr address{};
    const char *refused = refused_address(entry_text, &address);
    // The window names the address dialled, or the text when it was none.
    link_address = refused == nullptr ? g_strstrip(g_strdup(entry_text)) : g_strdup(entry_text);
    begin_joining();

    const int error = connect_device(open_socket(), refused, address);
    const ssize_t n = greet(error == 0);
    // Whatever was given during the wait is dropped before the console says
    // that it is over, so that what comes after the reply line counts.
    end_of_wait();
    print_reply();
    // The focus moves first: a screen reader's words for it would cut off
    // the outcome's announcement.
    end_joining();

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
    drive_press(Direction::Left, kByButtons);
}
void on_button4_released(GtkButton * /*button*/, gpointer /*user_data*/)
{
    drive_release(Direction::Left, kByButtons);
}

void on_button7_pressed(GtkButton * /*button*/, gpointer /*user_data*/) {}
void on_button7_released(GtkButton * /*button*/, gpointer /*user_data*/) {}

void on_button2_pressed(GtkButton * /*button*/, gpointer /*user_data*/)
{
    drive_press(Direction::Forward, kByButtons);
}
void on_button2_released(GtkButton * /*button*/, gpointer /*user_data*/)
{
    drive_release(Direction::Forward, kByButtons);
}

void on_button5_pressed(GtkButton * /*button*/, gpointer /*user_data*/) {}
void on_button5_released(GtkButton * /*button*/, gpointer /*user_data*/) {}

void on_button8_pressed(GtkButton * /*button*/, gpointer /*user_data*/)
{
    drive_press(Direction::Back, kByButtons);
}
void on_button8_released(GtkButton * /*button*/, gpointer /*user_data*/)
{
    drive_release(Direction::Back, kByButtons);
}

void on_button3_pressed(GtkButton * /*button*/, gpointer /*user_data*/) {}
void on_button3_released(GtkButton * /*button*/, gpointer /*user_data*/) {}

void on_button6_pressed(GtkButton * /*button*/, gpointer /*user_data*/)
{
    drive_press(Direction::Right, kByButtons);
}
void on_button6_released(GtkButton * /*button*/, gpointer /*user_data*/)
{
    drive_release(Direction::Right, kByButtons);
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
    GtkWidget *focus = gtk_window_get_focus(GTK_WINDOW(window1));
    Direction direction = direction_of_key(event->keyval);
    GtkWidget *button = nullptr;
    // Enter in the entry joins by the key's value, which the toolkit's key
    // bindings look up in a keymap that Wayland's virtual keyboards (on
    // screen, remote desktops) change under them.
    if (focus == entry_ip && event->keyval != GDK_KEY_space && is_activating_key(event->keyval)) {
        gtk_widget_activate(entry_ip);
        return TRUE;
    }
    if (direction != Direction::Nowhere) {
        // In the entry, Left and Right move the cursor; Up and Down would
        // move the focus to the pad, where the next one would drive: they
        // do nothing there.
        if (focus == entry_ip)
            return direction == Direction::Forward || direction == Direction::Back;
    } else if (is_activating_key(event->keyval) && (focus == button_join || is_pad_button(focus))) {
        direction = direction_of_button(focus);
        if (direction == Direction::Nowhere)
            button = focus;
    } else {
        return FALSE;
    }
    // The key's own auto-repeat presses nothing more, also once the pointer
    // or a pad has taken over, or the program was stopped meanwhile.
    if (event->hardware_keycode == key_code)
        return TRUE;
    release_key_button();
    key_code = event->hardware_keycode;
    key_direction = direction;
    if (button != nullptr) {
        key_button = button;
        g_signal_emit_by_name(button, "pressed");
        // Looks pressed while held, as under the pointer.
        toolkit_show_pressed(button, true);
    } else {
        drive_press(direction, key_holder(key_code));
    }
    return TRUE;
}

gboolean on_window1_key_release_event(GtkWidget * /*widget*/, GdkEventKey *event,
                                      gpointer /*user_data*/)
{
    if (key_code == 0 || event->hardware_keycode != key_code)
        return FALSE;
    key_code = 0;
    release_key_button();
    drive_release(key_direction, key_holder(event->hardware_keycode));
    return TRUE;
}

gboolean on_window1_focus_out_event(GtkWidget * /*widget*/, GdkEventFocus * /*event*/,
                                    gpointer /*user_data*/)
{
    // Keys pressed elsewhere never reach this window, nor may the held
    // key's release: let go of what it holds.
    key_code = 0;
    release_key_button();
    // Where nothing says that the window was minimised (Wayland), losing
    // the focus must stand for it.
    drive_release_all(toolkit_reports_minimised(gtk_widget_get_display(window1)) ? Reason::FocusLost
                                                                                 : Reason::Hidden);
    return FALSE;
}

gboolean on_window1_focus_in_event(GtkWidget * /*widget*/, GdkEventFocus * /*event*/,
                                   gpointer /*user_data*/)
{
    if (!toolkit_reports_minimised(gtk_widget_get_display(window1)))
        drive_shown();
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
        release_key_button();
        drive_release_all(Reason::Hidden);
    } else {
        drive_shown();
    }
    return FALSE;
}

// Also when the window closes: it is unmapped before it goes, so a held
// direction's stop goes out before the program ends.
void on_window1_unmap(GtkWidget * /*widget*/, gpointer /*user_data*/)
{
    release_key_button();
    drive_release_all(Reason::Hidden);
}

gboolean on_entry_ip_query_tooltip(GtkWidget *widget, gint /*x*/, gint /*y*/,
                                   gboolean /*keyboard_mode*/, GtkTooltip *tooltip,
                                   gpointer /*user_data*/)
{
    gchar *text = gtk_widget_get_tooltip_text(widget);
    if (text == nullptr)
        return FALSE;
    static GtkWidget *label = nullptr;
    if (label == nullptr) {
        label = gtk_label_new(nullptr);
        g_object_ref_sink(label);
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
        gtk_widget_show(label);
    }
    gtk_label_set_text(GTK_LABEL(label), text);
    // A width of its own: the label lays its text out again as it is shown,
    // and keeps to it.
    PangoContext *context = gtk_widget_get_pango_context(widget);
    PangoFontMetrics *metrics =
        pango_context_get_metrics(context, pango_context_get_font_description(context), nullptr);
    const gint chars = MIN(kTooltipWidthChars, g_utf8_strlen(text, -1));
    const gint width =
        MIN(chars * pango_font_metrics_get_approximate_char_width(metrics) / PANGO_SCALE,
            toolkit_screen_width(widget) * 3 / 4);
    pango_font_metrics_unref(metrics);
    gtk_widget_set_size_request(label, width, -1);
    g_free(text);
    gtk_tooltip_set_custom(tooltip, label);
    return TRUE;
}

void on_window1_destroy(DestroyedObject * /*object*/, gpointer /*user_data*/)
{
    gtk_main_quit();
}
