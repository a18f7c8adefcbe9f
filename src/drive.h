// Driving: the one direction held, whatever holds it (a pad button under the
// pointer or an assistive technology, a key, a gamepad), and the commands
// that go out for it. Every input comes down through here to the link; what
// drive needs from the window above, the window gives it (DriveFrontEnd).
#ifndef OSPRINE_DRIVE_H
#define OSPRINE_DRIVE_H

#include <glib.h>

#include <cstdint>

enum class Direction { Nowhere, Forward, Back, Left, Right };

// Each direction once: its command, its keys (GDK key values), and where a
// gamepad's stick or D-pad is pushed for it (-1 left or up, 1 right or
// down, 0 not on that axis).
struct DirectionInfo {
    Direction direction;
    const char *token;
    guint key, keypad_key;
    int across, along;
};

// Forward, Back, Left and Right; null for Nowhere.
const DirectionInfo *direction_info(Direction direction);
// The direction that a key or a push drives; Nowhere for none.
Direction direction_of_key(guint keyval);
Direction direction_of_push(int across, int along);

// What holds a direction: the pointer (or an accessible action) on a pad
// button, a key (which: its hardware code), or a gamepad (which: the pad).
enum class Source { Pointer, Key, Gamepad };
struct Holder {
    Source source;
    std::uintptr_t which;
};

// What the window does for drive.
struct DriveFrontEnd {
    // direction is held by source from now on, or no longer: its button
    // shows it. Called after the command is out.
    void (*show_held)(Direction direction, Source source, bool held);
    // Gamepads count again (the window is back, or the program goes on):
    // each arms from what it holds at this moment.
    void (*gamepads_return)();
    // A motion towards direction went out, or the stop (Nowhere).
    void (*sent)(Direction direction);
    // The pointer's hold of direction was cut (the window hidden, the
    // program stopped, JOIN): the button it still holds forgets the press,
    // so that the next one drives.
    void (*pointer_cut)(Direction direction);
};
// Any member may be null; the front end lives as long as the program.
void drive_set_front_end(const DriveFrontEnd *front_end);

// The direction is held from now on, and its motion goes out; whatever held
// another direction lets go first, its stop out before. The same direction
// pressed again by something else goes on without a new motion: the newest
// holds it.
void drive_press(Direction direction, Holder by);
// Lets go, its stop out, if what holds the direction is still by.
void drive_release(Direction direction, Holder by);

// What holds a direction now; Nowhere while stopped.
Direction drive_held();

// The program's modes, each entered and left in pairs; they overlap. Each
// entry lets go of what is held.
// Minimised, hidden or closed: gamepads drive nothing until shown.
void drive_hide();
void drive_show();
// Stopped (Ctrl-Z): gamepads drive nothing until the program goes on. An
// assistive technology's actions kept for the program while it was stopped
// are stale: from drive_resume() until drive_caught_up(), called once all of
// them have been read, the window takes none. (The display server's events
// of that time the window drops by their times.)
void drive_suspend();
void drive_resume();
void drive_caught_up();
bool drive_catching_up();
// JOIN waits: nothing drives; the stop of what was held is printed only,
// since there is no link yet.
void drive_join_begins();
void drive_joined();
// The program ends, maybe without its display: lets go for good, touching
// nothing of the window, and tries once more to send what waits.
void drive_end();

// Whether gamepads may drive now.
bool drive_takes_gamepads();

#endif
