// Gamepads and joysticks drive as the arrow keys do: the D-pad and the left
// stick hold the four directions.
#ifndef OSPRINE_GAMEPAD_H
#define OSPRINE_GAMEPAD_H

#include "drive.h"

// Takes up every gamepad among the event nodes in directory, those there now
// and those that come later, from a quarter of a second after the main loop
// has started.
void gamepad_watch(const char *directory);

// Reads what every pad sent while the window could not (JOIN waited) without
// acting on it, then holds what each pad holds now.
void gamepad_skip_pending();

// Gamepads drive again (the window is back, or the program goes on): each
// pad arms from what it holds at this moment.
void gamepad_return();

// The rules, as functions of what a node tells.

// What an event node offers, as the kernel lists it: has(node, type, code)
// for EV_KEY and EV_ABS codes, and for INPUT_PROP_* codes with
// kPropertyType.
using HasCapability = bool (*)(const void *node, unsigned type, unsigned code);
constexpr unsigned kPropertyType = 0x20;

// Whether the node is a gamepad or joystick, as the desktop's input stack
// tells.
bool is_gamepad(HasCapability has, const void *node);

// One axis as read: its value and the device's range and flat zone.
struct AxisReading {
    int value, minimum, maximum, flat;
};

// What a stick holds, and which of its axes have been seen at rest: an axis
// drives only once read near its centre.
struct StickState {
    Direction held;
    bool x_armed, y_armed;
};

// What the stick holds now, its axes read as given; null for an axis the
// pad does not have.
Direction stick_direction(StickState &state, const AxisReading *x, const AxisReading *y);

// What a D-pad or hat holds, pushed across (-1 left, 1 right) and along
// (-1 up, 1 down); it counts once it has been seen let go (armed). On a
// diagonal it keeps what the pad held.
Direction dpad_direction(bool &armed, int across, int along, Direction held);

#endif
