/* Real input devices, one row each: their name and id, keys and buttons,
 * axes with their ranges (minimum, maximum, fuzz, flat) and resting values,
 * LEDs and properties, as their kernel drivers set them up and public evtest
 * dumps show them; each row's source is named above its data. The stand-in
 * for the kernel answers for nodes of these kinds, and the rules' tests run
 * every row through the rules.
 *
 * Plain C data, also read as C++. */
#ifndef OSPRINE_TESTS_REAL_DEVICES_H
#define OSPRINE_TESTS_REAL_DEVICES_H

#include "input_kinds.h"

/* drivers/input/joystick/xpad.c: xpad_common_btn, xpad360_btn, xpad_abs
 * (sticks -32768..32767, fuzz 16, flat 128), xpad_abs_triggers (0..255) and
 * xpad_abs_pad (the D-pad as a hat, -1..1), for the Xbox 360 pad 045e:028e;
 * all at rest at 0. */
static const unsigned short xbox_keys[] = {BTN_A,     BTN_B,      BTN_X,      BTN_Y,
                                           BTN_START, BTN_SELECT, BTN_THUMBL, BTN_THUMBR,
                                           BTN_TL,    BTN_TR,     BTN_MODE,   0};
static const struct axis xbox_axes[] = {{ABS_X, -32768, 32767, 16, 128, 0},
                                        {ABS_Y, -32768, 32767, 16, 128, 0},
                                        {ABS_RX, -32768, 32767, 16, 128, 0},
                                        {ABS_RY, -32768, 32767, 16, 128, 0},
                                        {ABS_Z, 0, 255, 0, 0, 0},
                                        {ABS_RZ, 0, 255, 0, 0, 0},
                                        {ABS_HAT0X, -1, 1, 0, 0, 0},
                                        {ABS_HAT0Y, -1, 1, 0, 0, 0},
                                        {END, 0, 0, 0, 0, 0}};

/* drivers/hid/hid-playstation.c, ps_gamepad_create and ps_gamepad_buttons:
 * sticks and triggers 0..255 with no fuzz or flat, the D-pad as a hat, for
 * the DualShock 4 054c:09cc and the DualSense 054c:0ce6 alike. The sticks
 * rest in their middle, the triggers at 0; before its first report every
 * axis reads 0, the input core's initial value. */
static const unsigned short ds4_keys[] = {BTN_WEST,   BTN_NORTH,  BTN_EAST, BTN_SOUTH,  BTN_TL,
                                          BTN_TR,     BTN_TL2,    BTN_TR2,  BTN_SELECT, BTN_START,
                                          BTN_THUMBL, BTN_THUMBR, BTN_MODE, 0};
static const struct axis ds4_axes[] = {
    {ABS_X, 0, 255, 0, 0, 128},  {ABS_Y, 0, 255, 0, 0, 128},  {ABS_Z, 0, 255, 0, 0, 0},
    {ABS_RX, 0, 255, 0, 0, 128}, {ABS_RY, 0, 255, 0, 0, 128}, {ABS_RZ, 0, 255, 0, 0, 0},
    {ABS_HAT0X, -1, 1, 0, 0, 0}, {ABS_HAT0Y, -1, 1, 0, 0, 0}, {END, 0, 0, 0, 0, 0}};

/* drivers/hid/hid-nintendo.c: "We report joy-con d-pad inputs as buttons":
 * the left Joy-Con 057e:2006, joycon_button_inputs_l and joycon_dpad_inputs_jc,
 * its stick -32767..32767 (JC_MAX_STICK_MAG), fuzz 250 (JC_STICK_FUZZ), flat
 * 500 (JC_STICK_FLAT), resting at 0. */
static const unsigned short joycon_keys[] = {
    BTN_SELECT,  BTN_Z,         BTN_THUMBL,    BTN_TL,         BTN_TL2,
    BTN_DPAD_UP, BTN_DPAD_DOWN, BTN_DPAD_LEFT, BTN_DPAD_RIGHT, 0};
