#include "toolkit.h"

#include "support.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif
#if GTK_CHECK_VERSION(3, 0, 0) && defined(GDK_WINDOWING_WAYLAND)
#include <gdk/gdkwayland.h>
#define OSPRINE_WAYLAND 1
#endif

namespace {

struct IconNames {
    LinkIcon icon;
    const char *stock_id;  // GTK+ 2
    const char *icon_name; // GTK 3
};

// Under GTK 3 the symbolic icons, the only ones of the link that every
// Adwaita from 43 to 51 has (48 has no colour network-wired any more): all
// four alike, in the theme's text colour.
constexpr IconNames kIcons[] = {
    {LinkIcon::Connect, "gtk-connect", "network-wired-symbolic"},
    {LinkIcon::Disconnect, "gtk-disconnect", "network-wired-disconnected-symbolic"},
    {LinkIcon::Joining, "gtk-network", "network-wired-acquiring-symbolic"},
    {LinkIcon::Error, "gtk-dialog-error", "dialog-error-symbolic"},
};
static_assert(kIcons[0].icon == LinkIcon::Connect, "JOIN's icon, read at start, comes first");

bool is_wayland(GdkDisplay *display)
{
#ifdef OSPRINE_WAYLAND
    return display != nullptr && GDK_IS_WAYLAND_DISPLAY(display);
#else
    static_cast<void>(display);
    return false;
#endif
}

// X11: input that the server stamped before this moment is dropped; 0: none.
guint32 dropped_until = 0;
// Wayland: input is dropped until the marker, queued behind it, comes up.
bool dropping_to_marker = false;
// Every input is dropped until the next toolkit_drop_input_until_now.
bool dropping_all = false;
// Whether the pointer's and touches' ends pass: what they did not press
// they let go of nothing, and the toolkit's buttons and gestures, which saw
// the press, would otherwise stay pressed and take the next press for none.
bool ends_pass = false;

bool is_end(const GdkEvent *event)
{
#if GTK_CHECK_VERSION(3, 0, 0)
    if (event->type == GDK_TOUCH_END || event->type == GDK_TOUCH_CANCEL)
        return true;
#endif
    return event->type == GDK_BUTTON_RELEASE;
}

} // namespace

bool toolkit_is_input(const GdkEvent *event)
{
    switch (event->type) {
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    // A key's release is never dropped: it can let go only of what its key
    // held, and a key the program thought down would press nothing more.
    case GDK_KEY_PRESS:
#if GTK_CHECK_VERSION(3, 0, 0)
    // A touch screen presses the pad as a pointer does.
    case GDK_TOUCH_BEGIN:
    case GDK_TOUCH_UPDATE:
    case GDK_TOUCH_END:
    case GDK_TOUCH_CANCEL:
#endif
        return true;
    default:
        return false;
    }
}

