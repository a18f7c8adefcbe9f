/*
 * Finds another process's top-level window over the driver's own X connection, sends it input
 * through XTEST, and reads back its state as properties, attributes and pixels. find_window must
 * succeed first, since the methods that act on the window use the id it stores. Methods that send
 * input or change the server end in sync, so on return the server has handled the request, though
 * the program may not have taken the event yet; ping waits for that. Methods that wait poll
 * against a steady-clock deadline or a bounded number of tries. After abandon only destruction is
 * allowed, because the connection pointer is null.
 */
#include "xdriver.h"

#include <algorithm>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <stdexcept>
#include <thread>

namespace osprine_test {

namespace {

// Reads a property holding exactly one 32-bit cardinal. Gives -1 when it is absent, of another
// type or longer, so a process id never matches a window without one.
long cardinal_property(Display *display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    long value = -1;
    // Xlib hands back format 32 data as an array of long, even where long has 64 bits, which is
    // why the value is read through a long pointer.
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && count == 1 && format == 32)
        value = *reinterpret_cast<long *>(data);
    if (data != nullptr)
        XFree(data);
    return value;
}

} // namespace

// A null name makes Xlib take the display from the DISPLAY environment variable.
XDriver::XDriver() : display_(XOpenDisplay(nullptr))
{
    if (display_ == nullptr)
        throw std::runtime_error("cannot open the X display");
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor))
        throw std::runtime_error("the X server has no XTEST");
}

// After abandon the pointer is null and nothing is sent, as any request on a dead connection would
// end the process.
XDriver::~XDriver()
{
    if (display_ == nullptr)
        return;
    if (elsewhere_ != 0)
        XDestroyWindow(display_, elsewhere_);
    XCloseDisplay(display_);
}

// Looks only at direct children of the root, so it relies on no window manager having put the
// window inside a frame. A window found by an earlier call is kept: the loop then skips the search
// and returns true.
bool XDriver::find_window(pid_t pid, std::chrono::milliseconds timeout)
{
    const Atom wm_pid = XInternAtom(display_, "_NET_WM_PID", False);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count);
        for (unsigned i = 0; i < count && window_ == 0; i++) {
            XWindowAttributes attributes;
            // The process id alone is not enough, because a toolkit can own several top-level
            // windows that are never shown; the map state picks the one on the screen.
            if (cardinal_property(display_, children[i], wm_pid) == pid &&
                XGetWindowAttributes(display_, children[i], &attributes) &&
                attributes.map_state == IsViewable)
                window_ = children[i];
        }
        if (children != nullptr)
            XFree(children);
        if (window_ != 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void XDriver::abandon()
{
    display_ = nullptr;
}

namespace {
// Xlib's default handler prints the error and exits the process; returning from this one lets the
// failed call report 0 instead.
int ignore_error(Display * /*display*/, XErrorEvent * /*error*/)
{
    return 0;
}
} // namespace

// An unmapped window counts as gone too, so this also returns true after minimise.
bool XDriver::wait_until_gone(std::chrono::milliseconds timeout)
{
    // A window that is gone answers with an error, which must not end the test.
    XErrorHandler previous = XSetErrorHandler(ignore_error);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool gone = false;
    while (!gone && std::chrono::steady_clock::now() < deadline) {
        XWindowAttributes attributes;
        // The zero result is tested first, since attributes is left unset when the window no
        // longer exists.
        gone = XGetWindowAttributes(display_, window_, &attributes) == 0 ||
               attributes.map_state != IsViewable;
        if (!gone)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Errors arrive asynchronously; the round trip brings in any that are outstanding while they
    // are still ignored, before the old handler returns.
    XSync(display_, False);
    XSetErrorHandler(previous);
    return gone;
}

int XDriver::width() const
{
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window_, &attributes);
    return attributes.width;
}

int XDriver::height() const
{
    XWindowAttributes attributes;
    XGetWindowAttributes(display_, window_, &attributes);
    return attributes.height;
}

std::string XDriver::title() const
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::string title;
    // The length is in 32-bit units, so 1024 reads up to 4096 bytes. With format 8, count is in
    // bytes.
    if (XGetWindowProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(display_, "UTF8_STRING", False), &actual, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 8)
        title.assign(reinterpret_cast<char *>(data), count);
    if (data != nullptr)
        XFree(data);
    return title;
}

std::vector<int> XDriver::icon_sizes() const
{
    Atom actual = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    std::vector<int> sizes;
    // Each icon is its width, its height and then its pixels.
    if (XGetWindowProperty(display_, window_, XInternAtom(display_, "_NET_WM_ICON", False), 0,
                           1L << 24, False, XA_CARDINAL, &actual, &format, &count, &after,
                           &data) == Success &&
        data != nullptr && format == 32) {
        const auto *values = reinterpret_cast<const long *>(data);
        // With a 16x16 icon followed by a 32x32 one, at goes from 0 to 258 (2 + 256) and then to
        // 1284 (258 + 2 + 1024). An icon that is not square is reported as -1.
        for (unsigned long at = 0; at + 2 <= count;) {
            const long w = values[at], h = values[at + 1];
            sizes.push_back(static_cast<int>(w == h ? w : -1));
            at += 2 + static_cast<unsigned long>(w * h);
        }
    }
    if (data != nullptr)
        XFree(data);
    return sizes;
}

