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
 * Reads of a node give whole events, as the kernel's do. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

struct axis {
    unsigned short code;
    int minimum, maximum, fuzz, flat;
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

/* drivers/input/joystick/xpad.c: xpad_common_btn, xpad360_btn, xpad_abs
 * (sticks -32768..32767, fuzz 16, flat 128), xpad_abs_triggers (0..255) and
 * xpad_abs_pad (the D-pad as a hat, -1..1), for the Xbox 360 pad 045e:028e. */
static const unsigned short xbox_keys[] = {BTN_A,     BTN_B,      BTN_X,      BTN_Y,
                                           BTN_START, BTN_SELECT, BTN_THUMBL, BTN_THUMBR,
                                           BTN_TL,    BTN_TR,     BTN_MODE,   0};
static const struct axis xbox_axes[] = {{ABS_X, -32768, 32767, 16, 128},
                                        {ABS_Y, -32768, 32767, 16, 128},
                                        {ABS_RX, -32768, 32767, 16, 128},
                                        {ABS_RY, -32768, 32767, 16, 128},
                                        {ABS_Z, 0, 255, 0, 0},
                                        {ABS_RZ, 0, 255, 0, 0},
                                        {ABS_HAT0X, -1, 1, 0, 0},
                                        {ABS_HAT0Y, -1, 1, 0, 0},
                                        {END, 0, 0, 0, 0}};

/* drivers/hid/hid-playstation.c, ps_gamepad_create and ps_gamepad_buttons:
 * sticks and triggers 0..255 with no fuzz or flat, the D-pad as a hat, for
 * the DualShock 4 054c:09cc and the DualSense 054c:0ce6 alike. */
static const unsigned short ds4_keys[] = {BTN_WEST,   BTN_NORTH,  BTN_EAST, BTN_SOUTH,  BTN_TL,
                                          BTN_TR,     BTN_TL2,    BTN_TR2,  BTN_SELECT, BTN_START,
                                          BTN_THUMBL, BTN_THUMBR, BTN_MODE, 0};
static const struct axis ds4_axes[] = {
    {ABS_X, 0, 255, 0, 0},    {ABS_Y, 0, 255, 0, 0},    {ABS_Z, 0, 255, 0, 0},
    {ABS_RX, 0, 255, 0, 0},   {ABS_RY, 0, 255, 0, 0},   {ABS_RZ, 0, 255, 0, 0},
    {ABS_HAT0X, -1, 1, 0, 0}, {ABS_HAT0Y, -1, 1, 0, 0}, {END, 0, 0, 0, 0}};

/* drivers/hid/hid-nintendo.c: "We report joy-con d-pad inputs as buttons":
 * the left Joy-Con 057e:2006, joycon_button_inputs_l and joycon_dpad_inputs_jc,
 * its stick -32767..32767 (JC_MAX_STICK_MAG), fuzz 250 (JC_STICK_FUZZ), flat
 * 500 (JC_STICK_FLAT). */
static const unsigned short joycon_keys[] = {
    BTN_SELECT,  BTN_Z,         BTN_THUMBL,    BTN_TL,         BTN_TL2,
    BTN_DPAD_UP, BTN_DPAD_DOWN, BTN_DPAD_LEFT, BTN_DPAD_RIGHT, 0};
static const struct axis joycon_axes[] = {
    {ABS_X, -32767, 32767, 250, 500}, {ABS_Y, -32767, 32767, 250, 500}, {END, 0, 0, 0, 0}};

/* drivers/hid/hid-input.c maps a HID joystick's buttons to BTN_TRIGGER on
 * and gives each axis fuzz range >> 8 and flat range >> 4: a flight stick
 * such as the Logitech Extreme 3D Pro 046d:c215, 10-bit X and Y, twist (RZ)
 * and throttle 0..255, a hat, twelve buttons. */
static const unsigned short stick_keys[] = {
    BTN_TRIGGER, BTN_THUMB, BTN_THUMB2, BTN_TOP,   BTN_TOP2,  BTN_PINKIE, BTN_BASE,
    BTN_BASE2,   BTN_BASE3, BTN_BASE4,  BTN_BASE5, BTN_BASE6, 0};
static const struct axis stick_axes[] = {{ABS_X, 0, 1023, 3, 63},  {ABS_Y, 0, 1023, 3, 63},
                                         {ABS_RZ, 0, 255, 0, 15},  {ABS_THROTTLE, 0, 255, 0, 15},
                                         {ABS_HAT0X, -1, 1, 0, 0}, {ABS_HAT0Y, -1, 1, 0, 0},
                                         {END, 0, 0, 0, 0}};

/* drivers/input/keyboard/atkbd.c: keys, scan codes, LEDs and repeat; a few of
 * its keys stand for all, the arrows among them. */
static const unsigned short keyboard_keys[] = {KEY_ESC,   KEY_1,     KEY_Q,        KEY_A,
                                               KEY_ENTER, KEY_SPACE, KEY_UP,       KEY_DOWN,
                                               KEY_LEFT,  KEY_RIGHT, KEY_LEFTCTRL, 0};
static const unsigned short keyboard_leds[] = {LED_NUML, LED_CAPSL, LED_SCROLLL, 0};
static const struct axis no_axes[] = {{END, 0, 0, 0, 0}};

/* drivers/input/mouse/psmouse-base.c, an ImPS/2 wheel mouse: relative
 * motion and a wheel, three buttons. */
static const unsigned short mouse_keys[] = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, 0};
static const unsigned short mouse_rels[] = {REL_X, REL_Y, REL_WHEEL, 0};

