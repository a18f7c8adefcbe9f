#include "gamepad.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <glib-unix.h>
#include <iterator>
#include <libevdev/libevdev.h>
#include <sys/inotify.h>
#include <unistd.h>

static_assert(kPropertyType == EV_CNT, "properties are listed beside the event types");

namespace {

// Which event nodes are gamepads, as the desktop's input stack tells them
// (systemd's udev, the input_id builtin's test_pointers): a node with a
// mark of another kind of device is never one.
struct Capability {
    unsigned type, code;
};

// clang-format off
constexpr Capability kOtherDevices[] = {
    {kPropertyType, INPUT_PROP_ACCELEROMETER}, // motion sensors: is_accelerometer
    {EV_KEY, BTN_STYLUS},         // a tablet, also its pad (the wacom driver sets it
    {EV_KEY, BTN_TOOL_PEN},       // on pads for udev): stylus_or_pen
    {EV_KEY, BTN_TOOL_FINGER},    // a touchpad, a pad's touchpad: finger_but_no_pen
    {EV_KEY, BTN_TOUCH},          // a touchscreen or touchpad: has_touch
    {EV_ABS, ABS_PRESSURE},       // tablets and touch surfaces
    {EV_ABS, ABS_MT_POSITION_X},  // multi-touch: has_mt_coordinates
    {kPropertyType, INPUT_PROP_DIRECT},        // a touchscreen or a tablet's screen: is_direct
    {kPropertyType, INPUT_PROP_POINTER},       // a touchpad: the kernel's input-mt
    {kPropertyType, INPUT_PROP_BUTTONPAD},     // a clickpad
    {kPropertyType, INPUT_PROP_POINTING_STICK},
    {EV_KEY, BTN_JOYSTICK - 1},   // a mouse of many buttons runs into the joystick range
};
// clang-format on

// Keys common on keyboards and unlikely on joysticks: a node with four of
// them is a keyboard, whatever joystick buttons it lists (udev's
// well_known_keyboard_keys, for keyboards that set a few BTN_* codes).
constexpr unsigned kKeyboardKeys[] = {KEY_LEFTCTRL,  KEY_CAPSLOCK,      KEY_NUMLOCK, KEY_INSERT,
                                      KEY_MUTE,      KEY_CALC,          KEY_FILE,    KEY_MAIL,
                                      KEY_PLAYPAUSE, KEY_BRIGHTNESSDOWN};

struct Range {
    unsigned first, last;
};

// Mouse buttons with absolute X and Y: a mouse (udev, for VMware's).
constexpr Range kMouseButtons = {BTN_MOUSE, BTN_JOYSTICK - 1};
constexpr Range kDpadButtons = {BTN_DPAD_UP, BTN_DPAD_RIGHT};
// has_joystick_axes_or_buttons, its buttons.
constexpr Range kJoystickButtons[] = {
    {BTN_JOYSTICK, BTN_DIGI - 1},
    {BTN_TRIGGER_HAPPY1, BTN_TRIGGER_HAPPY40},
    kDpadButtons,
};

bool has_key_in(HasCapability has, const void *node, const Range &range)
{
    for (unsigned code = range.first; code <= range.last; code++)
        if (has(node, EV_KEY, code))
            return true;
    return false;
}

bool has_all(HasCapability has, const void *node, const unsigned (&codes)[4])
{
    return std::all_of(std::begin(codes), std::end(codes),
                       [&](unsigned code) { return has(node, EV_KEY, code); });
}

// Left, right, up and down: as xpad reports a dance pad's D-pad
// (MAP_DPAD_TO_BUTTONS), and as keys, as hid-wiimote reports a Wii Remote's
// and some HID pads theirs. Keys on a joystick node are its D-pad: they reach
// the window as arrow keys too, but only while it has the focus; read from
// the node they drive as every pad does, and the two holds of one press are
// one (drive_press: the same direction again goes on without a new motion).
constexpr unsigned kArrowButtons[4] = {BTN_TRIGGER_HAPPY1, BTN_TRIGGER_HAPPY2, BTN_TRIGGER_HAPPY3,
                                       BTN_TRIGGER_HAPPY4};
constexpr unsigned kArrowKeys[4] = {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN};

// BTN_TRIGGER_HAPPY1..4 are arrows where xpad puts a D-pad there: on a node
// with no other D-pad (no hat, no BTN_DPAD_*) whose buttons do not fill the
// joystick or gamepad block below them. hid-input numbers a HID joystick's
// or gamepad's buttons from BTN_JOYSTICK or BTN_GAMEPAD and its 17th on from
// BTN_TRIGGER_HAPPY1: there, as on a wheel, they are buttons, after the 16th
// (BTN_DEAD, BTN_GAMEPAD + 15).
bool arrow_buttons(HasCapability has, const void *node)
{
    return has_all(has, node, kArrowButtons) && !has(node, EV_ABS, ABS_HAT0X) &&
           !has(node, EV_ABS, ABS_HAT0Y) && !has_key_in(has, node, kDpadButtons) &&
           !has(node, EV_KEY, BTN_DEAD) && !has(node, EV_KEY, BTN_GAMEPAD + 15);
}

// A direction engages past half-way and lets go below a third of the way, so
// that a stick trembling at either edge sends one token; an axis is at rest
// inside that third.
constexpr double kEngage = 0.5, kLetGo = 1.0 / 3;
// On a diagonal the axis that holds keeps holding until the other is 15
// degrees past it, 60 degrees from the holding axis: a stick trembling
// across the diagonal sends one token.
constexpr double kTakeOver = 1.7320508075688772; // tan 60°

// An axis's way from its centre, -1 to 1, in the device's own range; 0 within
// its flat zone. None at all for an axis whose range has no middle, such as
// 0..1.
bool offset(const AxisReading *axis, double *way)
{
    if (axis == nullptr)
        return false;
    // In double: a device's range may be wider than int holds.
    const double minimum = axis->minimum, maximum = axis->maximum;
    if (maximum - minimum < 2)
        return false;
    const double centre = (minimum + maximum) / 2.0;
    const double half = (maximum - minimum) / 2.0;
    const double from_centre = axis->value - centre;
    *way = std::fabs(from_centre) <= axis->flat ? 0 : from_centre / half;
    return true;
}

// The direction of the axis farther from the centre, when it is beyond
// threshold.
Direction farther(double x, double y, double threshold)
{
    if (std::fmax(std::fabs(x), std::fabs(y)) <= threshold)
        return Direction::Nowhere;
    if (std::fabs(x) > std::fabs(y))
        return direction_of_push(x < 0 ? -1 : 1, 0);
    return direction_of_push(0, y < 0 ? -1 : 1);
}

int sign(long long value)
{
    return (value > 0) - (value < 0);
}

} // namespace