// Sends what Xlib has buffered and waits for the server to process it. False keeps queued events,
// which ping and wait_for_repeats read later.
void XDriver::sync()
{
    XSync(display_, False);
}

// XTEST takes screen coordinates, so the point is translated on each call and stays right after
// place has moved the window.
void XDriver::move(int x, int y)
{
    int root_x = 0, root_y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), x, y, &root_x, &root_y,
                          &child);
    XTestFakeMotionEvent(display_, DefaultScreen(display_), root_x, root_y, CurrentTime);
    sync();
}

void XDriver::press(int x, int y)
{
    move(x, y);
    down();
}

void XDriver::down()
{
    XTestFakeButtonEvent(display_, 1, True, CurrentTime);
    sync();
}

void XDriver::release()
{
    XTestFakeButtonEvent(display_, 1, False, CurrentTime);
    sync();
}

void XDriver::click(int x, int y)
{
    press(x, y);
    release();
}

// Sends bare key presses without Shift, so the text should hold only characters a key gives
// unshifted.
void XDriver::type(const std::string &text)
{
    std::size_t typed = 0;
    for (char c : text) {
        const char name[2] = {c, '\0'};
        // Letters and digits are their own keysym names, but the full stop and the space have
        // names in words and are set by hand.
        KeySym keysym = XStringToKeysym(name);
        if (c == '.')
            keysym = XK_period;
        else if (c == ' ')
            keysym = XK_space;
        const KeyCode code = XKeysymToKeycode(display_, keysym);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        // Long text goes out in portions: 130 characters sync after 64 and 128, and once more at
        // the end.
        if (++typed % 64 == 0)
            sync();
    }
    sync();
}

// The key stays held until key_up, and the server repeats it meanwhile if auto-repeat is on.
void XDriver::key_down(KeySym key)
{
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), True, CurrentTime);
    sync();
}

void XDriver::key_up(KeySym key)
{
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, key), False, CurrentTime);
    sync();
}

void XDriver::key(KeySym key)
{
    key_down(key);
    key_up(key);
}

void XDriver::focus()
{
    XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
    sync();
}

// With PointerRoot as the focus, the server sends each key to the window under the pointer at that
// moment, so move decides who receives it.
void XDriver::focus_follows_pointer()
{
    XSetInputFocus(display_, PointerRoot, RevertToPointerRoot, CurrentTime);
    sync();
}

// A grab on a window that is not viewable is refused, hence make_elsewhere, which waits for the
// mapping. The grab lasts until ungrab_keyboard or the end of the connection.
bool XDriver::grab_keyboard(bool on_root)
{
    if (!on_root)
        make_elsewhere();
    const Window target = on_root ? DefaultRootWindow(display_) : elsewhere_;
    const int status =
        XGrabKeyboard(display_, target, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    sync();
    return status == GrabSuccess;
}

void XDriver::ungrab_keyboard()
{
    XUngrabKeyboard(display_, CurrentTime);
    sync();
}

// Creates the window on first use and keeps it for later calls. The wait ends after 1000 tries of
// about a millisecond each, even if the window is still not viewable.
void XDriver::make_elsewhere()
{
    if (elsewhere_ == 0) {
        elsewhere_ =
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), 600, 0, 20, 20, 0, 0, 0);
        XMapWindow(display_, elsewhere_);
        XSync(display_, False);
        // Focus can only go to a viewable window.
        for (int tries = 0; tries < 1000; tries++) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display_, elsewhere_, &attributes) &&
                attributes.map_state == IsViewable)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

void XDriver::focus_elsewhere()
{
    make_elsewhere();
    XSetInputFocus(display_, elsewhere_, RevertToPointerRoot, CurrentTime);
    sync();
}

// This is a setting of the server, not of the connection, so it stays after the driver is gone
// unless it is switched back.
void XDriver::auto_repeat(bool on)
{
    if (on)
        XAutoRepeatOn(display_);
    else
        XAutoRepeatOff(display_);
    sync();
}

// Event masks are kept per client, so this does not disturb what the program itself selected. Call
// it before key_down, or the first press is not counted.
void XDriver::watch_keys()
{
    XSelectInput(display_, window_, KeyPressMask);
    sync();
}

