/* osprine-demo-device: a reference device for osprine, in C.
 *
 * Listens on port 9000 of the IPv4 address given (127.0.0.1 by default),
 * answers the greeting and prints what a real device would do with each
 * command, one line the moment it happens. It serves one client at a time,
 * one after another, until ended by a signal.
 *
 * Its safety rules are those a real device needs: nothing moves before the
 * first motion command; one motion at a time, so a new direction replaces the
 * old one; the end of the stream, a reset, a read error or a dead link found
 * by TCP keep-alive all count as a stop; a second client is turned away, so
 * that no command from it waits to be run later; and SIGINT, SIGTERM or
 * SIGHUP stop before the device ends. */
#define _POSIX_C_SOURCE 200809L

#include "osprine_reader.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#define REPLY "Demo device ready"
/* A silent link is probed after 5 s idle, then every second; 3 probes
 * unanswered end it, so a dead link is found within 8 s. */
#define KEEPALIVE_IDLE_S 5
#define KEEPALIVE_INTERVAL_S 1
#define KEEPALIVE_COUNT 3
/* accept() failing this many times in a row, 100 ms apart, ends the device. */
#define ACCEPT_RETRIES 50
#define BUSY "Busy\n"
/* A client that has not sent the whole greeting by then is closed, so that
 * a silent connection cannot keep the next osprine out for ever. */
#define GREETING_TIMEOUT_S 5

/* The ending signals arrive here, to be handled in the loop. */
static int signal_pipe[2] = {-1, -1};

static void on_signal(int number)
{
    const unsigned char byte = (unsigned char)number;
    const int saved = errno;
    if (write(signal_pipe[1], &byte, 1) < 0) {
        /* Full: a signal is waiting already. */
    }
    errno = saved;
}

static const char *signal_name(int number)
{
    switch (number) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    default:
        return "SIGHUP";
    }
}

/* The signal that arrived, or 0. */
static int take_signal(void)
{
    unsigned char byte = 0;
    return read(signal_pipe[0], &byte, 1) == 1 ? byte : 0;
}

static double now_s(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static const char *motion_name(enum osprine_event event)
{
    switch (event) {
    case OSPRINE_ADVANCE:
        return "forward";
    case OSPRINE_DOWN:
        return "back";
    case OSPRINE_LEFT:
        return "left";
    case OSPRINE_RIGHT:
        return "right";
    default:
        return NULL;
    }
}

/* Bytes as a C string literal, so that nothing unprintable reaches the terminal. */
static void print_quoted(const unsigned char *bytes, size_t length)
{
    size_t i;
    putchar('"');
    for (i = 0; i < length; i++) {
        const unsigned char c = bytes[i];
        if (c == '\n')
            fputs("\\n", stdout);
        else if (c == '"' || c == '\\')
            printf("\\%c", c);
        else if (c >= 0x20 && c < 0x7f)
            putchar(c);
        else
            printf("\\x%02x", c);
    }
    putchar('"');
}

struct motion {
    const char *name; /* NULL while stopped */
    double since;
};

static void stop(struct motion *moving, const char *why)
{
    if (moving->name == NULL) {
        printf("stop\n");
        return;
    }
    printf("stop (%s%s held %.3f s)\n", why, moving->name, now_s() - moving->since);
    moving->name = NULL;
}

/* The device is ended by a signal: stop first, whatever was moving. */
static void stop_for_signal(struct motion *moving, int number)
{
    if (moving->name == NULL)
        printf("stop (ended by %s)\n", signal_name(number));
    else
        printf("stop (ended by %s, %s held %.3f s)\n", signal_name(number), moving->name,
               now_s() - moving->since);
    moving->name = NULL;
}

/* A second client while one is served: one line, and gone. Whatever it sent
 * is dropped unread as commands, so nothing of it can run later. */
static void turn_away(int listener, const char *served)
{
    struct sockaddr_in from;
    socklen_t length = sizeof from;
    char name[INET_ADDRSTRLEN] = "?";
    unsigned char dropped[256];
    const int fd = accept(listener, (struct sockaddr *)&from, &length);
    if (fd < 0)
        return;
    inet_ntop(AF_INET, &from.sin_addr, name, sizeof name);
    send(fd, BUSY, strlen(BUSY), MSG_NOSIGNAL);
    /* The line, then the end of the stream; what came is discarded, so that
     * the close does not reset the line away. */
    shutdown(fd, SHUT_WR);
    while (recv(fd, dropped, sizeof dropped, MSG_DONTWAIT) > 0) {}
    close(fd);
    printf("Client %s turned away: busy with %s.\n", name, served);
}

static void act(struct motion *moving, enum osprine_event event)
{
    const char *name = motion_name(event);
    if (event == OSPRINE_STOP) {
        stop(moving, "");
    } else if (moving->name == NULL) {
        printf("%s\n", name);
        moving->name = name;
        moving->since = now_s();
    } else if (strcmp(moving->name, name) == 0) {
        printf("%s (already moving %s)\n", name, name);
    } else {
        printf("%s (turning: %s held %.3f s)\n", name, moving->name, now_s() - moving->since);
        moving->name = name;
        moving->since = now_s();
    }
}

static void keep_alive(int fd)
{
    const int on = 1, idle = KEEPALIVE_IDLE_S, interval = KEEPALIVE_INTERVAL_S,
              count = KEEPALIVE_COUNT;
    if (setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) != 0 ||
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) != 0 ||
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) != 0 ||
        setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count) != 0)
        printf("Warning: no keep-alive on this link (%s); a dead link goes unnoticed.\n",
               strerror(errno));
}

