#include "console.h"

#include <cerrno>
#include <csignal>
#include <cstdarg>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace {

// Lines waiting for the writer, oldest first; `writing` while one is on its
// way out.
GMutex lock;
GCond changed;
GQueue lines = G_QUEUE_INIT;
gsize queued_bytes = 0;
// Lines dropped since the console last took one.
guint64 not_shown = 0;
bool writing = false;
GThread *writer = nullptr;

// With the lock held.
void queue_line(gchar *line)
{
    queued_bytes += strlen(line);
    g_queue_push_tail(&lines, line);
}

// Says how many lines the console missed, before what comes after them.
void queue_missed_note()
{
    if (not_shown == 0)
        return;
    queue_line(g_strdup_printf("[osprine: %" G_GUINT64_FORMAT
                               " lines not shown: the console did not read them]\n",
                               not_shown));
    not_shown = 0;
}

// Writes all of line to standard output. A console that has gone (closed,
// full, a reader that left) loses the line, as it would with stdio.
void write_line(const gchar *line)
{
    size_t left = strlen(line);
    while (left > 0) {
        const ssize_t n = write(STDOUT_FILENO, line, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        line += n;
        left -= static_cast<size_t>(n);
    }
}

gpointer write_lines(gpointer /*unused*/)
{
    // A reader that left must not end the program: the write fails instead.
    sigset_t pipe_signal;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);

    g_mutex_lock(&lock);
    for (;;) {
        while (g_queue_is_empty(&lines))
            g_cond_wait(&changed, &lock);
        auto *line = static_cast<gchar *>(g_queue_pop_head(&lines));
        queued_bytes -= strlen(line);
        writing = true;
        g_mutex_unlock(&lock);
        write_line(line);
        g_free(line);
        g_mutex_lock(&lock);
        writing = false;
        if (g_queue_is_empty(&lines))
            queue_missed_note();
        g_cond_broadcast(&changed);
    }
    return nullptr;
}

// The length of the valid UTF-8 sequence that text (with left bytes) starts
// with; 0 when it starts with none.
size_t utf8_sequence(const unsigned char *text, size_t left)
{
    const unsigned char lead = text[0];
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf; // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        if (lead == 0xe0)
            low = 0xa0; // over-long
        else if (lead == 0xed)
            high = 0x9f; // surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        if (lead == 0xf0)
            low = 0x90; // over-long
        else if (lead == 0xf4)
            high = 0x8f; // beyond U+10FFFF
    } else {
        return 0;
    }
    if (left < length || text[1] < low || text[1] > high)
        return 0;
    for (size_t i = 2; i < length; i++)
        if (text[i] < 0x80 || text[i] > 0xbf)
            return 0;
    return length;
}

// The bidirectional controls, which reorder the text that follows them:
// U+061C, U+200E and U+200F, U+202A to U+202E, U+2066 to U+2069.
bool is_bidi_control(const unsigned char *sequence, size_t length)
{
    if (length == 2)
        return sequence[0] == 0xd8 && sequence[1] == 0x9c;
    if (length != 3 || sequence[0] != 0xe2)
        return false;
    const unsigned char low = sequence[2];
    if (sequence[1] == 0x80)
        return low == 0x8e || low == 0x8f || (low >= 0xaa && low <= 0xae);
    return sequence[1] == 0x81 && low >= 0xa6 && low <= 0xa9;
}

bool is_control(const unsigned char *sequence, size_t length)
{
    if (length == 1)
        return (sequence[0] < 0x20 && sequence[0] != '\t') || sequence[0] == 0x7f;
    // U+0080 to U+009F
    if (length == 2 && sequence[0] == 0xc2 && sequence[1] <= 0x9f)
        return true;
    return is_bidi_control(sequence, length);
}

void append_octal(GString *out, const unsigned char *bytes, size_t length)
{
    for (size_t i = 0; i < length; i++)
        g_string_append_printf(out, "\\%03o", bytes[i]);
}

} // namespace

void console_printf(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    gchar *line = g_strdup_vprintf(format, args);
    va_end(args);

    g_mutex_lock(&lock);
    if (writer == nullptr)
        writer = g_thread_new("console", write_lines, nullptr);
    // Once full, lines are dropped until the console has taken half: one
    // note for each time it stopped reading.
    if (queued_bytes + strlen(line) >
        (not_shown > 0 ? kConsoleBacklogBytes / 2 : kConsoleBacklogBytes)) {
        not_shown++;
        g_free(line);
    } else {
        queue_missed_note();
        queue_line(line);
    }
    g_cond_broadcast(&changed);
    g_mutex_unlock(&lock);
}

gboolean console_flush(gint64 timeout_us)
{
    const gint64 deadline = g_get_monotonic_time() + timeout_us;
    g_mutex_lock(&lock);
    bool done = true;
    while (!g_queue_is_empty(&lines) || writing)
        if (!g_cond_wait_until(&changed, &lock, deadline)) {
            done = g_queue_is_empty(&lines) && !writing;
            break;
        }
    g_mutex_unlock(&lock);
    return done ? TRUE : FALSE;
}

gchar *console_escaped(const char *text, gboolean keep_line_end)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    size_t length = strlen(text);
    size_t ending = 0;
    if (keep_line_end && length >= 1 && text[length - 1] == '\n')
        ending = length >= 2 && text[length - 2] == '\r' ? 2 : 1;
    length -= ending;

    GString *out = g_string_sized_new(length + ending);
    for (size_t i = 0; i < length;) {
        const size_t sequence = utf8_sequence(bytes + i, length - i);
        if (sequence == 0) {
            append_octal(out, bytes + i, 1);
            i++;
            continue;
        }
        if (is_control(bytes + i, sequence))
            append_octal(out, bytes + i, sequence);
        else
            g_string_append_len(out, text + i, static_cast<gssize>(sequence));
        i += sequence;
    }
    g_string_append(out, text + length);
    return g_string_free(out, FALSE);
}
