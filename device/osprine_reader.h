/* osprine_reader: splits the command stream that osprine sends into its
 * tokens, for the device side.
 *
 * Plain C99 that also compiles as C++. No heap, no I/O, no globals to set up:
 * one small struct per connection. Feed it the bytes as they arrive, one at a
 * time or in chunks of any size, however the network cut them; it returns
 * each token the moment its last byte arrives. Bytes that cannot begin a
 * token are skipped and counted, and the next valid token is still found.
 *
 *     struct osprine_reader reader;
 *     osprine_reader_init(&reader, 1);        // 1: skip the greeting first
 *     ...
 *     enum osprine_event event = osprine_reader_feed_byte(&reader, byte);
 *     if (event == OSPRINE_GREETING)  send the reply
 *     if (event == OSPRINE_STOP)      stop the motors
 *     ...
 */
#ifndef OSPRINE_READER_H
#define OSPRINE_READER_H

#include "osprine_protocol.h"

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What a byte completed. */
enum osprine_event {
    OSPRINE_NOTHING = 0, /* no token is complete yet */
    OSPRINE_GREETING,    /* the 20-byte greeting is through: answer it now */
    OSPRINE_ADVANCE,     /* "SIGNAL_ADVANCE": forward */
    OSPRINE_DOWN,        /* "SIGNAL_DOWN": back */
    OSPRINE_LEFT,        /* "SIGNAL_LEFT" */
    OSPRINE_RIGHT,       /* "SIGNAL_RIGHT" */
    OSPRINE_STOP         /* "SIGNAL_STOP" */
};

/* The reader's whole state. Read the fields, but change them only through
 * the functions below. */
struct osprine_reader {
    unsigned char greeting_left; /* bytes of the greeting still to skip */
    unsigned char token;         /* which token the pending bytes begin */
    unsigned char pending;       /* how many of that token's bytes have come */
    unsigned long skipped;       /* bytes so far that began no token */
};

/* Starts a connection. With skip_greeting set, the first 20 bytes are taken
 * as the greeting, whatever they hold, and end in OSPRINE_GREETING. */
void osprine_reader_init(struct osprine_reader *reader, int skip_greeting);

/* Takes one byte; returns what it completed. */
enum osprine_event osprine_reader_feed_byte(struct osprine_reader *reader, unsigned char byte);

/* Takes bytes from the front of a chunk of length bytes until one completes
 * something or the chunk is used up; stores that in *event (OSPRINE_NOTHING
 * when the chunk ran out first) and returns how many bytes it took. Call it
 * again with the rest of the chunk until all of it is taken. */
size_t osprine_reader_feed(struct osprine_reader *reader, const void *bytes, size_t length,
                           enum osprine_event *event);

/* The token's text ("SIGNAL_STOP", ...), or "" for OSPRINE_NOTHING and
 * OSPRINE_GREETING. */
const char *osprine_event_token(enum osprine_event event);

#ifdef __cplusplus
}
#endif

#endif