static const struct axis joycon_axes[] = {
    {ABS_X, -32767, 32767, 250, 500, 0}, {ABS_Y, -32767, 32767, 250, 500, 0}, {END, 0, 0, 0, 0, 0}};

/* drivers/hid/hid-input.c maps a HID joystick's buttons to BTN_TRIGGER on
 * and gives each axis fuzz range >> 8 and flat range >> 4: a flight stick
 * such as the Logitech Extreme 3D Pro 046d:c215, 10-bit X and Y, twist (RZ)
 * and throttle 0..255, a hat, twelve buttons. The stick and the twist rest
 * in their middle; the throttle stays where it was left (here, fully
 * forward). */
static const unsigned short stick_keys[] = {
    BTN_TRIGGER, BTN_THUMB, BTN_THUMB2, BTN_TOP,   BTN_TOP2,  BTN_PINKIE, BTN_BASE,
    BTN_BASE2,   BTN_BASE3, BTN_BASE4,  BTN_BASE5, BTN_BASE6, 0};
static const struct axis stick_axes[] = {
    {ABS_X, 0, 1023, 3, 63, 512}, {ABS_Y, 0, 1023, 3, 63, 512},
    {ABS_RZ, 0, 255, 0, 15, 128}, {ABS_THROTTLE, 0, 255, 0, 15, 0},
    {ABS_HAT0X, -1, 1, 0, 0, 0},  {ABS_HAT0Y, -1, 1, 0, 0, 0},
    {END, 0, 0, 0, 0, 0}};

/* drivers/input/keyboard/atkbd.c: keys, scan codes, LEDs and repeat; a few of
 * its keys stand for all, the arrows among them. Beside it, a keyboard whose
 * node also sets a few joystick buttons, as the LiteOn Lenovo Calliope USB
 * Keyboard's BTN_TRIGGER, BTN_TOP2, BTN_PINKIE and BTN_BASE (systemd pull
 * request #23016, which made udev call such keyboards keyboards); that
 * row's keys are the keyboard's above, its product id none. */
#define KEYBOARD_KEYS                                                                              \
    KEY_ESC, KEY_1, KEY_Q, KEY_A, KEY_ENTER, KEY_SPACE, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT,     \
        KEY_LEFTCTRL, KEY_CAPSLOCK, KEY_NUMLOCK, KEY_INSERT, KEY_MUTE
static const unsigned short keyboard_keys[] = {KEYBOARD_KEYS, 0};
static const unsigned short keyboard_buttons_keys[] = {KEYBOARD_KEYS, BTN_TRIGGER, BTN_TOP2,
                                                       BTN_PINKIE,    BTN_BASE,    0};
static const unsigned short keyboard_leds[] = {LED_NUML, LED_CAPSL, LED_SCROLLL, 0};
static const struct axis no_axes[] = {{END, 0, 0, 0, 0, 0}};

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
static const struct axis touchpad_axes[] = {{ABS_X, 1472, 5472, 0, 0, 0},
                                            {ABS_Y, 1408, 4448, 0, 0, 0},
                                            {ABS_PRESSURE, 0, 255, 0, 0, 0},
                                            {ABS_MT_SLOT, 0, 4, 0, 0, 0},
                                            {ABS_MT_POSITION_X, 1472, 5472, 0, 0, 0},
                                            {ABS_MT_POSITION_Y, 1408, 4448, 0, 0, 0},
                                            {ABS_MT_TRACKING_ID, 0, 65535, 0, 0, 0},
                                            {END, 0, 0, 0, 0, 0}};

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
static const struct axis tablet_pad_axes[] = {
    {ABS_X, 0, 1, 0, 0, 0},         {ABS_Y, 0, 1, 0, 0, 0},    {ABS_WHEEL, 0, 71, 0, 0, 0},
    {ABS_THROTTLE, 0, 71, 0, 0, 0}, {ABS_MISC, 0, 0, 0, 0, 0}, {END, 0, 0, 0, 0, 0}};

