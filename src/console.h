// The console: status lines and echoed tokens on standard output, written
// by a thread of their own so that a console that stops reading (a pipe
// nobody drains, a terminal stopped with Ctrl-S) never holds up the link or
// the window.
#ifndef OSPRINE_CONSOLE_H
#define OSPRINE_CONSOLE_H

#include <glib.h>

// Queues one printf-style line for standard output and returns at once.
// Lines are written whole and in the order they were queued. At most
// kConsoleBacklogBytes wait for a console that does not read: further lines
// are dropped, and once it reads again one line says how many.
void console_printf(const char *format, ...) G_GNUC_PRINTF(1, 2);
constexpr gsize kConsoleBacklogBytes = 1 << 20;

// How long the program gives a console that does not read to take its last
// lines, when it exits; a signal gives it less, to act within half a second.
constexpr gint64 kConsoleGraceUs = G_USEC_PER_SEC;
constexpr gint64 kConsoleSignalGraceUs = 300 * G_TIME_SPAN_MILLISECOND;

// Waits until every queued line has been written, or timeout_us has passed;
// TRUE when everything went out.
gboolean console_flush(gint64 timeout_us);

// text as it may go to a terminal: valid UTF-8 and tab pass unchanged;
// every control character (C0 but tab, DEL, C1 raw or encoded, and the
// bidirectional controls, which would reorder what follows) and every
// byte that is not part of valid UTF-8 becomes a backslash and three octal
// digits. With keep_line_end, a final "\n" or "\r\n" stays as it is. Free
// with g_free.
gchar *console_escaped(const char *text, gboolean keep_line_end);

#endif
