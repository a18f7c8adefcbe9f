#!/usr/bin/env python3
"""osprine-demo-device, in Python: a reference device for single-board computers.

Standard library only. Listens on port 9000 of the IPv4 address given
(127.0.0.1 by default), answers the greeting and prints what a real device
would do with each command, one line the moment it happens, one client at a
time, one after another. Put the motor calls where it prints. The same rules
as the C device: nothing moves before the first motion command, one motion at
a time; the end of the stream, a reset, a read error or a dead link found by
TCP keep-alive all count as a stop; a second client is turned away; and
SIGINT, SIGTERM or SIGHUP stop before the device ends.
"""
import errno
import select
import signal
import socket
import sys
import time

PORT = 9000
REPLY = b"Demo device ready"
GREETING_LENGTH = 20
TOKENS = {b"SIGNAL_ADVANCE": "forward", b"SIGNAL_DOWN": "back", b"SIGNAL_LEFT": "left",
          b"SIGNAL_RIGHT": "right", b"SIGNAL_STOP": "stop"}
BUSY = b"Busy\n"
# A client that has not sent the whole greeting by then is closed, so that a
# silent connection cannot keep the next osprine out for ever.
GREETING_TIMEOUT_S = 5


class Ended(Exception):
    """SIGINT, SIGTERM or SIGHUP: stop, then end."""

    def __init__(self, number):
        super().__init__(number)
        self.name = signal.Signals(number).name
        self.reported = False


# The ending signals only wake the loop, through this pair, so that they are
# handled between commands: never between a motion and its record.
WAKE_READ, WAKE_WRITE = socket.socketpair()


def wake(_number, _frame):
    """The byte is in the pair already (signal.set_wakeup_fd)."""


def take_signal():
    """Raises Ended for the signal that arrived."""
    number = WAKE_READ.recv(1)
    if number:
        raise Ended(number[0])


def turn_away(listener, served):
    """A second client while one is served: one line, and gone, its bytes unread as commands."""
    try:
        conn, (peer, _) = listener.accept()
    except OSError:
        return
    with conn:
        try:
            conn.sendall(BUSY)
            conn.shutdown(socket.SHUT_WR)
            # What it sent is discarded, so that the close does not reset the line away.
            conn.setblocking(False)
            while conn.recv(256):
                pass
        except OSError:
            pass
    print(f"Client {peer} turned away: busy with {served}.")


class Reader:
    """Splits the undelimited token stream, fed however the network cut it."""

    def __init__(self):
        self.greeting_left, self.pending, self.skipped = GREETING_LENGTH, b"", 0

    def feed(self, data):
        """Yields "greeting" and the tokens, each as its last byte arrives."""
        for byte in data:
            if self.greeting_left:
                self.greeting_left -= 1
                if not self.greeting_left:
                    yield "greeting"
                continue
            self.pending += bytes([byte])
            # Keep the longest tail that still begins a token.
            while self.pending and not any(t.startswith(self.pending) for t in TOKENS):
                self.pending, self.skipped = self.pending[1:], self.skipped + 1
            if self.pending in TOKENS:
                yield TOKENS[self.pending]
                self.pending = b""


def quoted(data):
    """Bytes as a C string literal, so that nothing unprintable reaches the terminal."""
    return '"' + "".join("\\n" if b == 10 else "\\" + chr(b) if b in b'"\\' else
                         chr(b) if 32 <= b < 127 else f"\\x{b:02x}" for b in data) + '"'