/* drivers/hid/hid-playstation.c, ps_sensors_create: a pad's motion sensors
 * on a node of their own, accelerometer (ABS_X, ABS_Y, ABS_Z) and gyroscope
 * (ABS_RX, ABS_RY, ABS_RZ), MSC_TIMESTAMP and INPUT_PROP_ACCELEROMETER; the
 * DualShock 4's and the DualSense's ranges. */
static const struct axis ds4_motion_axes[] = {{ABS_X, -32768, 32768, 16, 0, 0},
                                              {ABS_Y, -32768, 32768, 16, 0, 0},
                                              {ABS_Z, -32768, 32768, 16, 0, 0},
                                              {ABS_RX, -2097152, 2097152, 16, 0, 0},
                                              {ABS_RY, -2097152, 2097152, 16, 0, 0},
                                              {ABS_RZ, -2097152, 2097152, 16, 0, 0},
                                              {END, 0, 0, 0, 0, 0}};

/* ps_touchpad_create: BTN_LEFT for its click, two multi-touch slots with
 * INPUT_MT_POINTER (BTN_TOUCH, the finger-count tools, ABS_X and ABS_Y,
 * INPUT_PROP_POINTER) and INPUT_PROP_BUTTONPAD; 1920 x 942 on a DualShock 4,
 * 1920 x 1080 on a DualSense. */
static const unsigned short pad_touchpad_keys[] = {BTN_LEFT, BTN_TOOL_FINGER, BTN_TOOL_DOUBLETAP,
                                                   BTN_TOUCH, 0};
static const struct axis ds4_touchpad_axes[] = {{ABS_X, 0, 1919, 0, 0, 0},
                                                {ABS_Y, 0, 941, 0, 0, 0},
                                                {ABS_MT_SLOT, 0, 1, 0, 0, 0},
                                                {ABS_MT_POSITION_X, 0, 1919, 0, 0, 0},
                                                {ABS_MT_POSITION_Y, 0, 941, 0, 0, 0},
                                                {ABS_MT_TRACKING_ID, 0, 65535, 0, 0, 0},
                                                {END, 0, 0, 0, 0, 0}};
static const struct axis dualsense_touchpad_axes[] = {{ABS_X, 0, 1919, 0, 0, 0},
                                                      {ABS_Y, 0, 1079, 0, 0, 0},
                                                      {ABS_MT_SLOT, 0, 1, 0, 0, 0},
                                                      {ABS_MT_POSITION_X, 0, 1919, 0, 0, 0},
                                                      {ABS_MT_POSITION_Y, 0, 1079, 0, 0, 0},
                                                      {ABS_MT_TRACKING_ID, 0, 65535, 0, 0, 0},
                                                      {END, 0, 0, 0, 0, 0}};

/* drivers/hid/hid-nintendo.c, joycon_imu_input_create: the Joy-Con's IMU,
 * accelerometer and gyroscope -32767..32767 (JC_IMU_*_FUZZ 10), and
 * INPUT_PROP_ACCELEROMETER. */
static const struct axis joycon_imu_axes[] = {{ABS_X, -32767, 32767, 10, 0, 0},
                                              {ABS_Y, -32767, 32767, 10, 0, 0},
                                              {ABS_Z, -32767, 32767, 10, 0, 0},
                                              {ABS_RX, -32767, 32767, 10, 0, 0},
                                              {ABS_RY, -32767, 32767, 10, 0, 0},
                                              {ABS_RZ, -32767, 32767, 10, 0, 0},
                                              {END, 0, 0, 0, 0, 0}};
static const unsigned short none[] = {0};

/* xpad.c, XTYPE_XBOXONE: the Xbox 360's buttons and axes, its triggers
 * 0..1023 (xpad_set_up_abs), for the Xbox One pad 045e:02d1; the evtest dump
 * in moonlight-stream/moonlight-embedded issue #116 shows the same. The
 * Xbox Series S|X pad 045e:0b12 (MAP_SELECT_BUTTON) adds its share button as
 * KEY_RECORD. */
