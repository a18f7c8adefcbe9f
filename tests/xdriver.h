// Drives another process's window on the X server with real input events
// (XTEST), as a person at the pointer and keyboard would.
#ifndef OSPRINE_TESTS_XDRIVER_H
#define OSPRINE_TESTS_XDRIVER_H

#include <X11/Xlib.h>
#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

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
    // The sizes of the icons the window carries for the desktop to show.
    std::vector<int> icon_sizes() const;

    // Coordinates are relative to the window found.
    void move(int x, int y);
    void press(int x, int y);
    // Presses where the pointer already is.
    void down();
    void release();
    void click(int x, int y);
    void type(const std::string &text);
    // Presses, releases, or presses and releases one key.
    void key_down(KeySym key);
    void key_up(KeySym key);
    void key(KeySym key);
    // Gives the window the keyboard focus, as a window manager would on a click.
    void focus();
    // Gives the focus to a window of the driver's own, as switching to
    // another program would.
    void focus_elsewhere();
    // Lets the keyboard focus follow the pointer, as the X server does with
    // no window manager, or a focus-follows-mouse desktop.
    void focus_follows_pointer();
    // Takes the keyboard, as a screen locker or a task switcher does: on
    // the root window, or on a window of the driver's own. False when the
    // server refused.
    bool grab_keyboard(bool on_root);
    void ungrab_keyboard();
    // Unmaps the window as a window manager does when it minimises it.
    void minimise();
    // Maps it again, as a window manager does when it is restored.
    void restore();
    // Pings the program as a window manager does (_NET_WM_PING) and waits
    // for its answer: the toolkit has taken every event the server sent it
    // before, such as the window's mapping. False after 5 seconds.
    bool ping();
    // Whether held keys repeat, for every program on the server.
    void auto_repeat(bool on);
    // Counts the key presses that reach the window from now on.
    void watch_keys();
    // Waits until the server has repeated the held key more than `repeats`
    // times; false if it did not within 5 seconds.
    bool wait_for_repeats(int repeats);
    // Asks the window to close, as a window manager's close button does.
    void close_window();
    // Waits until the window is no longer on the screen; false on time-out.
    bool wait_until_gone(std::chrono::milliseconds timeout);
    // Forgets the display without a word to it: for after the X server died.
    void abandon();
    // Places the window's top-left corner on the screen, as a window manager would.
    void place(int x, int y);

    // The font resolution that programs started from now on find in the
    // server's resources (Xft.dpi), as a desktop's settings set it.
    void font_dpi(int dpi);
    // The window's pixels as a PNG file; with_margin, also what lies to the
    // right and below it on the screen (tooltips).
    void screenshot(const std::string &path, bool with_margin = false) const;

  private:
    void sync();
    // A small window of the driver's own, mapped.
    void make_elsewhere();
    Display *display_;
    Window window_ = 0;
    Window elsewhere_ = 0;
};

} // namespace osprine_test

#endif
