// The signals that end or suspend osprine: each lets go of a held direction
// first, so that the device never keeps moving after the program has
// stopped driving it.
#ifndef OSPRINE_SIGNALS_H
#define OSPRINE_SIGNALS_H

#include <glib.h>

// Catches SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2 and SIGALRM,
// which end the program, and SIGTSTP, SIGTTIN and SIGTTOU, which stop it.
// For each, let_go(suspending) runs first on the main loop; after a stop,
// resumed() runs once the program goes on (SIGCONT). SIGCONT after a stop
// that cannot be caught (SIGSTOP) runs let_go(true), then resumed().
void signals_catch(void (*let_go)(bool suspending), void (*resumed)());

// When the program last went on after a stop, on the clock of
// g_get_monotonic_time(); 0 if it never stopped.
gint64 signals_continued_at();

// Readable while a caught signal waits to be handled: a wait that blocks the
// main loop polls it too.
int signals_fd();

// Handles the signals that came: a stop stops the program at once (and
// returns when it goes on); an ending signal is left for the caller.
// Returns that signal, or 0.
int signals_take();

// Lets go and ends the program by signal_number, as the signal's own
// action would have.
[[noreturn]] void signals_end_by(int signal_number);

#endif
