#include "keyboard.h"

#include "toolkit.h"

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
#if GTK_CHECK_VERSION(3, 0, 0)
int xi_opcode = -1;
#endif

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

GdkFilterReturn on_x_event(GdkXEvent *native, GdkEvent * /*event*/, gpointer /*data*/)
{
    const auto *xevent = static_cast<const XEvent *>(native);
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

// What the queue's scan clears keys in.
KeysDown *scanned = nullptr;

// Scans the queue without taking anything from it: clears in scanned the
// key of each press that waits there, but for presses the window will drop
// (given while the program was stopped).
Bool note_pressed_key(Display * /*display*/, XEvent *event, XPointer /*arg*/)
{
    unsigned code = 256;
    Time time = 0;
    if (event->type == KeyPress) {
        code = event->xkey.keycode;
        time = event->xkey.time;
#if GTK_CHECK_VERSION(3, 0, 0)
        // Events still queued keep their data.
    } else if (event->type == GenericEvent && event->xcookie.extension == xi_opcode &&
               event->xcookie.evtype == XI_KeyPress && event->xcookie.data != nullptr) {
        const auto *key = static_cast<const XIDeviceEvent *>(event->xcookie.data);
        code = static_cast<unsigned>(key->detail);
        time = key->time;
#endif
    }
    if (code < 256 && time >= toolkit_input_dropped_before())
        scanned->bits[code / 8] &= static_cast<guint8>(~(1U << (code % 8)));
    return False;
}

#endif

} // namespace

void keyboard_watch_grabs(GtkWidget *window, void (*taken)(bool grabbed))
{
#ifdef GDK_WINDOWING_X11
    Display *display = x_display();
    if (display == nullptr || watched != nullptr)
        return;
    watched = window;
    on_taken = taken;
#if GTK_CHECK_VERSION(3, 0, 0)
    int event = 0, error = 0;
    if (!XQueryExtension(display, "XInputExtension", &xi_opcode, &event, &error))
        xi_opcode = -1;
#endif
    gdk_window_add_filter(nullptr, on_x_event, nullptr);
#else
    static_cast<void>(window);
    static_cast<void>(taken);
#endif
}

KeysDown keyboard_keys_down()
{
    KeysDown now{};
#ifdef GDK_WINDOWING_X11
    static_assert(sizeof now.bits == 32, "XQueryKeymap gives 32 bytes");
    Display *display = x_display();
    if (display == nullptr)
        return now;
    XQueryKeymap(display, reinterpret_cast<char *>(now.bits));
    // The keymap is the server's as it answers, later than the events the
    // program is reading: a key whose press waits in the queue went down
    // after them, and that press is the window's own.
    XEvent unused;
    scanned = &now;
    XCheckIfEvent(display, &unused, note_pressed_key, nullptr);
    scanned = nullptr;
#endif
    return now;
}