#define XBOXONE_KEYS                                                                               \
    BTN_A, BTN_B, BTN_X, BTN_Y, BTN_START, BTN_SELECT, BTN_THUMBL, BTN_THUMBR, BTN_TL, BTN_TR,     \
        BTN_MODE
static const unsigned short xboxone_keys[] = {XBOXONE_KEYS, 0};
static const unsigned short xboxseries_keys[] = {XBOXONE_KEYS, KEY_RECORD, 0};
static const struct axis xboxone_axes[] = {{ABS_X, -32768, 32767, 16, 128, 0},
                                           {ABS_Y, -32768, 32767, 16, 128, 0},
                                           {ABS_RX, -32768, 32767, 16, 128, 0},
                                           {ABS_RY, -32768, 32767, 16, 128, 0},
                                           {ABS_Z, 0, 1023, 0, 0, 0},
                                           {ABS_RZ, 0, 1023, 0, 0, 0},
                                           {ABS_HAT0X, -1, 1, 0, 0, 0},
                                           {ABS_HAT0Y, -1, 1, 0, 0, 0},
                                           {END, 0, 0, 0, 0, 0}};

/* drivers/hid/hid-sony.c, sixaxis_mapping: sixaxis_keymap (the D-pad as
 * BTN_DPAD_*, the face buttons by compass point) and sixaxis_absmap (sticks on
 * X, Y, RX and RY), L2 and R2 also as ABS_Z and ABS_RZ; 0..255 with hid-input's
 * flat for a gamepad (range >> 4), for the DualShock 3 054c:0268. Sticks at
 * rest in their middle, L2 and R2 at 0. */
static const unsigned short ds3_keys[] = {
    BTN_SELECT,    BTN_THUMBL,    BTN_THUMBR, BTN_START, BTN_DPAD_UP, BTN_DPAD_RIGHT,
    BTN_DPAD_DOWN, BTN_DPAD_LEFT, BTN_TL2,    BTN_TR2,   BTN_TL,      BTN_TR,
    BTN_NORTH,     BTN_EAST,      BTN_SOUTH,  BTN_WEST,  BTN_MODE,    0};
static const struct axis ds3_axes[] = {{ABS_X, 0, 255, 0, 15, 128},  {ABS_Y, 0, 255, 0, 15, 128},
                                       {ABS_Z, 0, 255, 0, 15, 0},    {ABS_RX, 0, 255, 0, 15, 128},
                                       {ABS_RY, 0, 255, 0, 15, 128}, {ABS_RZ, 0, 255, 0, 15, 0},
                                       {END, 0, 0, 0, 0, 0}};
/* hid-sony.c, sony_register_sensors: the DualShock 3's accelerometer on a
 * node of its own, -512..511, INPUT_PROP_ACCELEROMETER. */
static const struct axis ds3_motion_axes[] = {{ABS_X, -512, 511, 4, 0, 0},
                                              {ABS_Y, -512, 511, 4, 0, 0},
                                              {ABS_Z, -512, 511, 4, 0, 113},
                                              {END, 0, 0, 0, 0, 0}};

/* hid-nintendo.c: the Pro Controller 057e:2009 has both Joy-Cons' buttons
 * (joycon_button_inputs_l and _r) but its D-pad as a hat ("pro controller as
 * a hat"), both sticks as the Joy-Con's; the right Joy-Con 057e:2007 alone has
 * joycon_button_inputs_r and its stick on ABS_RX and ABS_RY only. */
static const unsigned short switchpro_keys[] = {
    BTN_SELECT, BTN_Z,    BTN_THUMBL, BTN_TL,   BTN_TL2, BTN_START, BTN_MODE, BTN_THUMBR,
    BTN_SOUTH,  BTN_EAST, BTN_NORTH,  BTN_WEST, BTN_TR,  BTN_TR2,   0};