namespace {

#if GTK_CHECK_VERSION(3, 0, 0)
void note_painted(GdkFrameClock * /*clock*/, gpointer painted)
{
    *static_cast<bool *>(painted) = true;
}

// The link's icons, read while the program starts: GTK 3 would read each
// file as it is first shown, and aborts when it cannot (with every
// descriptor taken, as when JOIN could make no socket).
GdkPixbuf *loaded_icons[G_N_ELEMENTS(kIcons)] = {};
std::size_t icons_read = 0;

// A symbolic PNG in the theme's text colour, read by its PNG loader: the
// toolkit reads each file as a stream and sniffs its type through the MIME
// database first, which cost more than decoding it. Only an icon that is
// all foreground (black where it is drawn) at the size asked for; null for
// any other, which the toolkit loads.
GdkPixbuf *foreground_icon(const gchar *file, int size, const GdkRGBA &color)
{
    if (file == nullptr || !g_str_has_suffix(file, ".symbolic.png"))
        return nullptr;
    GdkPixbuf *symbolic = load_picture(file);
    if (symbolic == nullptr)
        return nullptr;
    const int width = gdk_pixbuf_get_width(symbolic), height = gdk_pixbuf_get_height(symbolic);
    GdkPixbuf *icon = nullptr;
    if (width == size && height == size && gdk_pixbuf_get_n_channels(symbolic) == 4 &&
        gdk_pixbuf_get_bits_per_sample(symbolic) == 8)
        icon = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, width, height);
    const auto channel = [](double value) { return static_cast<guchar>(value * 255); };
    const guchar rgb[3] = {channel(color.red), channel(color.green), channel(color.blue)};
    const int alpha = channel(color.alpha);
    for (int y = 0; icon != nullptr && y < height; y++) {
        const guchar *from = gdk_pixbuf_get_pixels(symbolic) +
                             std::ptrdiff_t{y} * gdk_pixbuf_get_rowstride(symbolic);
        guchar *to =
            gdk_pixbuf_get_pixels(icon) + std::ptrdiff_t{y} * gdk_pixbuf_get_rowstride(icon);
        for (int x = 0; x < width; x++, from += 4, to += 4) {
            const bool drawn = from[3] != 0;
            // Red, green and blue where a symbolic PNG is drawn name the
            // theme's other colours (success, warning, error).
            if (drawn && (from[0] != 0 || from[1] != 0 || from[2] != 0)) {
                g_clear_object(&icon);
                break;
            }
            to[0] = drawn ? rgb[0] : 0;
            to[1] = drawn ? rgb[1] : 0;
            to[2] = drawn ? rgb[2] : 0;
            to[3] = static_cast<guchar>(from[3] * alpha / 255);
        }
    }
    g_object_unref(symbolic);
    return icon;
}

// Reads the first count icons of kIcons that are not read yet.
void load_icons(std::size_t count)
{
    if (icons_read >= count)
        return;
    gint width = 16, height = 16;
    gtk_icon_size_lookup(GTK_ICON_SIZE_MENU, &width, &height);
    // Coloured as the entry that shows them colours its text: the theme's
    // style of an entry, without making one only for it.
    GtkStyleContext *style = gtk_style_context_new();
    GtkWidgetPath *path = gtk_widget_path_new();
    gtk_widget_path_append_type(path, GTK_TYPE_ENTRY);
    gtk_widget_path_iter_set_object_name(path, -1, "entry");
    gtk_style_context_set_path(style, path);
    gtk_widget_path_unref(path);
    GdkRGBA color{};
    gtk_style_context_get_color(style, GTK_STATE_FLAG_NORMAL, &color);
    const int size = MIN(width, height);
    for (; icons_read < count; icons_read++) {
        GtkIconInfo *info =
            gtk_icon_theme_lookup_icon(gtk_icon_theme_get_default(), kIcons[icons_read].icon_name,
                                       size, GTK_ICON_LOOKUP_FORCE_SIZE);
        if (info == nullptr)
            continue;
        GdkPixbuf *icon = foreground_icon(gtk_icon_info_get_filename(info), size, color);
        loaded_icons[icons_read] =
            icon != nullptr
                ? icon
                : gtk_icon_info_load_symbolic_for_context(info, style, nullptr, nullptr);
        g_object_unref(info);
    }
    g_object_unref(style);
}

GdkPixbuf *loaded_icon(LinkIcon icon)
{
    for (std::size_t i = 0; i < G_N_ELEMENTS(kIcons); i++)
        if (kIcons[i].icon == icon) {
            // A state shown before they were read reads them now.
            load_icons(i + 1);
            return loaded_icons[i];
        }
    return nullptr;
}
#endif

} // namespace