bool is_gamepad(HasCapability has, const void *node)
{
    for (const Capability &mark : kOtherDevices)
        if (has(node, mark.type, mark.code))
            return false;
    int keyboard_keys = 0;
    for (const unsigned code : kKeyboardKeys)
        keyboard_keys += has(node, EV_KEY, code) ? 1 : 0;
    if (keyboard_keys >= 4)
        return false;
    const bool stick = has(node, EV_ABS, ABS_X) && has(node, EV_ABS, ABS_Y);
    if (stick && has_key_in(has, node, kMouseButtons))
        return false;
    bool buttons = false;
    for (const Range &range : kJoystickButtons)
        buttons = buttons || has_key_in(has, node, range);
    const bool hat = has(node, EV_ABS, ABS_HAT0X) && has(node, EV_ABS, ABS_HAT0Y);
    const bool right_stick = has(node, EV_ABS, ABS_RX) && has(node, EV_ABS, ABS_RY);
    return buttons && (stick || hat || right_stick || has_key_in(has, node, kDpadButtons) ||
                       arrow_buttons(has, node) || has_all(has, node, kArrowKeys));
}

Direction stick_direction(StickState &state, const AxisReading *x_axis, const AxisReading *y_axis)
{
    double x = 0, y = 0;
    const bool has_x = offset(x_axis, &x), has_y = offset(y_axis, &y);
    state.x_armed = has_x && (state.x_armed || std::fabs(x) < kLetGo);
    state.y_armed = has_y && (state.y_armed || std::fabs(y) < kLetGo);
    if (!state.x_armed)
        x = 0;
    if (!state.y_armed)
        y = 0;
    const DirectionInfo *held = direction_info(state.held);
    if (held != nullptr) {
        const double along = held->across * x + held->along * y;
        const double other = held->across != 0 ? y : x;
        if (along >= kLetGo) {
            if (std::fabs(other) > kEngage && std::fabs(other) > kTakeOver * along)
                state.held = held->across != 0 ? direction_of_push(0, other < 0 ? -1 : 1)
                                               : direction_of_push(other < 0 ? -1 : 1, 0);
            return state.held;
        }
    }
    state.held = farther(x, y, kEngage);
    return state.held;
}