static const struct axis switchpro_axes[] = {{ABS_X, -32767, 32767, 250, 500, 0},
                                             {ABS_Y, -32767, 32767, 250, 500, 0},
                                             {ABS_RX, -32767, 32767, 250, 500, 0},
                                             {ABS_RY, -32767, 32767, 250, 500, 0},
                                             {ABS_HAT0X, -1, 1, 0, 0, 0},
                                             {ABS_HAT0Y, -1, 1, 0, 0, 0},
                                             {END, 0, 0, 0, 0, 0}};
static const unsigned short joyconr_keys[] = {BTN_START, BTN_MODE, BTN_THUMBR, BTN_SOUTH, BTN_EAST,
                                              BTN_NORTH, BTN_WEST, BTN_TR,     BTN_TR2,   0};
static const struct axis joyconr_axes[] = {{ABS_RX, -32767, 32767, 250, 500, 0},
                                           {ABS_RY, -32767, 32767, 250, 500, 0},
                                           {END, 0, 0, 0, 0, 0}};

/* An 8BitDo SN30 Pro+ over Bluetooth in its X mode, through hid-generic:
 * the evtest in sezanzeb/input-remapper issue #74 shows its sticks 16-bit,
 * near 32767 at rest; hid-input gives a gamepad's axes fuzz range >> 8 and
 * flat range >> 4; its triggers on ABS_GAS and ABS_BRAKE (0..1023) and
 * buttons as the same mode's Xbox Wireless Controller shows them
 * (atar-axis/xpadneo issue #77). Its id in that mode is not in the dump: here
 * the Xbox One S pad's over Bluetooth, which the mode stands in for. */
static const unsigned short eightbitdo_keys[] = {BTN_SOUTH, BTN_EAST,   BTN_NORTH,  BTN_WEST,
                                                 BTN_TL,    BTN_TR,     BTN_SELECT, BTN_START,
                                                 BTN_MODE,  BTN_THUMBL, BTN_THUMBR, 0};
static const struct axis eightbitdo_axes[] = {{ABS_X, 0, 65535, 255, 4095, 32767},
                                              {ABS_Y, 0, 65535, 255, 4095, 32767},
                                              {ABS_Z, 0, 65535, 255, 4095, 32767},
                                              {ABS_RZ, 0, 65535, 255, 4095, 32767},
                                              {ABS_GAS, 0, 1023, 3, 63, 0},
                                              {ABS_BRAKE, 0, 1023, 3, 63, 0},
                                              {ABS_HAT0X, -1, 1, 0, 0, 0},
                                              {ABS_HAT0Y, -1, 1, 0, 0, 0},
                                              {END, 0, 0, 0, 0, 0}};

/* A generic USB SNES pad, DragonRise 0079:0011 "USB Gamepad ": ten buttons
 * from BTN_TRIGGER, its D-pad on ABS_X and ABS_Y, 0..255, flat 15, reading
 * 0, 127 or 255; MSC_SCAN (the evtest dumps in sezanzeb/input-remapper issue
 * #76 and batocera-linux issue #8632). */
static const unsigned short snes_keys[] = {BTN_TRIGGER, BTN_THUMB,  BTN_THUMB2, BTN_TOP,
                                           BTN_TOP2,    BTN_PINKIE, BTN_BASE,   BTN_BASE2,
                                           BTN_BASE3,   BTN_BASE4,  0};
static const struct axis snes_axes[] = {
    {ABS_X, 0, 255, 0, 15, 127}, {ABS_Y, 0, 255, 0, 15, 127}, {END, 0, 0, 0, 0, 0}};

/* A Logitech G29 wheel 046d:c24f through hid-logitech and hid-input: the
 * wheel on ABS_X, 0..65535, centred; the clutch on ABS_Y, gas and brake on
 * ABS_Z and ABS_RZ, 0..255, resting at 255 (up); a hat; 25 buttons,
 * BTN_TRIGGER to BTN_DEAD and then BTN_TRIGGER_HAPPY1..9, as hid-input
 * numbers a HID joystick's 17th button on (the evtest of a Logitech wheel in
 * berarma/oversteer issue #135 shows the same run); fuzz range >> 8 and flat
 * range >> 4. */