void toolkit_prepare()
{
#if GTK_CHECK_VERSION(3, 0, 0)
    // No animations, as under GTK+ 2: each state shows at once (JOIN's wait
    // has time for one frame), and the theme's transitions would keep GTK 3
    // drawing for a quarter of a second after every change, holding input
    // back while each frame is drawn.
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
    // The pad's buttons without the theme's blurred shadow and with square
    // corners (toolkit_style_pad), given before any widget has a style: given
    // later, every style made so far is worked out again.
    static GtkCssProvider *provider = nullptr;
    if (provider == nullptr) {
        provider = gtk_css_provider_new();
        gtk_css_provider_load_from_data(
            provider, ".osprine-pad button { box-shadow: none; border-radius: 0; }", -1, nullptr);
        gtk_style_context_add_provider_for_screen(gdk_screen_get_default(),
                                                  GTK_STYLE_PROVIDER(provider),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    // JOIN's icon, which the window starts with (kIcons' first), now.
    load_icons(1);
#endif
}

void toolkit_read_link_icons()
{
#if GTK_CHECK_VERSION(3, 0, 0)
    load_icons(G_N_ELEMENTS(kIcons));
#endif
}

namespace {

struct Later {
    GtkWidget *window; // null once it is gone
    void (*call)(GtkWidget *window);
};

gboolean call_later(gpointer data)
{
    auto *later = static_cast<Later *>(data);
    if (later->window != nullptr) {
        g_object_remove_weak_pointer(G_OBJECT(later->window),
                                     reinterpret_cast<gpointer *>(&later->window));
        later->call(later->window);
    }
    g_free(later);
    return G_SOURCE_REMOVE;
}

#if GTK_CHECK_VERSION(3, 0, 0)
gboolean on_first_frame(GtkWidget *window, cairo_t * /*cr*/, gpointer data)
#else
gboolean on_first_frame(GtkWidget *window, GdkEventExpose * /*event*/, gpointer data)
#endif
{
    auto *later = g_new(Later, 1);
    *later = {window, static_cast<Later *>(data)->call};
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer *>(&later->window));
    // Below the toolkit's drawing and its input.
    g_idle_add(call_later, later);
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(on_first_frame), data);
    return FALSE;
}

void forget(gpointer data, GClosure * /*closure*/)
{
    g_free(data);
}

} // namespace

void toolkit_after_first_frame(GtkWidget *window, void (*call)(GtkWidget *window))
{
    auto *later = g_new(Later, 1);
    *later = {nullptr, call};
    g_signal_connect_data(window, GTK_CHECK_VERSION(3, 0, 0) ? "draw" : "expose-event",
                          G_CALLBACK(on_first_frame), later, forget, G_CONNECT_AFTER);
}

void toolkit_style_pad(GtkWidget *pad)
{
#if GTK_CHECK_VERSION(3, 0, 0)
    // The pad's buttons touch one another and the pictures beside them: the
    // theme's blurred shadow under each hardly showed, and its rounded
    // corners left a notch at every joint, as the toolkit's linked buttons
    // do not. Both cost the first frame more than the rest of the window.
    // Borders and fills stay the theme's.
    gtk_style_context_add_class(gtk_widget_get_style_context(pad), "osprine-pad");
#else
    static_cast<void>(pad);
#endif
}

const char *toolkit_icon_name(LinkIcon icon)
{
    for (const IconNames &names : kIcons)
        if (names.icon == icon)
            return GTK_CHECK_VERSION(3, 0, 0) ? names.icon_name : names.stock_id;
    return nullptr;
}

// GTK 3 deprecated the calls below in favour of new layouts (boxes, grids,
// CSS) and icon names; as long as they are supported, they build the same
// window as under GTK+ 2. docs/hacking.md lists them.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

GtkWidget *toolkit_image_new(LinkIcon icon, GtkIconSize size)
{
#if GTK_CHECK_VERSION(3, 0, 0)
    // The picture read at start: a themed icon is read again each time its
    // widget changes state (JOIN greys it out, even with every descriptor
    // taken).
    GdkPixbuf *loaded = loaded_icon(icon);
    if (loaded == nullptr)
        return gtk_image_new_from_icon_name(toolkit_icon_name(icon), size);
    GtkWidget *image = gtk_image_new_from_gicon(G_ICON(loaded), size);
    g_object_set_data(G_OBJECT(image), kShownIconKey, const_cast<char *>(toolkit_icon_name(icon)));
    return image;
#else
    return gtk_image_new_from_stock(toolkit_icon_name(icon), size);
#endif
}

