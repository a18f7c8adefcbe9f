// What a screen reader must say whatever has the focus: the link's state as
// it changes, and a pad button held down.
#ifndef OSPRINE_ANNOUNCE_H
#define OSPRINE_ANNOUNCE_H

#include <gtk/gtk.h>

// Called once the window's widgets exist: adds the announcement's widget to
// the pad (the table of buttons in window), out of sight, and has every pad
// button report that it is held.
void announce_prepare(GtkWidget *window, GtkWidget *pad);

// Says text to assistive technology now, whatever has the focus.
void announce(const char *text);

// The widget that carries the announcements; null before announce_prepare().
GtkWidget *announcement();

#endif