Direction dpad_direction(bool &armed, int across, int along, Direction held)
{
    across = sign(across);
    along = sign(along);
    armed = armed || (across == 0 && along == 0);
    if (!armed)
        return Direction::Nowhere;
    const Direction sideways = direction_of_push(across, 0),
                    lengthways = direction_of_push(0, along);
    if (sideways != Direction::Nowhere && lengthways != Direction::Nowhere)
        return held == sideways ? sideways : lengthways;
    return sideways != Direction::Nowhere ? sideways : lengthways;
}

PadControls pad_controls(const NodeView &node)
{
    PadControls controls{kNoAxis, kNoAxis, false, arrow_buttons(node.has, node.node),
                         has_all(node.has, node.node, kArrowKeys)};
    AxisReading hat_x{}, hat_y{};
    const bool hat =
        node.axis(node.node, ABS_HAT0X, &hat_x) && node.axis(node.node, ABS_HAT0Y, &hat_y);
    // Hats by their range: -1..1 is a D-pad; a wider range centred on 0 is
    // a stick; one that starts at 0 or above (a balance board's weights, a
    // camera's positions) never drives.
    const auto centred = [](const AxisReading &a) {
        return a.minimum < 0 && a.maximum > 0 && std::abs(a.minimum + a.maximum) <= 1;
    };
    const bool dpad_hat = hat && hat_x.minimum == -1 && hat_x.maximum == 1 && hat_y.minimum == -1 &&
                          hat_y.maximum == 1;
    controls.hat = dpad_hat;
    if (node.has(node.node, EV_ABS, ABS_X) || node.has(node.node, EV_ABS, ABS_Y)) {
        controls.stick_x = ABS_X;
        controls.stick_y = ABS_Y;
    } else if (hat && !dpad_hat && centred(hat_x) && centred(hat_y)) {
        controls.stick_x = ABS_HAT0X;
        controls.stick_y = ABS_HAT0Y;
    } else if (!node.has(node.node, EV_ABS, ABS_HAT0X) && !node.has(node.node, EV_ABS, ABS_HAT0Y)) {
        controls.stick_x = ABS_RX;
        controls.stick_y = ABS_RY;
    }
    return controls;
}

Rest rest_of(const AxisReading &axis)
{
    double way = 0;
    return offset(&axis, &way) && std::fabs(way) < kLetGo ? Rest::Middle : Rest::End;
}

PadState pad_state(const NodeView &node)
{
    return {pad_controls(node), Rest::Unknown, Rest::Unknown};
}

