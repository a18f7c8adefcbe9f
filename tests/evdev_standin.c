/* Stands in for the kernel's evdev interface, for machines without
 * /dev/input: preloaded into the program under test, it answers the evdev
 * requests (capabilities, name, id, axis ranges, current state) for the
 * nodes a test made in the tests' input directory. A node is a FIFO that
 * carries real struct input_event records; beside it, NODE.device names the
 * kind of device and the test process that owns it, and NODE.state holds the
 * current key and axis values ("key CODE VALUE", "abs CODE VALUE" lines);
 * NODE.asked grows by a byte with each request answered.
 * Nodes of another test are not answered for, as a device the program may
 * not open is not; a node without any read permission cannot be opened.
 * Reads of a node give whole events, as the kernel's do. With
 * OSPRINE_STANDIN_INPUT=FROM=TO, the program's look at directory FROM (an
 * installed osprine's /dev/input) goes to TO, where the tests make nodes. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "input_kinds.h"

/* The node's kind when fd is a node of the test that started this process. */
static const struct kind *node_kind(int fd, char *node, size_t size)
{
    char link[64], owner_file[4200], kind[32];
    long owner = 0;
    FILE *description;
    ssize_t n;
    size_t i;
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    n = readlink(link, node, size - 1);
    if (n <= 0)
        return NULL;
    node[n] = '\0';
    snprintf(owner_file, sizeof owner_file, "%s.device", node);
    description = fopen(owner_file, "r");
    if (description == NULL)
        return NULL;
    n = fscanf(description, "%31s %ld", kind, &owner);
    fclose(description);
    if (n != 2 || owner != (long)getppid())
        return NULL;
    for (i = 0; i < sizeof kinds / sizeof kinds[0]; i++)
        if (strcmp(kinds[i].kind, kind) == 0)
            return &kinds[i];
    return NULL;
}

/* The current value of a key or axis, from NODE.state: whether it is listed. */
static int state_of(const char *node, const char *type, unsigned code, int *value)
{
    char file[4200], seen[8];
    unsigned c;
    int v, found = 0;
    FILE *state;
    snprintf(file, sizeof file, "%s.state", node);
    state = fopen(file, "r");
    if (state == NULL)
        return 0;
    while (fscanf(state, "%7s %u %d", seen, &c, &v) == 3)
        if (strcmp(seen, type) == 0 && c == code) {
            *value = v;
            found = 1;
        }
    fclose(state);
    return found;
}

static void set_bit(unsigned char *bits, size_t size, unsigned code)
{
    if (code / 8 < size)
        bits[code / 8] |= (unsigned char)(1U << (code % 8));
}

static int bits_of_codes(unsigned char *bits, size_t size, const unsigned short *codes)
{
    memset(bits, 0, size);
    for (; *codes != 0; codes++)
        set_bit(bits, size, *codes);
    return (int)size;
}

/* Each request adds a byte to NODE.asked, so that a test can tell when the
 * program has read what the node is and what it holds. */
static void note_request(const char *node)
{
    char file[4200];
    FILE *asked;
    snprintf(file, sizeof file, "%s.asked", node);
    asked = fopen(file, "a");
    if (asked != NULL) {
        fputc('.', asked);
        fclose(asked);
    }
}