void toolkit_entry_set_icon(GtkEntry *entry, GtkEntryIconPosition position, LinkIcon icon)
{
#if GTK_CHECK_VERSION(3, 0, 0)
    GdkPixbuf *loaded = loaded_icon(icon);
    if (loaded != nullptr)
        gtk_entry_set_icon_from_pixbuf(entry, position, loaded);
    else
        gtk_entry_set_icon_from_icon_name(entry, position, toolkit_icon_name(icon));
    // Which icon the picture is, for whoever reads the entry.
    g_object_set_data(G_OBJECT(entry), kShownIconKey, const_cast<char *>(toolkit_icon_name(icon)));
#else
    gtk_entry_set_icon_from_stock(entry, position, toolkit_icon_name(icon));
#endif
}

GtkWidget *toolkit_hbox_new(gboolean homogeneous, gint spacing)
{
    return gtk_hbox_new(homogeneous, spacing);
}

GtkWidget *toolkit_vbox_new(gboolean homogeneous, gint spacing)
{
    return gtk_vbox_new(homogeneous, spacing);
}

GtkWidget *toolkit_vpaned_new()
{
    return gtk_vpaned_new();
}

GtkWidget *toolkit_alignment_new(gfloat xalign, gfloat yalign, gfloat xscale, gfloat yscale)
{
    return gtk_alignment_new(xalign, yalign, xscale, yscale);
}

GtkWidget *toolkit_table_new(guint rows, guint columns, gboolean homogeneous)
{
    return gtk_table_new(rows, columns, homogeneous);
}

void toolkit_table_attach(GtkWidget *table, GtkWidget *child, guint column, guint row,
                          GtkAttachOptions xoptions, GtkAttachOptions yoptions)
{
    gtk_table_attach(GTK_TABLE(table), child, column, column + 1, row, row + 1, xoptions, yoptions,
                     0, 0);
}

void toolkit_show_pressed(GtkWidget *button, bool pressed)
{
    // JOIN, made insensitive by the press it shows, is never let go.
    if (pressed && !gtk_widget_is_sensitive(button))
        return;
#if GTK_CHECK_VERSION(3, 0, 0)
    if (pressed)
        gtk_widget_set_state_flags(button, GTK_STATE_FLAG_ACTIVE, FALSE);
    else
        gtk_widget_unset_state_flags(button, GTK_STATE_FLAG_ACTIVE);
#else
    gtk_widget_set_state(button, pressed ? GTK_STATE_ACTIVE : GTK_STATE_NORMAL);
#endif
}

void toolkit_set_busy_cursor(GtkWidget *window, bool busy)
{
    GdkWindow *gdk_window = gtk_widget_get_window(window);
    if (gdk_window == nullptr)
        return;
    GdkCursor *cursor =
        busy ? gdk_cursor_new_for_display(gdk_window_get_display(gdk_window), GDK_WATCH) : nullptr;
    gdk_window_set_cursor(gdk_window, cursor);
    if (cursor == nullptr)
        return;
#if GTK_CHECK_VERSION(3, 0, 0)
    g_object_unref(cursor);
#else
    gdk_cursor_unref(cursor);
#endif
}

void toolkit_paint_now(GtkWidget *window)
{
    GdkDisplay *display = gtk_widget_get_display(window);
#if GTK_CHECK_VERSION(3, 0, 0)
    // GTK 3 brings styles up to date, lays out, draws and (under Wayland)
    // commits a frame as its frame clock runs, in the main loop: it runs
    // until the frame is out, with nothing driving (JOIN's wait drops the
    // input given meanwhile).
    GdkWindow *gdk_window = gtk_widget_get_window(window);
    if (gdk_window != nullptr) {
        GdkFrameClock *clock = gdk_window_get_frame_clock(gdk_window);
        bool painted = false;
        const gulong handler =
            g_signal_connect(clock, "after-paint", G_CALLBACK(note_painted), &painted);
        gtk_widget_queue_draw(window);
        gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_PAINT);
        constexpr gint64 kLongestFrameUs = 500000;
        const gint64 deadline = g_get_monotonic_time() + kLongestFrameUs;
        while (!painted && g_get_monotonic_time() < deadline)
            if (!g_main_context_iteration(nullptr, FALSE))
                g_usleep(1000);
        g_signal_handler_disconnect(clock, handler);
    }
#else
    gdk_window_process_all_updates();