namespace {

// Learns where an axis rests from its first reading that is the device's
// own. The input core starts every axis at 0 and a driver may have no
// report yet when the pad is taken up: the DualShock 4's sticks (0..255)
// read 0, their minimum, until its first report. So an axis that reads 0
// when taken up, where 0 is an end of its range, rests where the pad's first
// report puts it; any other reading tells at once. A pedal resting at 0 is
// still at 0 after that report, and rests at its end.
void learn(Rest &rest, const AxisReading *axis, bool taken_up)
{
    if (rest != Rest::Unknown || axis == nullptr)
        return;
    if (taken_up && axis->value == 0 && (axis->minimum == 0 || axis->maximum == 0))
        return;
    rest = rest_of(*axis);
}

// The axis as the node holds it now, when the pad has it and it rests in
// its middle; null otherwise.
const AxisReading *stick_axis(const NodeView &node, unsigned code, Rest &rest, bool taken_up,
                              AxisReading *axis)
{
    if (code == kNoAxis || !node.axis(node.node, code, axis))
        return nullptr;
    learn(rest, axis, taken_up);
    return rest == Rest::Middle ? axis : nullptr;
}

// -value, but INT_MAX for INT_MIN, which int cannot negate.
int negated(int value)
{
    return value == INT_MIN ? INT_MAX : -value;
}

int key(const NodeView &node, unsigned code)
{
    return node.key(node.node, code) ? 1 : 0;
}

int hat(const NodeView &node, unsigned code)
{
    AxisReading axis{};
    return node.axis(node.node, code, &axis) ? axis.value : 0;
}

} // namespace

Direction pad_direction(const NodeView &node, PadState &pad, StickState &stick, bool &dpad_armed,
                        Direction held, bool taken_up)
{
    const PadControls &c = pad.controls;
    // Wider than int: a hat may report any value, its range's or not.
    long long across = key(node, BTN_DPAD_RIGHT) - key(node, BTN_DPAD_LEFT);
    long long along = key(node, BTN_DPAD_DOWN) - key(node, BTN_DPAD_UP);
    if (c.hat) {
        across += hat(node, ABS_HAT0X);
        along += hat(node, ABS_HAT0Y);
    }
    if (c.arrow_buttons) {
        across += key(node, kArrowButtons[1]) - key(node, kArrowButtons[0]);
        along += key(node, kArrowButtons[3]) - key(node, kArrowButtons[2]);
    }
    if (c.arrow_keys) {
        across += key(node, kArrowKeys[1]) - key(node, kArrowKeys[0]);
        along += key(node, kArrowKeys[3]) - key(node, kArrowKeys[2]);
    }
    const Direction dpad = dpad_direction(dpad_armed, sign(across), sign(along), held);
    AxisReading x{}, y{};
    const AxisReading *across_axis = stick_axis(node, c.stick_x, pad.x_rest, taken_up, &x);
    const AxisReading *along_axis = stick_axis(node, c.stick_y, pad.y_rest, taken_up, &y);
    // Only hid-wiimote puts sticks on hats (the Nunchuk's, the Classic
    // Controller's), and it reports up as positive, as the Wii does.
    if (along_axis != nullptr && c.stick_y == ABS_HAT0Y)
        y = {negated(y.value), negated(y.maximum), negated(y.minimum), y.flat};
    const Direction pushed = stick_direction(stick, across_axis, along_axis);
    return dpad != Direction::Nowhere ? dpad : pushed;
}