static const unsigned short g29_keys[] = {BTN_TRIGGER,        BTN_THUMB,
                                          BTN_THUMB2,         BTN_TOP,
                                          BTN_TOP2,           BTN_PINKIE,
                                          BTN_BASE,           BTN_BASE2,
                                          BTN_BASE3,          BTN_BASE4,
                                          BTN_BASE5,          BTN_BASE6,
                                          BTN_BASE6 + 1,      BTN_BASE6 + 2,
                                          BTN_BASE6 + 3,      BTN_DEAD,
                                          BTN_TRIGGER_HAPPY1, BTN_TRIGGER_HAPPY2,
                                          BTN_TRIGGER_HAPPY3, BTN_TRIGGER_HAPPY4,
                                          BTN_TRIGGER_HAPPY5, BTN_TRIGGER_HAPPY6,
                                          BTN_TRIGGER_HAPPY7, BTN_TRIGGER_HAPPY8,
                                          BTN_TRIGGER_HAPPY9, 0};
static const struct axis g29_axes[] = {{ABS_X, 0, 65535, 255, 4095, 32768},
                                       {ABS_Y, 0, 255, 0, 15, 255},
                                       {ABS_Z, 0, 255, 0, 15, 255},
                                       {ABS_RZ, 0, 255, 0, 15, 255},
                                       {ABS_HAT0X, -1, 1, 0, 0, 0},
                                       {ABS_HAT0Y, -1, 1, 0, 0, 0},
                                       {END, 0, 0, 0, 0, 0}};

/* drivers/hid/hid-wiimote-modules.c, for the Wii Remote 057e:0306:
 * wiimod_keys_map, its D-pad as KEY_LEFT, KEY_RIGHT, KEY_UP and KEY_DOWN and
 * no axes; wiimod_accel_probe, its accelerometer on a node of its own, ABS_RX,
 * ABS_RY and ABS_RZ -500..500 (fuzz 2, flat 4) without INPUT_PROP_ACCELEROMETER
 * (udev calls it a joystick); wiimod_nunchuk_probe, the Nunchuk's node, BTN_C
 * and BTN_Z, its stick as ABS_HAT0X and ABS_HAT0Y -120..120 and its own
 * accelerometer as ABS_RX..ABS_RZ (centred on 0; gravity, about 100, on Z
 * when held level); wiimod_bboard_probe, the Balance Board's node, BTN_A and
 * four weight sensors ABS_HAT0X..ABS_HAT1Y 0..65535, 0 with nobody on it. */
static const unsigned short wiiremote_keys[] = {KEY_LEFT, KEY_RIGHT,    KEY_UP,   KEY_DOWN,
                                                KEY_NEXT, KEY_PREVIOUS, BTN_1,    BTN_2,
                                                BTN_A,    BTN_B,        BTN_MODE, 0};
static const struct axis wii_accel_axes[] = {{ABS_RX, -500, 500, 2, 4, 0},
                                             {ABS_RY, -500, 500, 2, 4, 0},
                                             {ABS_RZ, -500, 500, 2, 4, 100},
                                             {END, 0, 0, 0, 0, 0}};
static const unsigned short nunchuk_keys[] = {BTN_C, BTN_Z, 0};
static const struct axis nunchuk_axes[] = {
    {ABS_HAT0X, -120, 120, 2, 4, 0}, {ABS_HAT0Y, -120, 120, 2, 4, 0}, {ABS_RX, -500, 500, 2, 4, 0},
    {ABS_RY, -500, 500, 2, 4, 0},    {ABS_RZ, -500, 500, 2, 4, 100},  {END, 0, 0, 0, 0, 0}};
static const unsigned short bboard_keys[] = {BTN_A, 0};
static const struct axis bboard_axes[] = {{ABS_HAT0X, 0, 65535, 2, 4, 0},
                                          {ABS_HAT0Y, 0, 65535, 2, 4, 0},
                                          {ABS_HAT1X, 0, 65535, 2, 4, 0},
                                          {ABS_HAT1Y, 0, 65535, 2, 4, 0},
                                          {END, 0, 0, 0, 0, 0}};