#endif
    gdk_display_flush(display);
}

GdkRectangle toolkit_work_area(GtkWidget *window)
{
    GdkRectangle area{};
#if GTK_CHECK_VERSION(3, 0, 0)
    GdkDisplay *display = gtk_widget_get_display(window);
    GdkWindow *gdk_window = gtk_widget_get_window(window);
    GdkMonitor *monitor = gdk_window != nullptr
                              ? gdk_display_get_monitor_at_window(display, gdk_window)
                              : gdk_display_get_primary_monitor(display);
    // Wayland names no primary monitor.
    if (monitor == nullptr)
        monitor = gdk_display_get_monitor(display, 0);
    if (monitor != nullptr)
        gdk_monitor_get_workarea(monitor, &area);
#else
    GdkScreen *screen = gtk_widget_get_screen(window);
    gdk_screen_get_monitor_geometry(screen, gdk_screen_get_primary_monitor(screen), &area);
    GdkAtom type = GDK_NONE;
    gint format = 0, length = 0;
    guchar *data = nullptr;
    if (gdk_property_get(gdk_screen_get_root_window(screen),
                         gdk_atom_intern_static_string("_NET_WORKAREA"),
                         gdk_atom_intern_static_string("CARDINAL"), 0, 4 * sizeof(long), FALSE,
                         &type, &format, &length, &data) &&
        format == 32 && length >= static_cast<gint>(4 * sizeof(long))) {
        const auto *values = reinterpret_cast<const long *>(data);
        const GdkRectangle desk{static_cast<int>(values[0]), static_cast<int>(values[1]),
                                static_cast<int>(values[2]), static_cast<int>(values[3])};
        GdkRectangle both{};
        if (gdk_rectangle_intersect(&area, &desk, &both))
            area = both;
    }
    g_free(data);
#endif
    return area;
}

gint toolkit_screen_width(GtkWidget *widget)
{
#if GTK_CHECK_VERSION(3, 0, 0)
    return toolkit_work_area(gtk_widget_get_toplevel(widget)).width;
#else
    return gdk_screen_get_width(gtk_widget_get_screen(widget));
#endif
}

void toolkit_icon_info_free(GtkIconInfo *info)
{
#if GTK_CHECK_VERSION(3, 0, 0)
    g_object_unref(info);
#else
    gtk_icon_info_free(info);
#endif
}

G_GNUC_END_IGNORE_DEPRECATIONS

int toolkit_display_fd(GdkDisplay *display)
{
    if (display == nullptr)
        return -1;
#ifdef OSPRINE_WAYLAND
    if (is_wayland(display))
        return wl_display_get_fd(gdk_wayland_display_get_wl_display(display));
#endif
#if GTK_CHECK_VERSION(3, 0, 0)
    if (!GDK_IS_X11_DISPLAY(display))
        return -1;
    return ConnectionNumber(gdk_x11_display_get_xdisplay(display));
#else
    return ConnectionNumber(GDK_DISPLAY_XDISPLAY(display));
#endif
}

int toolkit_display_flush([[maybe_unused]] GdkDisplay *display)
{
#ifdef OSPRINE_WAYLAND
    if (is_wayland(display) && wl_display_flush(gdk_wayland_display_get_wl_display(display)) < 0)
        return errno != 0 ? errno : EPIPE;
#endif
    return 0;
}

void toolkit_display_lost(GdkDisplay *display, int flush_error)
{
    // Reported with the error of the connection's end, in the toolkit's
    // words; exit() lets go of what is held.
    errno = flush_error != 0 ? flush_error : EPIPE;
#if GTK_CHECK_VERSION(3, 0, 0)
    if (is_wayland(display) && flush_error != 0)
        g_message("Error flushing display: %s", g_strerror(errno));
    else if (is_wayland(display))
        g_message("Error reading events from display: %s", g_strerror(errno));
#ifdef GDK_WINDOWING_X11
    else if (GDK_IS_X11_DISPLAY(display))
        g_message("The application '%s' lost its connection to the display %s;\n"
                  "most likely the X server was shut down or you killed/destroyed\n"
                  "the application.\n",
                  g_get_prgname(), gdk_display_get_name(display));
#endif
    else
        g_message("Lost the connection to the display %s: %s", gdk_display_get_name(display),
                  g_strerror(errno));
#else
    // GTK+ 2 has only X11, and reports the end itself as it finds it.
    gdk_display_sync(display);
#endif
    exit(EXIT_FAILURE);
}