static int answer(const struct kind *k, const char *node, unsigned long request, void *arg)
{
    const unsigned nr = _IOC_NR(request);
    const size_t size = _IOC_SIZE(request);
    unsigned char *bits = arg;
    const struct axis *a;
    if (_IOC_TYPE(request) != 'E')
        return -2;
    note_request(node);
    if (nr == _IOC_NR(EVIOCGVERSION)) {
        *(int *)arg = EV_VERSION;
        return 0;
    }
    if (nr == _IOC_NR(EVIOCGID)) {
        memcpy(arg, &k->id, sizeof k->id);
        return 0;
    }
    if (nr == _IOC_NR(EVIOCGREP)) {
        unsigned int *rep = arg;
        if (!k->repeat) {
            errno = EINVAL;
            return -1;
        }
        rep[0] = 250;
        rep[1] = 33;
        return 0;
    }
    if (nr == _IOC_NR(EVIOCGNAME(0))) {
        strncpy(arg, k->name, size);
        bits[size - 1] = '\0';
        return (int)strlen(arg) + 1;
    }
    if (nr == _IOC_NR(EVIOCGPHYS(0)) || nr == _IOC_NR(EVIOCGUNIQ(0))) {
        errno = ENOENT;
        return -1;
    }
    if (nr == _IOC_NR(EVIOCGPROP(0))) {
        unsigned p;
        memset(bits, 0, size);
        for (p = 0; p < 32; p++)
            if (k->props & (1U << p))
                set_bit(bits, size, p);
        return (int)size;
    }
    if (nr == _IOC_NR(EVIOCGMTSLOTS(0))) {
        memset(arg, 0, size);
        return 0;
    }
    if (nr == _IOC_NR(EVIOCGKEY(0))) {
        const unsigned short *key;
        memset(bits, 0, size);
        for (key = k->keys; *key != 0; key++) {
            int pressed = 0;
            if (state_of(node, "key", *key, &pressed) && pressed != 0)
                set_bit(bits, size, *key);
        }
        return (int)size;
    }
    if (nr == _IOC_NR(EVIOCGLED(0)) || nr == _IOC_NR(EVIOCGSW(0))) {
        memset(bits, 0, size);
        return (int)size;
    }
    if (nr >= _IOC_NR(EVIOCGBIT(0, 0)) && nr < _IOC_NR(EVIOCGBIT(EV_MAX, 0)) + 1) {
        const unsigned type = nr - _IOC_NR(EVIOCGBIT(0, 0));
        memset(bits, 0, size);
        switch (type) {
        case 0:
            set_bit(bits, size, EV_SYN);
            if (k->keys[0] != 0)
                set_bit(bits, size, EV_KEY);
            if (k->rels[0] != 0)
                set_bit(bits, size, EV_REL);
            if (k->axes[0].code != END)
                set_bit(bits, size, EV_ABS);
            if (k->leds[0] != 0)
                set_bit(bits, size, EV_LED);
            if (k->repeat)
                set_bit(bits, size, EV_REP);
            if (k->misc)
                set_bit(bits, size, EV_MSC);
            return (int)size;
        case EV_KEY:
            return bits_of_codes(bits, size, k->keys);
        case EV_REL:
            return bits_of_codes(bits, size, k->rels);
        case EV_LED:
            return bits_of_codes(bits, size, k->leds);
        case EV_MSC:
            if (k->misc)
                set_bit(bits, size, k->misc == 2 ? MSC_TIMESTAMP : MSC_SCAN);
            return (int)size;
        case EV_ABS:
            for (a = k->axes; a->code != END; a++)
                set_bit(bits, size, a->code);
            return (int)size;
        default:
            return (int)size;
        }
    }
    if (nr >= _IOC_NR(EVIOCGABS(0)) && nr <= _IOC_NR(EVIOCGABS(ABS_MAX))) {
        const unsigned code = nr - _IOC_NR(EVIOCGABS(0));
        struct input_absinfo *info = arg;
        for (a = k->axes; a->code != END; a++)
            if (a->code == code) {
                memset(info, 0, sizeof *info);
                info->minimum = a->minimum;
                info->maximum = a->maximum;
                info->fuzz = a->fuzz;
                info->flat = a->flat;
                /* At rest, unless the state says otherwise. */
                if (!state_of(node, "abs", code, &info->value))
                    info->value = a->rest;
                return 0;
            }
        errno = EINVAL;
        return -1;
    }
    /* Clock, grab and the rest: accepted. */
    return 0;
}

