#include "xdriver.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <stdexcept>
#include <thread>

namespace osprine_test {

namespace {

long cardinal_property(Display *display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    long value = -1;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && count == 1 && format == 32)
        value = *reinterpret_cast<long *>(data);
    if (data != nullptr)
        XFree(data);
    return value;
}

} // namespace

XDriver::XDriver() : display_(XOpenDisplay(nullptr))
{
    if (display_ == nullptr)
        throw std::runtime_error("cannot open the X display");
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor))
        throw std::runtime_error("the X server has no XTEST");
}

XDriver::~XDriver()
{
    XCloseDisplay(display_);
}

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
    if (XGetWindowProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False), 0, 1024,
                           False, XInternAtom(display_, "UTF8_STRING", False), &actual, &format,
                           &count, &after, &data) == Success &&
        data != nullptr && format == 8)
        title.assign(reinterpret_cast<char *>(data), count);
    if (data != nullptr)
        XFree(data);
    return title;
}

bool XDriver::has_icon() const
{
    return cardinal_property(display_, window_, XInternAtom(display_, "_NET_WM_ICON", False)) > 0;
}

void XDriver::sync()
{
    XSync(display_, False);
}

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

void XDriver::type(const std::string &text)
{
    std::size_t typed = 0;
    for (char c : text) {
        const char name[2] = {c, '\0'};
        KeySym keysym = XStringToKeysym(name);
        if (c == '.')
            keysym = XK_period;
        else if (c == ' ')
            keysym = XK_space;
        const KeyCode code = XKeysymToKeycode(display_, keysym);
        XTestFakeKeyEvent(display_, code, True, CurrentTime);
        XTestFakeKeyEvent(display_, code, False, CurrentTime);
        if (++typed % 64 == 0)
            sync();
    }
    sync();
}

void XDriver::close_window()
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display_, window_, False, NoEventMask, &event);
    sync();
}

void XDriver::place(int x, int y)
{
    XMoveWindow(display_, window_, x, y);
    sync();
}

} // namespace osprine_test