/* xpad.c, dance pads: the RedOctane Xbox Dance Pad 0c12:8809 has
 * DANCEPAD_MAP_CONFIG, its arrows as xpad_btn_pad (BTN_TRIGGER_HAPPY1..4:
 * left, right, up, down), its triggers as buttons and no sticks: the common
 * and original Xbox buttons only, no axes at all. The Mad Catz Beat Pad
 * 0738:4540 has MAP_DPAD_TO_BUTTONS only: the same arrows, with sticks and
 * triggers, and no hat. */
#define XPAD_OLD_KEYS                                                                              \
    BTN_A, BTN_B, BTN_X, BTN_Y, BTN_START, BTN_SELECT, BTN_THUMBL, BTN_THUMBR, BTN_C, BTN_Z,       \
        BTN_TRIGGER_HAPPY1, BTN_TRIGGER_HAPPY2, BTN_TRIGGER_HAPPY3, BTN_TRIGGER_HAPPY4
static const unsigned short dancepad_keys[] = {XPAD_OLD_KEYS, BTN_TL2, BTN_TR2, 0};
static const unsigned short beatpad_keys[] = {XPAD_OLD_KEYS, 0};
static const struct axis beatpad_axes[] = {{ABS_X, -32768, 32767, 16, 128, 0},
                                           {ABS_Y, -32768, 32767, 16, 128, 0},
                                           {ABS_RX, -32768, 32767, 16, 128, 0},
                                           {ABS_RY, -32768, 32767, 16, 128, 0},
                                           {ABS_Z, 0, 255, 0, 0, 0},
                                           {ABS_RZ, 0, 255, 0, 0, 0},
                                           {END, 0, 0, 0, 0, 0}};

/* The Xiaomi Bluetooth gamepad 2717:3144, as the evtest in xboxdrv/xboxdrv
 * issue #143 shows it (cut after ABS_RX): its D-pad as KEY_UP, KEY_LEFT,
 * KEY_RIGHT and KEY_DOWN, KEY_BACK and KEY_HOMEPAGE, the gamepad buttons; ABS_X,
 * ABS_Y and ABS_Z 0..255 flat 15 at 128, ABS_RX (a trigger) at 0. */
static const unsigned short xiaomi_keys[] = {
    KEY_UP,    KEY_LEFT,   KEY_RIGHT,  KEY_DOWN,  KEY_BACK,   KEY_HOMEPAGE,
    BTN_SOUTH, BTN_EAST,   BTN_C,      BTN_NORTH, BTN_WEST,   BTN_Z,
    BTN_TL,    BTN_TR,     BTN_TL2,    BTN_TR2,   BTN_SELECT, BTN_START,
    BTN_MODE,  BTN_THUMBL, BTN_THUMBR, 0};