int ioctl(int fd, unsigned long request, ...)
{
    static int (*real)(int, unsigned long, ...) = NULL;
    char node[4096];
    const struct kind *k;
    void *arg;
    va_list args;
    va_start(args, request);
    arg = va_arg(args, void *);
    va_end(args);
    if (real == NULL)
        real = (int (*)(int, unsigned long, ...))dlsym(RTLD_NEXT, "ioctl");
    k = _IOC_TYPE(request) == 'E' ? node_kind(fd, node, sizeof node) : NULL;
    if (k != NULL) {
        const int rc = answer(k, node, request, arg);
        if (rc != -2)
            return rc;
    }
    return real(fd, request, arg);
}

/* path, or where OSPRINE_STANDIN_INPUT sends it, in buf. */
static const char *redirected(const char *path, char *buf, size_t size)
{
    const char *setting = getenv("OSPRINE_STANDIN_INPUT");
    const char *to = setting != NULL ? strchr(setting, '=') : NULL;
    size_t from_length;
    if (to == NULL || path == NULL)
        return path;
    from_length = (size_t)(to - setting);
    if (strncmp(path, setting, from_length) != 0 ||
        (path[from_length] != '\0' && path[from_length] != '/'))
        return path;
    snprintf(buf, size, "%s%s", to + 1, path + from_length);
    return buf;
}

DIR *opendir(const char *__name)
{
    char buf[4096];
    return ((DIR * (*)(const char *))
                dlsym(RTLD_NEXT, "opendir"))(redirected(__name, buf, sizeof buf));
}

int inotify_add_watch(int __fd, const char *__name, uint32_t __mask)
{
    char buf[4096];
    return ((int (*)(int, const char *, uint32_t))dlsym(RTLD_NEXT, "inotify_add_watch"))(
        __fd, redirected(__name, buf, sizeof buf), __mask);
}

/* A node without any read permission cannot be opened, even by root. */
static int refused(const char *path)
{
    char file[4200];
    struct stat about;
    snprintf(file, sizeof file, "%s.device", path);
    if (access(file, F_OK) != 0 || stat(path, &about) != 0)
        return 0;
    return (about.st_mode & 0444) == 0;
}

/* The program opens its nodes with open(); glibc's own parameter names. */
int open(const char *__file, int __oflag, ...)
{
    mode_t mode = 0;
    if (__oflag & O_CREAT) {
        va_list args;
        va_start(args, __oflag);
        mode = (mode_t)va_arg(args, int);
        va_end(args);
    }
    char buf[4096];
    const char *path = redirected(__file, buf, sizeof buf);
    if (refused(path)) {
        errno = EACCES;
        return -1;
    }
    return ((int (*)(const char *, int, ...))dlsym(RTLD_NEXT, "open"))(path, __oflag, mode);
}

/* The kernel hands out whole events only; a FIFO may cut one where a page of
 * the test's writes ends. A read of a node waits for the rest of a cut
 * event, which is on its way; glibc's own parameter names. */
ssize_t read(int __fd, void *__buf, size_t __nbytes)
{
    static ssize_t (*real)(int, void *, size_t) = NULL;
    char node[4096];
    ssize_t n;
    if (real == NULL)
        real = (ssize_t(*)(int, void *, size_t))dlsym(RTLD_NEXT, "read");
    n = real(__fd, __buf, __nbytes);
    if (n <= 0 || n % (ssize_t)sizeof(struct input_event) == 0 ||
        node_kind(__fd, node, sizeof node) == NULL)
        return n;
    while (n % (ssize_t)sizeof(struct input_event) != 0) {
        struct pollfd ready = {__fd, POLLIN, 0};
        const ssize_t more =
            real(__fd, (char *)__buf + n,
                 sizeof(struct input_event) - (size_t)n % sizeof(struct input_event));
        if (more > 0)
            n += more;
        else if (more == 0 || (errno != EAGAIN && errno != EINTR))
            break;
        else
            poll(&ready, 1, 1000);
    }
    return n;
}
