// The keyboard drives as the pointer does: the arrow keys hold the four
// directions, and Space and Enter hold the focused button. Key events come
// in, drive's calls go out.
#ifndef OSPRINE_KEYS_H
#define OSPRINE_KEYS_H

#include "drive.h"

#include <gtk/gtk.h>

// The rule, as a function of the keys that go down and up.
//
// Each key down holds what its first press meant until it comes up: a
// direction, or a button that drives nothing, pressed as the pointer would;
// other keys (letters, modifiers) hold nothing and take nothing from it, but
// are down all the same. A press of a key that is already down is its
// repeat and presses nothing, whatever it would mean now (NumLock toggled,
// a modifier latched, the layout switched). Of two keys holding directions
// the newest holds, as drive has it: the older one's release then sends
// nothing, the newest's stops.
struct KeyTarget {
    Direction direction; // what the key drives, or Nowhere
    gpointer button;     // else a button that drives nothing, or null
};
void key_down(guint16 code, KeyTarget target);
void key_up(guint16 code);
// The keyboard went elsewhere (the focus, another client's grab, the window
// hidden, the program stopped): every key lets go of what it holds, and one
// still down presses nothing until it has come up and gone down again.
void keys_lost();
// Which keys are down, by hardware code, a bit each, as the display
// server's keymap has them; all clear where the server cannot say.
struct KeysDown {
    guint8 bits[32];
    bool has(guint16 code) const
    {
        return code < 256 && (bits[code / 8] & (1U << (code % 8))) != 0;
    }
};
// The keyboard is back: the keys that are no longer down are forgotten.
void keys_regained(const KeysDown &now);
// These keys went down elsewhere (as the focus came, or while the program
// was stopped): each holds nothing until it has come up and gone down
// again here.
void keys_found_down(const KeysDown &keys);

// Presses and releases a button that drives nothing; tests replace it.
using ButtonAction = void (*)(gpointer button, bool pressed);
void keys_set_button_action(ButtonAction action);

// What has the keyboard focus, as the window tells it.
struct KeyFocus {
    enum class Kind { Entry, Button, Other } kind;
    GtkWidget *widget;
    Direction drives; // a Button's direction, or Nowhere
};

// The window's key events; TRUE when taken.
gboolean keys_press(const GdkEventKey *event, KeyFocus focus);
gboolean keys_release(const GdkEventKey *event);

#endif