bool XDriver::wait_for_repeats(int repeats)
{
#if GTK_CHECK_VERSION(3, 0, 0)
    // GTK 3 takes keys as XInput 2 events, which keep them from every
    // other client: the server's repeat rate tells when they have come.
    unsigned delay = 0, interval = 0;
    if (!XkbGetAutoRepeatRate(display_, XkbUseCoreKbd, &delay, &interval))
        return false;
    // The key must already be down. With a delay of 500 ms, an interval of 30 ms and 3 repeats
    // this sleeps 620 ms, and the repeats fall at 500, 530, 560, 590 and 620.
    std::this_thread::sleep_for(std::chrono::milliseconds(delay + interval * (repeats + 1)));
    return true;
#else
    // With 3 repeats wanted, the fourth press ends the wait: the original one and three repeated
    // ones.
    int presses = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        sync();
        XEvent event;
        while (XCheckTypedWindowEvent(display_, window_, KeyPress, &event))
            presses++;
        // The first is the press itself.
        if (presses > repeats)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
#endif
}

void XDriver::font_dpi(int dpi)
{
    const std::string resources = "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    // Replaces the whole resource string, so any other resources set on the server are dropped.
    // For 144 the value is 13 bytes, sent without the terminating null.
    XChangeProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, XA_STRING, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char *>(resources.c_str()),
                    static_cast<int>(resources.size()));
    sync();
}

void XDriver::screenshot(const std::string &path, bool with_margin) const
{
    int w = width(), h = height();
    Window source = window_;
    if (with_margin) {
        // The window sits at the screen's corner: no window manager moves it.
        source = DefaultRootWindow(display_);
        // The area is cut to the screen because XGetImage fails on a rectangle reaching outside
        // it. On a screen 1024 wide, a window of 400 gives 700 and one of 800 gives 1024.
        w = std::min(w + 300, DisplayWidth(display_, DefaultScreen(display_)));
        h = std::min(h + 120, DisplayHeight(display_, DefaultScreen(display_)));
    }
    XImage *image = XGetImage(display_, source, 0, 0, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (image == nullptr)
        return;
    GdkPixbuf *pixbuf = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, w, h);
    guchar *pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++) {
            const unsigned long pixel = XGetPixel(image, x, y);
            // Rows may be padded, so the row offset uses the stride and not w * 3.
            guchar *out = pixels + static_cast<std::ptrdiff_t>(y) * stride + std::ptrdiff_t{x} * 3;
            // The shifts fit a visual with red in bits 16 to 23, green in 8 to 15 and blue in 0 to
            // 7: pixel 0x336699 gives 0x33, 0x66 and 0x99.
            out[0] = static_cast<guchar>((pixel & image->red_mask) >> 16);
            out[1] = static_cast<guchar>((pixel & image->green_mask) >> 8);
            out[2] = static_cast<guchar>(pixel & image->blue_mask);
        }
    XDestroyImage(image);
    gdk_pixbuf_save(pixbuf, path.c_str(), "png", nullptr, nullptr);
    g_object_unref(pixbuf);
}

void XDriver::minimise()
{
    XUnmapWindow(display_, window_);
    sync();
}

void XDriver::restore()
{
    XMapWindow(display_, window_);
    sync();
}

bool XDriver::ping()
{
    const Window root = DefaultRootWindow(display_);
    const Atom protocols = XInternAtom(display_, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display_, "_NET_WM_PING", False);
    // The answer goes to the root window, as to a window manager.
    XWindowAttributes attributes{};
    XGetWindowAttributes(display_, root, &attributes);
    // XSelectInput replaces the client's mask, so the bits already selected are kept. Without
    // SubstructureNotifyMask the answer sent to the root would not reach this connection.
    XSelectInput(display_, root, attributes.your_event_mask | SubstructureNotifyMask);
    static long serial = 0;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping);
    // The program echoes this number. As it grows with each ping in the process, a late answer to
    // one that timed out is not taken for the current one.
    event.xclient.data.l[1] = ++serial;
    event.xclient.data.l[2] = static_cast<long>(window_);
    XSendEvent(display_, window_, False, NoEventMask, &event);
    sync();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        XEvent answer;
        // Client messages on the root that do not match are taken off the queue and dropped.
        while (XCheckTypedWindowEvent(display_, root, ClientMessage, &answer))
            if (answer.xclient.message_type == protocols &&
                answer.xclient.data.l[0] == static_cast<long>(ping) &&
                answer.xclient.data.l[1] == serial)
                return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        sync();
    }
    return false;
}

// Only delivers the request: the program decides whether to close, so follow it with
// wait_until_gone to see the result.
void XDriver::close_window()
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server sends the event to the client that created the window,
    // whatever events that client selected.
    XSendEvent(display_, window_, False, NoEventMask, &event);
    sync();
}

// A screenshot with a margin is copied from the screen's corner, so it shows the window at its top
// left only while the window is placed at 0, 0.
void XDriver::place(int x, int y)
{
    XMoveWindow(display_, window_, x, y);
    sync();
}

} // namespace osprine_test