/* drivers/input/mouse/synaptics.c: a clickpad with absolute X and Y, pressure,
 * multi-touch slots and finger-count tools; INPUT_PROP_POINTER and
 * INPUT_PROP_BUTTONPAD. It has ABS_X and ABS_Y but no joystick buttons. */
static const unsigned short touchpad_keys[] = {
    BTN_LEFT, BTN_TOOL_FINGER, BTN_TOOL_DOUBLETAP, BTN_TOOL_TRIPLETAP, BTN_TOOL_QUADTAP, BTN_TOUCH,
    0};
static const struct axis touchpad_axes[] = {{ABS_X, 1472, 5472, 0, 0},
                                            {ABS_Y, 1408, 4448, 0, 0},
                                            {ABS_PRESSURE, 0, 255, 0, 0},
                                            {ABS_MT_SLOT, 0, 4, 0, 0},
                                            {ABS_MT_POSITION_X, 1472, 5472, 0, 0},
                                            {ABS_MT_POSITION_Y, 1408, 4448, 0, 0},
                                            {ABS_MT_TRACKING_ID, 0, 65535, 0, 0},
                                            {END, 0, 0, 0, 0}};

/* drivers/hid/wacom_wac.c, wacom_setup_pad_input_capabilities and
 * wacom_setup_numbered_buttons: the pad of a Cintiq 24HD 056a:00f4, its own
 * node beside the pen's. ABS_X and ABS_Y 0..1 "kept for making legacy
 * xf86-input-wacom accepting the pad", at rest at 0; BTN_STYLUS "kept for
 * making udev and libwacom accepting the pad"; BTN_0..BTN_9, BTN_A..BTN_Z
 * and BTN_BASE, BTN_BASE2 for its 18 buttons, the two touch rings. */
#define PAD_KEYS                                                                                   \
    BTN_0, BTN_1, BTN_2, BTN_3, BTN_4, BTN_5, BTN_6, BTN_7, BTN_8, BTN_9, BTN_A, BTN_B, BTN_C,     \
        BTN_X, BTN_Y, BTN_Z, BTN_BASE, BTN_BASE2, KEY_PROG1, KEY_PROG2, KEY_PROG3
static const unsigned short tablet_pad_keys[] = {PAD_KEYS, BTN_STYLUS, 0};
/* The same pad from a kernel before BTN_STYLUS was added for it (4.0). */
static const unsigned short old_tablet_pad_keys[] = {PAD_KEYS, 0};
static const struct axis tablet_pad_axes[] = {{ABS_X, 0, 1, 0, 0},      {ABS_Y, 0, 1, 0, 0},
                                              {ABS_WHEEL, 0, 71, 0, 0}, {ABS_THROTTLE, 0, 71, 0, 0},
                                              {ABS_MISC, 0, 0, 0, 0},   {END, 0, 0, 0, 0}};

/* drivers/hid/hid-playstation.c, ps_sensors_create: a pad's motion sensors
 * on a node of their own, accelerometer (ABS_X, ABS_Y, ABS_Z) and gyroscope
 * (ABS_RX, ABS_RY, ABS_RZ), MSC_TIMESTAMP and INPUT_PROP_ACCELEROMETER; the
 * DualShock 4's and the DualSense's ranges. */
