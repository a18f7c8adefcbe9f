// Drives another process's window on the X server with real input events
// (XTEST), as a person at the pointer and keyboard would.
#ifndef OSPRINE_TESTS_XDRIVER_H
#define OSPRINE_TESTS_XDRIVER_H

#include <X11/Xlib.h>
#include <chrono>
#include <string>
#include <sys/types.h>

namespace osprine_test {

class XDriver {
  public:
    XDriver();
    ~XDriver();
    XDriver(const XDriver &) = delete;
    XDriver &operator=(const XDriver &) = delete;

    // Waits for a viewable top-level window of process pid; false on time-out.
    bool find_window(pid_t pid, std::chrono::milliseconds timeout);
    Window window() const { return window_; }
    int width() const;
    int height() const;
    // The window's title as the toolkit set it, in UTF-8.
    std::string title() const;
    // Whether the window carries an icon for the desktop to show.
    bool has_icon() const;

    // Coordinates are relative to the window found.
    void move(int x, int y);
    void press(int x, int y);
    // Presses where the pointer already is.
    void down();
    void release();
    void click(int x, int y);
    void type(const std::string &text);
    // Asks the window to close, as a window manager's close button does.
    void close_window();
    // Places the window's top-left corner on the screen, as a window manager would.
    void place(int x, int y);

  private:
    void sync();
    Display *display_;
    Window window_ = 0;
};

} // namespace osprine_test

#endif
