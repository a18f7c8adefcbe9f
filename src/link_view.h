// The link's state as the window shows it: an icon at the end of the
// address entry, the same words as its tooltip and accessible description,
// and once joined the address in the title.
#ifndef OSPRINE_LINK_VIEW_H
#define OSPRINE_LINK_VIEW_H

#include <gtk/gtk.h>

// Where the state shows: the window (its title) and the address entry.
void link_view_attach(GtkWidget *window, GtkWidget *entry);

// JOIN dials address (or the text typed, when it names no device).
void show_joining(const char *address);
// The link is up from now on; until it is shown joined, a loss waits to be
// shown after it.
void show_link_up();
// Joined: reply is the device's reply, null when it sent none.
void show_joined(const char *reply);
// JOIN failed, and why.
void show_failed(const char *reason);
// The link was up and is lost, and why; nothing once lost already.
void show_lost(const char *reason);

// The entry's tooltip: it wraps within the screen, however long the
// device's reply.
gboolean on_entry_ip_query_tooltip(GtkWidget *widget, gint x, gint y, gboolean keyboard_mode,
                                   GtkTooltip *tooltip, gpointer user_data);

#endif