static const struct axis ds4_motion_axes[] = {{ABS_X, -32768, 32768, 16, 0},
                                              {ABS_Y, -32768, 32768, 16, 0},
                                              {ABS_Z, -32768, 32768, 16, 0},
                                              {ABS_RX, -2097152, 2097152, 16, 0},
                                              {ABS_RY, -2097152, 2097152, 16, 0},
                                              {ABS_RZ, -2097152, 2097152, 16, 0},
                                              {END, 0, 0, 0, 0}};

/* ps_touchpad_create: BTN_LEFT for its click, two multi-touch slots with
 * INPUT_MT_POINTER (BTN_TOUCH, the finger-count tools, ABS_X and ABS_Y,
 * INPUT_PROP_POINTER) and INPUT_PROP_BUTTONPAD; 1920 x 942 on a DualShock 4,
 * 1920 x 1080 on a DualSense. */
static const unsigned short pad_touchpad_keys[] = {BTN_LEFT, BTN_TOOL_FINGER, BTN_TOOL_DOUBLETAP,
                                                   BTN_TOUCH, 0};
static const struct axis ds4_touchpad_axes[] = {{ABS_X, 0, 1919, 0, 0},
                                                {ABS_Y, 0, 941, 0, 0},
                                                {ABS_MT_SLOT, 0, 1, 0, 0},
                                                {ABS_MT_POSITION_X, 0, 1919, 0, 0},
                                                {ABS_MT_POSITION_Y, 0, 941, 0, 0},
                                                {ABS_MT_TRACKING_ID, 0, 65535, 0, 0},
                                                {END, 0, 0, 0, 0}};
static const struct axis dualsense_touchpad_axes[] = {{ABS_X, 0, 1919, 0, 0},
                                                      {ABS_Y, 0, 1079, 0, 0},
                                                      {ABS_MT_SLOT, 0, 1, 0, 0},
                                                      {ABS_MT_POSITION_X, 0, 1919, 0, 0},
                                                      {ABS_MT_POSITION_Y, 0, 1079, 0, 0},
                                                      {ABS_MT_TRACKING_ID, 0, 65535, 0, 0},
                                                      {END, 0, 0, 0, 0}};

/* drivers/hid/hid-nintendo.c, joycon_imu_input_create: the Joy-Con's IMU,
 * accelerometer and gyroscope -32767..32767 (JC_IMU_*_FUZZ 10), and
 * INPUT_PROP_ACCELEROMETER. */
static const struct axis joycon_imu_axes[] = {{ABS_X, -32767, 32767, 10, 0},
                                              {ABS_Y, -32767, 32767, 10, 0},
                                              {ABS_Z, -32767, 32767, 10, 0},
                                              {ABS_RX, -32767, 32767, 10, 0},
                                              {ABS_RY, -32767, 32767, 10, 0},
                                              {ABS_RZ, -32767, 32767, 10, 0},
                                              {END, 0, 0, 0, 0}};
static const unsigned short none[] = {0};

