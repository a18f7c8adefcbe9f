// Driving: the one direction held, whatever holds it (a pad button under the
// pointer or an assistive technology, a key, a gamepad), and the commands
// that go out for it. Every input goes through here on its way to the link.
#ifndef OSPRINE_DRIVE_H
#define OSPRINE_DRIVE_H

#include <gtk/gtk.h>

enum class Direction { Nowhere, Forward, Back, Left, Right };

// Each direction once: its pad button, its command, its keys, and where a
// gamepad's stick or D-pad is pushed for it (-1 left or up, 1 right or
// down, 0 not on that axis).
struct DirectionInfo {
    Direction direction;
    GtkWidget **button;
    const char *token;
    guint key, keypad_key;
    int across, along;
};

// Forward, Back, Left and Right; null for Nowhere.
const DirectionInfo *direction_info(Direction direction);
// The direction that a key, a pad button or a push drives; Nowhere for none.
Direction direction_of_key(guint keyval);
Direction direction_of_button(const GtkWidget *button);
Direction direction_of_push(int across, int along);

// What holds a direction: the pad's buttons (the pointer, or an accessible
// action), a key (which: its hardware code), or a gamepad (which: the pad).
enum class Source { Button, Key, Gamepad };
struct Holder {
    Source source;
    gconstpointer which;
};

// The direction is held from now on, and its motion goes out; whatever held
// another direction lets go first, its stop out before. The same direction
// pressed again by something else goes on without a new motion: the newest
// holds it.
void drive_press(Direction direction, Holder by);
// Lets go, its stop out, if what holds the direction is still by.
void drive_release(Direction direction, Holder by);

// Why what holds a direction has to let go of it, whatever it is.
enum class Reason {
    Joining,   // JOIN begins, before there is a link: the stop is printed only, and
               // nothing drives until drive_joined()
    FocusLost, // the window lost the keyboard: a key's hold only
    Hidden,    // minimised, hidden or closed: gamepads drive nothing until shown
    Suspended, // the program stops (Ctrl-Z): gamepads drive nothing until it goes on
    Ending,    // a signal ends the program
    Exit,      // the program exits, maybe without its display: no widget is touched
};
void drive_release_all(Reason reason);
// The window is shown again, or the program goes on after a stop: gamepads
// count again, once what each holds has been let go.
void drive_shown();
void drive_resumed();
// JOIN's wait is over: input drives again.
void drive_joined();

// Whether gamepads may drive now; and a count that grows each time they
// come back, after which what a pad holds counts only once let go.
bool drive_takes_gamepads();
unsigned drive_gamepads_returned();

#endif
