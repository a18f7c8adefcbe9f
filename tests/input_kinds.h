/* Input devices as the kernel's drivers describe them: for each kind, its
 * name and id, its keys and buttons, relative and absolute axes (with
 * ranges, fuzz, flat zone and resting value), LEDs and properties. The
 * tests' stand-in for the kernel answers for nodes of these kinds
 * (evdev_standin.c), and the in-process tests run them through the rules.
 * The devices themselves are in real_devices.h.
 *
 * Plain C data, also read as C++. */
#ifndef OSPRINE_TESTS_INPUT_KINDS_H
#define OSPRINE_TESTS_INPUT_KINDS_H

#include <linux/input.h>

struct axis {
    unsigned short code;
    int minimum, maximum, fuzz, flat;
    int rest; /* what it reads while nothing moves it */
};

struct kind {
    const char *kind, *name;
    struct input_id id;
    const unsigned short *keys; /* ends with 0 */
    const unsigned short *rels;
    const struct axis *axes; /* ends with code 0xffff */
    const unsigned short *leds;
    unsigned props;
    int repeat, misc; /* misc: 1 MSC_SCAN, 2 MSC_TIMESTAMP */
};

#define END 0xffff

#include "real_devices.h"

#endif