static const struct kind kinds[] = {
    {"xbox360",
     "Microsoft X-Box 360 pad",
     {BUS_USB, 0x045e, 0x028e, 0x0110},
     xbox_keys,
     none,
     xbox_axes,
     none,
     0,
     0,
     0},
    {"ds4",
     "Sony Interactive Entertainment Wireless Controller",
     {BUS_USB, 0x054c, 0x09cc, 0x8111},
     ds4_keys,
     none,
     ds4_axes,
     none,
     0,
     0,
     0},
    {"joycon",
     "Nintendo Switch Left Joy-Con",
     {BUS_BLUETOOTH, 0x057e, 0x2006, 0x8001},
     joycon_keys,
     none,
     joycon_axes,
     none,
     0,
     0,
     0},
    {"flightstick",
     "Logitech Logitech Extreme 3D",
     {BUS_USB, 0x046d, 0xc215, 0x0110},
     stick_keys,
     none,
     stick_axes,
     none,
     0,
     0,
     0},
    {"keyboard",
     "AT Translated Set 2 keyboard",
     {BUS_I8042, 0x0001, 0x0001, 0xab41},
     keyboard_keys,
     none,
     no_axes,
     keyboard_leds,
     0,
     1,
     1},
    {"mouse",
     "ImPS/2 Generic Wheel Mouse",
     {BUS_I8042, 0x0002, 0x0003, 0x0000},
     mouse_keys,
     mouse_rels,
     no_axes,
     none,
     0,
     0,
     0},
    {"touchpad",
     "SynPS/2 Synaptics TouchPad",
     {BUS_I8042, 0x0002, 0x0007, 0x01b1},
     touchpad_keys,
     none,
     touchpad_axes,
     none,
     (1U << INPUT_PROP_POINTER) | (1U << INPUT_PROP_BUTTONPAD),
     0,
     0},
    {"tabletpad",
     "Wacom Cintiq 24HD Pad",
     {BUS_USB, 0x056a, 0x00f4, 0x0110},
     tablet_pad_keys,
     none,
     tablet_pad_axes,
     none,
     0,
     0,
     0},
    {"oldtabletpad",
     "Wacom Cintiq 24HD Pad",
     {BUS_USB, 0x056a, 0x00f4, 0x0110},
     old_tablet_pad_keys,
     none,
     tablet_pad_axes,
     none,
     0,
     0,
     0},
    {"ds4motion",
     "Sony Interactive Entertainment Wireless Controller Motion Sensors",
     {BUS_USB, 0x054c, 0x09cc, 0x8111},
     none,
     none,
     ds4_motion_axes,
     none,
     (1U << INPUT_PROP_ACCELEROMETER),
     0,
     2},
    {"ds4touchpad",
     "Sony Interactive Entertainment Wireless Controller Touchpad",
     {BUS_USB, 0x054c, 0x09cc, 0x8111},
     pad_touchpad_keys,
     none,
     ds4_touchpad_axes,
     none,
     (1U << INPUT_PROP_POINTER) | (1U << INPUT_PROP_BUTTONPAD),
     0,
     0},
    {"dualsense",
     "Sony Interactive Entertainment DualSense Wireless Controller",
     {BUS_USB, 0x054c, 0x0ce6, 0x8111},
     ds4_keys,
     none,
     ds4_axes,
     none,
     0,
     0,
     0},
    {"dualsensemotion",
     "Sony Interactive Entertainment DualSense Wireless Controller Motion Sensors",
     {BUS_USB, 0x054c, 0x0ce6, 0x8111},
     none,
     none,
     ds4_motion_axes,
     none,
     (1U << INPUT_PROP_ACCELEROMETER),
     0,
     2},
    {"dualsensetouchpad",
     "Sony Interactive Entertainment DualSense Wireless Controller Touchpad",
     {BUS_USB, 0x054c, 0x0ce6, 0x8111},
     pad_touchpad_keys,
     none,
     dualsense_touchpad_axes,
     none,
     (1U << INPUT_PROP_POINTER) | (1U << INPUT_PROP_BUTTONPAD),
     0,
     0},
    {"joyconimu",
     "Nintendo Switch Left Joy-Con IMU",
     {BUS_BLUETOOTH, 0x057e, 0x2006, 0x8001},
     none,
     none,
     joycon_imu_axes,
     none,
     (1U << INPUT_PROP_ACCELEROMETER),
     0,
     2},
};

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
                /* At rest in the middle, unless the state says otherwise. */
                if (!state_of(node, "abs", code, &info->value))
                    info->value = code == ABS_MT_SLOT ? 0 : (a->minimum + a->maximum) / 2;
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
    if (refused(__file)) {
        errno = EACCES;
        return -1;
    }
    return ((int (*)(const char *, int, ...))dlsym(RTLD_NEXT, "open"))(__file, __oflag, mode);
}

/* The kernel hands out whole events only; a FIFO may cut one where a page of
 * the test's writes ends. A read of a node waits for the rest of a cut
 * event, which is on its way. */
ssize_t read(int fd, void *buf, size_t count)
{
    static ssize_t (*real)(int, void *, size_t) = NULL;
    char node[4096];
    ssize_t n;
    if (real == NULL)
        real = (ssize_t(*)(int, void *, size_t))dlsym(RTLD_NEXT, "read");
    n = real(fd, buf, count);
    if (n <= 0 || n % (ssize_t)sizeof(struct input_event) == 0 ||
        node_kind(fd, node, sizeof node) == NULL)
        return n;
    while (n % (ssize_t)sizeof(struct input_event) != 0) {
        struct pollfd ready = {fd, POLLIN, 0};
        const ssize_t more =
            real(fd, (char *)buf + n,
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