namespace {

struct Pad {
    gchar *path;
    int fd;
    libevdev *device;
    guint watch;
    PadState state;
    StickState stick;
    bool dpad_armed;
    bool reported;  // whether it has sent anything since it was taken up
    Direction held; // what this pad holds
};

// The pads taken up, by node path.
GHashTable *pads = nullptr;
gchar *input_directory = nullptr;

bool node_has(const void *node, unsigned type, unsigned code)
{
    const auto *device = static_cast<const libevdev *>(node);
    return type == kPropertyType ? libevdev_has_property(device, code) != 0
                                 : libevdev_has_event_code(device, type, code) != 0;
}

bool node_axis(const void *node, unsigned code, AxisReading *axis)
{
    const auto *device = static_cast<const libevdev *>(node);
    const input_absinfo *info = libevdev_get_abs_info(device, code);
    if (info == nullptr)
        return false;
    *axis = {libevdev_get_event_value(device, EV_ABS, code), info->minimum, info->maximum,
             info->flat};
    return true;
}

bool node_key(const void *node, unsigned code)
{
    const auto *device = static_cast<const libevdev *>(node);
    return libevdev_has_event_code(device, EV_KEY, code) != 0 &&
           libevdev_get_event_value(device, EV_KEY, code) != 0;
}

NodeView view_of(const libevdev *device)
{
    return {node_has, node_axis, node_key, device};
}

void hold(Pad *pad, Direction wanted)
{
    if (wanted == pad->held)
        return;
    const Direction old = pad->held;
    pad->held = wanted;
    const Holder by{Source::Gamepad, reinterpret_cast<std::uintptr_t>(pad)};
    if (old != Direction::Nowhere)
        drive_release(old, by);
    if (wanted != Direction::Nowhere)
        drive_press(wanted, by);
}

// From now on, what the pad holds counts only once it has been let go.
void disarm(Pad *pad)
{
    pad->stick = {Direction::Nowhere, false, false};
    pad->dpad_armed = false;
}

void follow(Pad *pad)
{
    const Direction wanted = pad_direction(view_of(pad->device), pad->state, pad->stick,
                                           pad->dpad_armed, pad->held, !pad->reported);
    hold(pad, drive_takes_gamepads() ? wanted : Direction::Nowhere);
}

// Let go of what the pad held, and forget it.
void forget(Pad *pad)
{
    hold(pad, Direction::Nowhere);
    libevdev_free(pad->device);
    close(pad->fd);
    g_hash_table_remove(pads, pad->path);
}

void free_pad(gpointer data)
{
    auto *pad = static_cast<Pad *>(data);
    g_free(pad->path);
    g_free(pad);
}

gboolean on_pad_readable(gint /*fd*/, GIOCondition condition, gpointer data)
{
    auto *pad = static_cast<Pad *>(data);
    pad->reported = true;
    int rc = LIBEVDEV_READ_STATUS_SUCCESS;
    while (rc == LIBEVDEV_READ_STATUS_SUCCESS) {
        input_event event{};
        rc = libevdev_next_event(pad->device, LIBEVDEV_READ_FLAG_NORMAL, &event);
        if (rc == LIBEVDEV_READ_STATUS_SYNC) {
            // Events were dropped: catch up with the device as it is now,
            // then act on that.
            while (rc == LIBEVDEV_READ_STATUS_SYNC)
                rc = libevdev_next_event(pad->device, LIBEVDEV_READ_FLAG_SYNC, &event);
            follow(pad);
            rc = LIBEVDEV_READ_STATUS_SUCCESS;
        } else if (rc == LIBEVDEV_READ_STATUS_SUCCESS && event.type == EV_SYN &&
                   event.code == SYN_REPORT) {
            follow(pad);
        }
    }
    if (rc == -EAGAIN && (condition & (G_IO_HUP | G_IO_ERR)) == 0)
        return G_SOURCE_CONTINUE;
    // Unplugged, a read error, or the end of the device's stream.
    pad->watch = 0;
    forget(pad);
    return G_SOURCE_REMOVE;
}

void take_up(const gchar *path)
{
    gchar *name = g_path_get_basename(path);
    const bool event_node = g_str_has_prefix(name, "event");
    g_free(name);
    if (!event_node || g_hash_table_contains(pads, path))
        return;
    // Not allowed (yet): tried again when the node's access changes.
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    libevdev *device = nullptr;
    if (libevdev_new_from_fd(fd, &device) != 0 || !is_gamepad(node_has, device)) {
        if (device != nullptr)
            libevdev_free(device);
        close(fd);
        return;
    }
    auto *pad = g_new0(Pad, 1);
    pad->path = g_strdup(path);
    pad->fd = fd;
    pad->device = device;
    pad->state = pad_state(view_of(device));
    pad->watch = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                               on_pad_readable, pad);
    g_hash_table_insert(pads, pad->path, pad);
    disarm(pad);
    follow(pad);
}

