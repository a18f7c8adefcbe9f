#include "keyboard.h"

#include <cstring>

#ifdef GDK_WINDOWING_X11
#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#if GTK_CHECK_VERSION(3, 0, 0)
#include <X11/extensions/XInput2.h>
#endif
#endif

namespace {

#ifdef GDK_WINDOWING_X11

Display *x_display()
{
    GdkDisplay *display = gdk_display_get_default();
#if GTK_CHECK_VERSION(3, 0, 0)
    if (display == nullptr || !GDK_IS_X11_DISPLAY(display))
        return nullptr;
    return gdk_x11_display_get_xdisplay(display);
#else
    return display != nullptr ? GDK_DISPLAY_XDISPLAY(display) : nullptr;
#endif
}

GtkWidget *watched = nullptr;
void (*on_taken)(bool grabbed) = nullptr;
void (*on_found_down)(const KeysDown &keys) = nullptr;
#if GTK_CHECK_VERSION(3, 0, 0)
int xi_opcode = -1;
#endif

// Looked up afresh for each focus event, as the widget has no X window until it is realized; None
// until then.
Window watched_window()
{
    GdkWindow *window = watched != nullptr ? gtk_widget_get_window(watched) : nullptr;
    if (window == nullptr)
        return None;
#if GTK_CHECK_VERSION(3, 0, 0)
    return gdk_x11_window_get_xid(window);
#else
    return GDK_WINDOW_XID(window);
#endif
}

// A grab moves the focus away with the mode NotifyGrab, and back with
// NotifyUngrab, whatever the focus was: GDK passes these on only when the
// window itself had the focus, not the pointer's window (detail
// NotifyPointer), so they are read here as the server sends them, in core
// events (GTK+ 2) or XInput 2 ones (GTK 3).
void note_focus_change(Window window, bool focus_in, int mode)
{
    if (window != watched_window() || on_taken == nullptr)
        return;
    if (!focus_in && mode == NotifyGrab)
        on_taken(true);
    else if (focus_in && mode == NotifyUngrab)
        on_taken(false);
}

// The server tells which keys are down just after the focus comes, in the
// order of the events: keys held from before then, not since.
void ask_for_keymaps()
{
    Display *display = x_display();
    const Window window = watched_window();
    XWindowAttributes attributes{};
    if (display == nullptr || window == None || !XGetWindowAttributes(display, window, &attributes))
        return;
    if ((attributes.your_event_mask & KeymapStateMask) == 0)
        XSelectInput(display, window, attributes.your_event_mask | KeymapStateMask);
}

void on_realize(GtkWidget * /*widget*/, gpointer /*data*/)
{
    ask_for_keymaps();
}

GdkFilterReturn on_x_event(GdkXEvent *native, GdkEvent * /*event*/, gpointer /*data*/)
{
    const auto *xevent = static_cast<const XEvent *>(native);
    if (xevent->type == KeymapNotify) {
        KeysDown keys{};
        static_assert(sizeof keys.bits == sizeof xevent->xkeymap.key_vector, "32 bytes");
        memcpy(keys.bits, xevent->xkeymap.key_vector, sizeof keys.bits);
        if (on_found_down != nullptr)
            on_found_down(keys);
        return GDK_FILTER_CONTINUE;
    }
    // The toolkit may choose the window's events again.
    if (xevent->type == FocusOut && xevent->xfocus.window == watched_window())
        ask_for_keymaps();
    if (xevent->type == FocusIn || xevent->type == FocusOut) {
        note_focus_change(xevent->xfocus.window, xevent->type == FocusIn, xevent->xfocus.mode);
#if GTK_CHECK_VERSION(3, 0, 0)
    } else if (xevent->type == GenericEvent && xevent->xcookie.extension == xi_opcode &&
               xevent->xcookie.data != nullptr &&
               (xevent->xcookie.evtype == XI_FocusIn || xevent->xcookie.evtype == XI_FocusOut)) {
        const auto *focus = static_cast<const XIFocusInEvent *>(xevent->xcookie.data);
        note_focus_change(focus->event, xevent->xcookie.evtype == XI_FocusIn, focus->mode);
#endif
    }
    return GDK_FILTER_CONTINUE;
}

#endif

} // namespace

void keyboard_watch_grabs(GtkWidget *window, void (*taken)(bool grabbed),
                          void (*found_down)(const KeysDown &keys))
{
#ifdef GDK_WINDOWING_X11
    Display *display = x_display();
    if (display == nullptr || watched != nullptr)
        return;
    watched = window;
    on_taken = taken;
    on_found_down = found_down;
    if (gtk_widget_get_realized(window))
        ask_for_keymaps();
    else
        g_signal_connect(window, "realize", G_CALLBACK(on_realize), nullptr);
#if GTK_CHECK_VERSION(3, 0, 0)
    int event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &xi_opcode, &event, &error))
        xi_opcode = -1;
#endif
    gdk_window_add_filter(nullptr, on_x_event, nullptr);
#else
    static_cast<void>(window);
    static_cast<void>(taken);
    static_cast<void>(found_down);
#endif
}

KeysDown keyboard_keys_down()
{
    KeysDown now{};
#ifdef GDK_WINDOWING_X11
    static_assert(sizeof now.bits == 32, "XQueryKeymap gives 32 bytes");
    Display *display = x_display();
    if (display != nullptr)
        XQueryKeymap(display, reinterpret_cast<char *>(now.bits));
#endif
    return now;
}
