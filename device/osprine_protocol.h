/* osprine_protocol: what travels on the link between osprine and a device,
 * written once. osprine, the token reader, the reference devices and the
 * ESP32 sketch all take it from here; copy it with the reader.
 *
 * Plain C that also compiles as C++. */
#ifndef OSPRINE_PROTOCOL_H
#define OSPRINE_PROTOCOL_H

/* The device listens on this TCP port. */
#define OSPRINE_PORT 9000

/* What osprine sends first, once connected: these 20 bytes, no zero byte. */
#define OSPRINE_GREETING_TEXT "Server <--- Client \n"
#define OSPRINE_GREETING_LENGTH 20

/* osprine takes the device's one reply with a single read of at most this
 * many bytes, and reads nothing after it. */
#define OSPRINE_REPLY_MAX 1023

/* The commands: each goes out as its bytes alone, back to back with the
 * others: a motion at a press, the stop at the release. */
#define OSPRINE_TOKEN_ADVANCE "SIGNAL_ADVANCE"
#define OSPRINE_TOKEN_DOWN "SIGNAL_DOWN"
#define OSPRINE_TOKEN_LEFT "SIGNAL_LEFT"
#define OSPRINE_TOKEN_RIGHT "SIGNAL_RIGHT"
#define OSPRINE_TOKEN_STOP "SIGNAL_STOP"

#endif