/* Serves one client until it leaves; the signal that ended the device while
 * serving, or 0. */
static int serve(int fd, int listener, const char *name)
{
    struct osprine_reader reader;
    struct motion moving = {NULL, 0};
    unsigned char greeting[32];
    size_t greeted = 0;
    unsigned long skipped = 0;
    unsigned char buf[1024];
    ssize_t n = 0;
    int error;
    const double joined = now_s();

    osprine_reader_init(&reader, 1);
    for (;;) {
        struct pollfd ready[3];
        size_t at = 0;
        int number, rc, wait_ms = -1;
        if (reader.greeting_left > 0) {
            const double left = joined + GREETING_TIMEOUT_S - now_s();
            wait_ms = left > 0 ? (int)(left * 1000) + 1 : 0;
        }
        ready[0].fd = fd;
        ready[1].fd = listener;
        ready[2].fd = signal_pipe[0];
        ready[0].events = ready[1].events = ready[2].events = POLLIN;
        rc = poll(ready, 3, wait_ms);
        if (rc < 0) {
            if (errno == EINTR)
                continue;
            n = -1;
            break;
        }
        if (rc == 0 && reader.greeting_left > 0 && now_s() >= joined + GREETING_TIMEOUT_S) {
            printf("Client closed: no greeting within %d seconds.\n", GREETING_TIMEOUT_S);
            return 0;
        }
        if ((ready[2].revents & POLLIN) != 0 && (number = take_signal()) != 0) {
            stop_for_signal(&moving, number);
            return number;
        }
        if ((ready[1].revents & POLLIN) != 0)
            turn_away(listener, name);
        if ((ready[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
            continue;
        n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        while (at < (size_t)n) {
            enum osprine_event event;
            const int in_greeting = reader.greeting_left > 0;
            const size_t taken = osprine_reader_feed(&reader, buf + at, (size_t)n - at, &event);
            if (in_greeting) {
                memcpy(greeting + greeted, buf + at, taken);
                greeted += taken;
            }
            at += taken;
            if (reader.skipped != skipped) {
                printf("Bad bytes on the link: %lu skipped\n", reader.skipped - skipped);
                skipped = reader.skipped;
            }
            if (event == OSPRINE_GREETING) {
                printf("Greeting: ");
                print_quoted(greeting, greeted);
                printf("\n");
                send(fd, REPLY, strlen(REPLY), MSG_NOSIGNAL);
                printf("Replied: \"%s\"\n", REPLY);
            } else if (event != OSPRINE_NOTHING) {
                act(&moving, event);
            }
        }
    }
    error = n < 0 ? errno : 0;

    if (moving.name != NULL)
        stop(&moving, "link lost, ");
    if (reader.greeting_left > 0) {
        printf("Client left before its greeting: ");
        print_quoted(greeting, greeted);
        printf("\n");
    } else if (reader.pending > 0) {
        printf("Bad bytes on the link: %u left unfinished\n", reader.pending);
    }
    if (error == 0)
        printf("Client left.\n");
    else if (error == ETIMEDOUT)
        printf("Client left: the link is dead (no answer to keep-alive).\n");
    else
        printf("Client left: %s.\n", strerror(error));
    return 0;
}

/* SIGINT, SIGTERM and SIGHUP end the device, from its loop; a console that
 * went away (SIGPIPE) does not. */
static int handle_signals(void)
{
    static const int ending[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction action;
    size_t i;
    if (pipe(signal_pipe) != 0)
        return -1;
    memset(&action, 0, sizeof action);
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (i = 0; i < sizeof ending / sizeof ending[0]; i++)
        if (sigaction(ending[i], &action, NULL) != 0)
            return -1;
    signal(SIGPIPE, SIG_IGN);
    return 0;
}

/* Serves one client after another until a signal ends the device (0) or
 * clients can no longer be accepted (1). */
static int serve_clients(int listener)
{
    int failures = 0;
    for (;;) {
        struct sockaddr_in from;
        socklen_t length = sizeof from;
        char name[INET_ADDRSTRLEN] = "?";
        struct pollfd ready[2];
        int fd;
        int number;
        ready[0].fd = listener;
        ready[1].fd = signal_pipe[0];
        ready[0].events = ready[1].events = POLLIN;
        if (poll(ready, 2, -1) < 0 && errno != EINTR)
            return 1;
        if ((ready[1].revents & POLLIN) != 0 && (number = take_signal()) != 0) {
            struct motion still = {NULL, 0};
            stop_for_signal(&still, number);
            return 0;
        }
        if ((ready[0].revents & POLLIN) == 0)
            continue;
        fd = accept(listener, (struct sockaddr *)&from, &length);
        if (fd < 0) {
            const struct timespec pause = {0, 100000000L}; /* 100 ms */
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            if (++failures >= ACCEPT_RETRIES) {
                fprintf(stderr, "osprine-demo-device: cannot accept clients: %s\n",
                        strerror(errno));
                return 1;
            }
            nanosleep(&pause, NULL);
            continue;
        }
        failures = 0;
        keep_alive(fd);
        inet_ntop(AF_INET, &from.sin_addr, name, sizeof name);
        printf("Client %s joined.\n", name);
        number = serve(fd, listener, name);
        close(fd);
        if (number != 0)
            return 0;
    }
}

int main(int argc, char **argv)
{
    const char *address = argc == 2 ? argv[1] : "127.0.0.1";
    struct sockaddr_in addr;
    int listener;
    int status;
    const int on = 1;

    setvbuf(stdout, NULL, _IOLBF, 0);
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(OSPRINE_PORT);
    if (argc > 2 || inet_pton(AF_INET, address, &addr.sin_addr) != 1) {
        fprintf(stderr,
                "usage: osprine-demo-device [ADDRESS]\n"
                "Listens on port %d of the IPv4 address ADDRESS (127.0.0.1 by default).\n",
                OSPRINE_PORT);
        return 2;
    }

    if (handle_signals() != 0) {
        fprintf(stderr, "osprine-demo-device: cannot handle signals: %s\n", strerror(errno));
        return 1;
    }
    listener = socket(AF_INET, SOCK_STREAM, 0);
    if (listener < 0 || setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
        bind(listener, (const struct sockaddr *)&addr, sizeof addr) != 0 ||
        listen(listener, 16) != 0) {
        fprintf(stderr, "osprine-demo-device: cannot listen on %s:%d: %s\n", address, OSPRINE_PORT,
                strerror(errno));
        if (listener >= 0)
            close(listener);
        return 1;
    }
    printf("Listening on %s:%d. Start osprine, type %s and press JOIN.\n", address, OSPRINE_PORT,
           address);
    status = serve_clients(listener);
    close(listener);
    return status;
}