static const struct axis xiaomi_axes[] = {{ABS_X, 0, 255, 0, 15, 128},
                                          {ABS_Y, 0, 255, 0, 15, 128},
                                          {ABS_Z, 0, 255, 0, 15, 128},
                                          {ABS_RX, 0, 255, 0, 15, 0},
                                          {END, 0, 0, 0, 0, 0}};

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
    {"keyboardbuttons",
     "Lenovo Calliope USB Keyboard",
     {BUS_USB, 0x17ef, 0x0000, 0x0111},
     keyboard_buttons_keys,
     none,
     no_axes,
     keyboard_leds,
     0,
     1,
     1},
    {"xboxone",
     "Microsoft X-Box One pad",
     {BUS_USB, 0x045e, 0x02d1, 0x0101},
     xboxone_keys,
     none,
     xboxone_axes,
     none,
     0,
     0,
     0},
    {"xboxseries",
     "Microsoft Xbox Series S|X Controller",
     {BUS_USB, 0x045e, 0x0b12, 0x0101},
     xboxseries_keys,
     none,
     xboxone_axes,
     none,
     0,
     0,
     0},
    {"ds3",
     "Sony PLAYSTATION(R)3 Controller",
     {BUS_USB, 0x054c, 0x0268, 0x8111},
     ds3_keys,
     none,
     ds3_axes,
     none,
     0,
     0,
     1},
    {"ds3motion",
     "Sony PLAYSTATION(R)3 Controller Motion Sensors",
     {BUS_USB, 0x054c, 0x0268, 0x8111},
     none,
     none,
     ds3_motion_axes,
     none,
     (1U << INPUT_PROP_ACCELEROMETER),
     0,
     0},
    {"switchpro",
     "Nintendo Switch Pro Controller",
     {BUS_USB, 0x057e, 0x2009, 0x8111},
     switchpro_keys,
     none,
     switchpro_axes,
     none,
     0,
     0,
     0},
    {"joyconr",
     "Nintendo Switch Right Joy-Con",
     {BUS_BLUETOOTH, 0x057e, 0x2007, 0x8001},
     joyconr_keys,
     none,
     joyconr_axes,
     none,
     0,
     0,
     0},
    {"joyconrimu",
     "Nintendo Switch Right Joy-Con IMU",
     {BUS_BLUETOOTH, 0x057e, 0x2007, 0x8001},
     none,
     none,
     joycon_imu_axes,
     none,
     (1U << INPUT_PROP_ACCELEROMETER),
     0,
     2},
    {"eightbitdo",
     "8BitDo SN30 Pro+",
     {BUS_BLUETOOTH, 0x045e, 0x02e0, 0x0903},
     eightbitdo_keys,
     none,
     eightbitdo_axes,
     none,
     0,
     0,
     1},
    {"snespad",
     "USB Gamepad ",
     {BUS_USB, 0x0079, 0x0011, 0x0110},
     snes_keys,
     none,
     snes_axes,
     none,
     0,
     0,
     1},
    {"g29",
     "Logitech G29 Driving Force Racing Wheel",
     {BUS_USB, 0x046d, 0xc24f, 0x0111},
     g29_keys,
     none,
     g29_axes,
     none,
     0,
     0,
     1},
    {"wiiremote",
     "Nintendo Wii Remote",
     {BUS_BLUETOOTH, 0x057e, 0x0306, 0x0600},
     wiiremote_keys,
     none,
     no_axes,
     none,
     0,
     0,
     0},
    {"wiiaccel",
     "Nintendo Wii Remote Accelerometer",
     {BUS_BLUETOOTH, 0x057e, 0x0306, 0x0600},
     none,
     none,
     wii_accel_axes,
     none,
     0,
     0,
     0},
    {"nunchuk",
     "Nintendo Wii Remote Nunchuk",
     {BUS_BLUETOOTH, 0x057e, 0x0306, 0x0600},
     nunchuk_keys,
     none,
     nunchuk_axes,
     none,
     0,
     0,
     0},
    {"balanceboard",
     "Nintendo Wii Remote Balance Board",
     {BUS_BLUETOOTH, 0x057e, 0x0306, 0x0600},
     bboard_keys,
     none,
     bboard_axes,
     none,
     0,
     0,
     0},
    {"dancepad",
     "RedOctane Xbox Dance Pad",
     {BUS_USB, 0x0c12, 0x8809, 0x0100},
     dancepad_keys,
     none,
     no_axes,
     none,
     0,
     0,
     0},
    {"beatpad",
     "Mad Catz Beat Pad",
     {BUS_USB, 0x0738, 0x4540, 0x0100},
     beatpad_keys,
     none,
     beatpad_axes,
     none,
     0,
     0,
     0},
    {"xiaomi",
     "\xe5\xb0\x8f\xe7\xb1\xb3\xe8\x93\x9d\xe7\x89\x99\xe6\x89\x8b\xe6\x9f\x84",
     {BUS_BLUETOOTH, 0x2717, 0x3144, 0x0129},
     xiaomi_keys,
     none,
     xiaomi_axes,
     none,
     0,
     0,
     1},
};

#endif