def serve(conn, listener, served):
    """Serves one client until it leaves; raises Ended, after the stop, on a signal."""
    reader, moving, since, skipped = Reader(), None, 0.0, 0
    greeting = b""
    joined = time.monotonic()

    def report_skipped():
        nonlocal skipped
        if reader.skipped != skipped:
            print(f"Bad bytes on the link: {reader.skipped - skipped} skipped")
            skipped = reader.skipped

    try:
        while True:
            left = joined + GREETING_TIMEOUT_S - time.monotonic() if reader.greeting_left else None
            ready, _, _ = select.select([conn, listener, WAKE_READ], [], [],
                                        None if left is None else max(left, 0))
            if WAKE_READ in ready:
                take_signal()
            if not ready and reader.greeting_left:
                print(f"Client closed: no greeting within {GREETING_TIMEOUT_S} seconds.")
                return
            if listener in ready:
                turn_away(listener, served)
            if conn not in ready:
                continue
            data = conn.recv(1024)
            if not data:
                break
            if reader.greeting_left:
                greeting += data[:reader.greeting_left]
            for event in reader.feed(data):
                report_skipped()
                if event == "greeting":
                    print(f"Greeting: {quoted(greeting)}")
                    conn.sendall(REPLY)
                    print(f"Replied: {quoted(REPLY)}")
                elif event == "stop":
                    print(f"stop ({moving} held {time.monotonic() - since:.3f} s)" if moving
                          else "stop")
                    moving = None
                elif moving is None:
                    print(event)
                    moving, since = event, time.monotonic()
                elif moving == event:
                    print(f"{event} (already moving {event})")
                else:
                    print(f"{event} (turning: {moving} held {time.monotonic() - since:.3f} s)")
                    moving, since = event, time.monotonic()
            report_skipped()
        why = "Client left."
    except Ended as ended:
        print(f"stop (ended by {ended.name}, {moving} held {time.monotonic() - since:.3f} s)"
              if moving else f"stop (ended by {ended.name})")
        ended.reported = True
        raise
    except OSError as error:
        why = ("Client left: the link is dead (no answer to keep-alive)." if error.errno ==
               errno.ETIMEDOUT else f"Client left: {error.strerror}.")
    if moving:
        print(f"stop (link lost, {moving} held {time.monotonic() - since:.3f} s)")
    if reader.greeting_left:
        print(f"Client left before its greeting: {quoted(greeting)}")
    elif reader.pending:
        print(f"Bad bytes on the link: {len(reader.pending)} left unfinished")
    print(why)


def main():
    sys.stdout.reconfigure(line_buffering=True)
    address = sys.argv[1] if len(sys.argv) == 2 else "127.0.0.1"
    try:
        socket.inet_pton(socket.AF_INET, address)
        if len(sys.argv) > 2:
            raise OSError
    except OSError:
        print(f"usage: demo_device.py [ADDRESS]\nListens on port {PORT} of the IPv4 address"
              " ADDRESS (127.0.0.1 by default).", file=sys.stderr)
        sys.exit(2)
    try:
        listener = socket.create_server((address, PORT), backlog=16)
    except OSError as error:
        sys.exit(f"demo_device.py: cannot listen on {address}:{PORT}: {error.strerror}")
    for side in (WAKE_READ, WAKE_WRITE):
        side.setblocking(False)
    signal.set_wakeup_fd(WAKE_WRITE.fileno(), warn_on_full_buffer=False)
    for number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, wake)
    print(f"Listening on {address}:{PORT}. Start osprine, type {address} and press JOIN.")
    try:
        while True:
            ready, _, _ = select.select([listener, WAKE_READ], [], [])
            if WAKE_READ in ready:
                take_signal()
            try:
                conn, (peer, _) = listener.accept()
            except ConnectionAbortedError:
                continue
            except OSError as error:
                sys.exit(f"demo_device.py: cannot accept clients: {error.strerror}")
            # A silent link is probed after 5 s idle, then every second; 3 probes
            # unanswered end it, so a dead link is found within 8 s.
            conn.setsockopt(socket.SOL_SOCKET, socket.SO_KEEPALIVE, 1)
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_KEEPIDLE, 5)
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_KEEPINTVL, 1)
            conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_KEEPCNT, 3)
            print(f"Client {peer} joined.")
            with conn:
                serve(conn, listener, peer)
    except Ended as ended:
        # Mid-link the stop is out already; between clients nothing moves.
        if not ended.reported:
            print(f"stop (ended by {ended.name})")


if __name__ == "__main__":
    main()
