// What the display server tells of the keyboard beyond the toolkit's key
// and focus events: that another client took it, and which keys are down.
// The X server says both; a Wayland compositor takes the keyboard away
// with a focus change, which the toolkit reports itself.
#ifndef OSPRINE_KEYBOARD_H
#define OSPRINE_KEYBOARD_H

#include <gtk/gtk.h>

// Calls taken(true) when another client grabs the keyboard while window
// has it (also where the focus follows the pointer, which the toolkit does
// not report), and taken(false) when the grab ends.
void keyboard_watch_grabs(GtkWidget *window, void (*taken)(bool grabbed));

// Whether the key of hardware code is down now; false where the server
// cannot say (Wayland).
bool keyboard_key_is_down(guint16 code);

#endif