void leave(const gchar *path)
{
    auto *pad = static_cast<Pad *>(g_hash_table_lookup(pads, path));
    if (pad != nullptr) {
        g_source_remove(pad->watch);
        forget(pad);
    }
}

// Nodes come, change access (udev sets it once the node is there) and go.
gboolean on_nodes_changed(gint fd, GIOCondition /*condition*/, gpointer /*data*/)
{
    alignas(inotify_event) char buf[4096];
    ssize_t n;
    while ((n = read(fd, buf, sizeof buf)) > 0) {
        for (ssize_t at = 0; at < n;) {
            const auto *event = reinterpret_cast<const inotify_event *>(buf + at);
            at += static_cast<ssize_t>(sizeof *event + event->len);
            if (event->len == 0)
                continue;
            gchar *path = g_build_filename(input_directory, event->name, nullptr);
            if ((event->mask & (IN_CREATE | IN_ATTRIB | IN_MOVED_TO)) != 0)
                take_up(path);
            else if ((event->mask & (IN_DELETE | IN_MOVED_FROM)) != 0)
                leave(path);
            g_free(path);
        }
    }
    return G_SOURCE_CONTINUE;
}

gboolean start_watching(gpointer /*data*/)
{
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (watch >= 0 &&
        inotify_add_watch(watch, input_directory,
                          IN_CREATE | IN_ATTRIB | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM) >= 0)
        g_unix_fd_add(watch, G_IO_IN, on_nodes_changed, nullptr);
    else if (watch >= 0)
        close(watch);
    GDir *nodes = g_dir_open(input_directory, 0, nullptr);
    if (nodes != nullptr) {
        for (const gchar *name; (name = g_dir_read_name(nodes)) != nullptr;) {
            gchar *path = g_build_filename(input_directory, name, nullptr);
            take_up(path);
            g_free(path);
        }
        g_dir_close(nodes);
    }
    return G_SOURCE_REMOVE;
}

// Reads what the pad sent until now, without acting on it.
void read_pending(Pad *pad)
{
    input_event event{};
    int rc = LIBEVDEV_READ_STATUS_SUCCESS;
    while (rc == LIBEVDEV_READ_STATUS_SUCCESS || rc == LIBEVDEV_READ_STATUS_SYNC) {
        rc = libevdev_next_event(pad->device,
                                 rc == LIBEVDEV_READ_STATUS_SYNC ? LIBEVDEV_READ_FLAG_SYNC
                                                                 : LIBEVDEV_READ_FLAG_NORMAL,
                                 &event);
        if (rc == LIBEVDEV_READ_STATUS_SUCCESS || rc == LIBEVDEV_READ_STATUS_SYNC)
            pad->reported = true;
    }
}

void skip_pending(gpointer /*path*/, gpointer data, gpointer /*unused*/)
{
    auto *pad = static_cast<Pad *>(data);
    read_pending(pad);
    follow(pad);
}

// Arms the pad from what it holds at this moment: at rest, its next push
// drives; held, it counts once let go.
void rearm(gpointer /*path*/, gpointer data, gpointer /*unused*/)
{
    auto *pad = static_cast<Pad *>(data);
    read_pending(pad);
    disarm(pad);
    follow(pad);
}

} // namespace

void gamepad_skip_pending()
{
    if (pads != nullptr)
        g_hash_table_foreach(pads, skip_pending, nullptr);
}

void gamepad_return()
{
    if (pads != nullptr)
        g_hash_table_foreach(pads, rearm, nullptr);
}

void gamepad_watch(const char *directory)
{
    input_directory = g_strdup(directory);
    pads = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, free_pad);
    // A moment after the window is up: the watch and the first scan must
    // not delay its first frame.
    g_timeout_add_full(G_PRIORITY_LOW, 250, start_watching, nullptr, nullptr);
}
