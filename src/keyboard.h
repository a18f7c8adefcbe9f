// What the display server tells of the keyboard beyond the toolkit's key
// and focus events: that another client took it, and which keys are down.
// The X server says both; a Wayland compositor takes the keyboard away
// with a focus change, which the toolkit reports itself.
#ifndef OSPRINE_KEYBOARD_H
#define OSPRINE_KEYBOARD_H

#include "keys.h"

#include <gtk/gtk.h>

// Calls taken(true) when another client grabs the keyboard while window
// has it (also where the focus follows the pointer, which the toolkit does
// not report), and taken(false) when the grab ends; and found_down(keys)
// with the keys down as the focus comes to the window (or the pointer
// enters it), in the order of the events: a key pressed after it is not
// among them, however late the program reads them.
void keyboard_watch_grabs(GtkWidget *window, void (*taken)(bool grabbed),
                          void (*found_down)(const KeysDown &keys));

// The keys down now; none where the server cannot say (Wayland, where a
// key held as the window gets the focus sends no repeats to it either).
KeysDown keyboard_keys_down();

#endif