bool toolkit_reports_minimised(GdkDisplay *display)
{
    return !is_wayland(display);
}

#ifdef OSPRINE_WAYLAND
namespace {

// The compositor has answered the sync: what it sent before is queued in
// the toolkit now, and the marker goes behind it.
void on_synced(void *window, wl_callback *callback, uint32_t /*data*/)
{
    wl_callback_destroy(callback);
    GdkEvent *marker = gdk_event_new(GDK_NOTHING);
    marker->any.window = GDK_WINDOW(window);
    marker->any.send_event = TRUE;
    gdk_event_put(marker);
    gdk_event_free(marker);
}

const wl_callback_listener kSynced = {on_synced};

} // namespace
#endif

void toolkit_drop_input_until_now(GtkWidget *window, bool keep_ends, gint64 since)
{
    GdkWindow *gdk_window = gtk_widget_get_window(window);
    if (gdk_window == nullptr)
        return;
    ends_pass = keep_ends;
    dropping_all = false;
    [[maybe_unused]] GdkDisplay *display = gdk_window_get_display(gdk_window);
#ifdef OSPRINE_WAYLAND
    if (is_wayland(display)) {
        // Not a round trip, which would wait for ever where the toolkit's
        // source has begun a read that it finishes only after this call
        // (from a source of higher priority): everything is dropped until
        // the sync's answer has put the marker behind what came before it.
        wl_callback *synced = wl_display_sync(gdk_wayland_display_get_wl_display(display));
        wl_callback_add_listener(synced, &kSynced, g_object_ref(gdk_window));
        wl_display_flush(gdk_wayland_display_get_wl_display(display));
        dropping_to_marker = true;
        return;
    }
#endif
    // The server's time now, less what has passed here since.
    const gint64 ago_ms = since > 0 ? (g_get_monotonic_time() - since) / 1000 : 0;
    dropped_until = gdk_x11_get_server_time(gdk_window) - static_cast<guint32>(MAX(ago_ms, 0));
}

bool toolkit_input_dropped(const GdkEvent *event)
{
    if (dropping_to_marker && event->type == GDK_NOTHING && event->any.send_event) {
        dropping_to_marker = false;
        return true;
    }
    if (!toolkit_is_input(event) || (ends_pass && is_end(event)))
        return false;
    return dropping_all || dropping_to_marker || gdk_event_get_time(event) < dropped_until;
}

void toolkit_drop_input_from_now()
{
    dropping_all = true;
    ends_pass = true;
}

#if GTK_CHECK_VERSION(3, 0, 0)
namespace {

void (*pointer_gone)() = nullptr;

void on_device_removed(GdkDeviceManager * /*manager*/, GdkDevice *device, gpointer /*data*/)
{
    switch (gdk_device_get_source(device)) {
    case GDK_SOURCE_MOUSE:
    case GDK_SOURCE_PEN:
    case GDK_SOURCE_TOUCHSCREEN:
    case GDK_SOURCE_TOUCHPAD:
    case GDK_SOURCE_TRACKPOINT:
        pointer_gone();
        break;
    default:
        break;
    }
}

} // namespace
#endif

void toolkit_watch_pointers_gone([[maybe_unused]] GdkDisplay *display,
                                 [[maybe_unused]] void (*gone)())
{
#if GTK_CHECK_VERSION(3, 0, 0)
    if (display == nullptr || pointer_gone != nullptr)
        return;
    pointer_gone = gone;
    // GTK 3.24 tells of a Wayland seat's pointer going away only through
    // the device manager, whose seat replacement stays silent.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    g_signal_connect(gdk_display_get_device_manager(display), "device-removed",
                     G_CALLBACK(on_device_removed), nullptr);
    G_GNUC_END_IGNORE_DEPRECATIONS
#endif
}
