// How the gamepad fuzz target reads its input, for the target and for the
// program that writes its seeds from the real devices: a node's capabilities,
// then the events that reach it, one operation each.
#ifndef OSPRINE_FUZZ_GAMEPAD_INPUT_H
#define OSPRINE_FUZZ_GAMEPAD_INPUT_H

#include <cstdint>

// The node: a byte n and n key codes (2 bytes each, little-endian, taken
// modulo KEY_CNT); a byte m and m axes (a code byte modulo ABS_CNT, then its
// minimum, maximum, flat and first value, 4 bytes each); 4 bytes of
// INPUT_PROP_* bits. A code listed twice counts once. Then operations until
// the input ends, each a byte modulo kOperations and its arguments.
enum GamepadOperation : std::uint8_t {
    kKeyEvent,   // a key's index (a byte, modulo the count) and its value (a byte)
    kAxisEvent,  // an axis's index (a byte) and its value (4 bytes)
    kReport,     // SYN_REPORT, or the catch-up after SYN_DROPPED: the pad follows
    kReturn,     // gamepads count again: the pad rearms from what it holds
    kSkipped,    // JOIN waited: what came is read, then the pad follows
    kLetGo,      // every key up, every axis in its middle, then a report
    kHideOrShow, // the window goes (gamepads drive nothing) or comes back
    kOperations
};

#endif
