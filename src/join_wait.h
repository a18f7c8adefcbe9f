// JOIN's wait as the window lives it: busy, JOIN and the pad insensitive,
// and every click and key given meanwhile dropped, never acted on late.
// This is the one owner of the toolkit's event handler.
#ifndef OSPRINE_JOIN_WAIT_H
#define OSPRINE_JOIN_WAIT_H

#include <gtk/gtk.h>

// The window's parts that the wait changes: the window, the address
// entry, JOIN, the pad's table of buttons, and where the focus goes after.
struct JoinWaitWidgets {
    GtkWidget *window, *entry, *join, *pad, *focus_after;
};
void join_wait_attach(const JoinWaitWidgets &widgets);

// JOIN is about to block the window: shows it, painted and sent to the
// display server before the wait begins, input given meanwhile dropped.
void join_wait_begins();
// The wait is over, before anything says so: what the display server has
// sent until now was given during the wait and is dropped, and so is what
// the gamepads did; input drives again.
void join_wait_ends();
// The window takes input again, the arrow keys at once. The focus goes to
// the centre, whose description says how to drive, and which a second
// Enter or Space leaves as it is.
void join_wait_done();

// The program is about to stop: what comes before it has gone on (and
// taken SIGCONT, maybe on another thread) is dropped too.
void join_wait_drop_input_from_now();
// The program goes on after a stop: what the display server kept for it
// meanwhile is dropped as what came during JOIN's wait is, but for the
// pointer's releases, which the window's buttons must see.
// Input given since (on the clock of g_get_monotonic_time()) passes where
// the display server's time tells it apart.
void join_wait_drop_input_until_now(gint64 since);

#endif
