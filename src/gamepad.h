// Gamepads and joysticks drive the pad as the arrow keys do: the D-pad and
// the left stick hold A, B, L and R.
#ifndef OSPRINE_GAMEPAD_H
#define OSPRINE_GAMEPAD_H

// Takes up every gamepad among the event nodes in directory, those there now
// and those that come later, from a quarter of a second after the main loop
// has started.
void gamepad_watch(const char *directory);

// While off, no pad drives: what each holds is let go. When the hands are
// back on, what a pad still holds drives only after it has been let go.
void gamepad_hands_off(bool off);

// Reads what every pad sent while the window could not (JOIN waited) without
// acting on it, then holds what each pad holds now.
void gamepad_skip_pending();

#endif
