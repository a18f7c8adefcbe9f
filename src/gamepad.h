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
// tells, with something that may drive: a stick, a hat, or a D-pad of
// buttons or of arrow keys.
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

// What an event node tells now: what it has (as above), an axis's reading
// (false for an axis it has not) and whether a key or button is down.
struct NodeView {
    HasCapability has;
    bool (*axis)(const void *node, unsigned code, AxisReading *reading);
    bool (*key)(const void *node, unsigned code);
    const void *node;
};

// The controls that drive on a node, from what it has and its ranges.
struct PadControls {
    // The stick: ABS_X and ABS_Y; else a hat of a wider centred range than
    // -1..1 (a Wii Nunchuk's, whose up is positive); else, on a node without
    // a hat, ABS_RX and ABS_RY (a Joy-Con R alone). kNoAxis for none.
    unsigned stick_x, stick_y;
    bool hat;           // ABS_HAT0X and ABS_HAT0Y of -1..1: a D-pad
    bool arrow_buttons; // BTN_TRIGGER_HAPPY1..4 are left, right, up and down
    bool arrow_keys;    // KEY_LEFT, KEY_RIGHT, KEY_UP and KEY_DOWN
};
constexpr unsigned kNoAxis = ~0U;
PadControls pad_controls(const NodeView &node);

// Where an axis rests, once the device has shown it: in the middle of its
// range (within the third around its centre), as a stick does, or at an end,
// as a pedal, a throttle or a trigger does; an axis whose range has no middle
// rests at an end.
enum class Rest { Unknown, Middle, End };
Rest rest_of(const AxisReading &axis);

// What the rules keep of a pad for as long as it is plugged in: its
// controls, and where its stick's axes rest. Only an axis that rests in its
// middle drives; one seen resting at an end never does, even after it has
// passed the middle.
struct PadState {
    PadControls controls;
    Rest x_rest, y_rest;
};
PadState pad_state(const NodeView &node);

// What the pad holds now, its stick and D-pad read with the rules above;
// taken_up: the values are those read as the pad was taken up, before any
// report of its own.
Direction pad_direction(const NodeView &node, PadState &pad, StickState &stick, bool &dpad_armed,
                        Direction held, bool taken_up);

#endif
