/* Input devices as the kernel's drivers describe them: for each kind, its
 * name and id, its keys and buttons, relative and absolute axes (with
 * ranges, fuzz and flat zone), LEDs and properties. The tests' stand-in for
 * the kernel answers for nodes of these kinds (evdev_standin.c), and the
 * in-process tests classify them.
 *
 * Plain C data, also read as C++. */
#ifndef OSPRINE_TESTS_INPUT_KINDS_H
#define OSPRINE_TESTS_INPUT_KINDS_H

#include <linux/input.h>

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

#endif
