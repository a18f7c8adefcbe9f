#include "gamepad.h"

#include "interface.h"

#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <gio/gio.h>
#include <glib-unix.h>
#include <libevdev/libevdev.h>
#include <unistd.h>

namespace {

enum Direction { kNone, kUp, kDown, kLeft, kRight };

GtkWidget *button_for(Direction direction)
{
    switch (direction) {
    case kUp:
        return button2;
    case kDown:
        return button8;
    case kLeft:
        return button4;
    case kRight:
        return button6;
    default:
        return nullptr;
    }
}

// A stick's axis or a D-pad drives only once it has been seen at rest since
// its node was taken up, or since the window was shown again: what is
// pushed, pressed or stuck at an end when it comes drives nothing.
struct Pad {
    gchar *path;
    int fd;
    libevdev *device;
    guint watch;
    bool x_armed, y_armed, dpad_armed;
    Direction stick; // what the stick holds, with its hysteresis
    Direction held;  // what this pad holds on the window's pad
};

// The pads taken up, by node path.
GHashTable *pads = nullptr;
gchar *input_directory = nullptr;
GFileMonitor *monitor = nullptr;
// While the window is minimised or hidden, or the program stopped, no pad
// drives.
bool hands_off = false;

// Which event nodes are gamepads, as the desktop's input stack tells them
// (systemd's udev, the input_id builtin's test_pointers): a node with a
// mark of another kind of device is never one.
constexpr unsigned kProperty = EV_CNT; // INPUT_PROP_* codes, beside the event types

struct Capability {
    unsigned type, code;
};

// clang-format off
constexpr Capability kOtherDevices[] = {
    {kProperty, INPUT_PROP_ACCELEROMETER}, // motion sensors: is_accelerometer
    {EV_KEY, BTN_STYLUS},         // a tablet, also its pad (the wacom driver sets it
    {EV_KEY, BTN_TOOL_PEN},       // on pads for udev): stylus_or_pen
    {EV_KEY, BTN_TOOL_FINGER},    // a touchpad, a pad's touchpad: finger_but_no_pen
    {EV_KEY, BTN_TOUCH},          // a touchscreen or touchpad: has_touch
    {EV_ABS, ABS_PRESSURE},       // tablets and touch surfaces
    {EV_ABS, ABS_MT_POSITION_X},  // multi-touch: has_mt_coordinates
    {kProperty, INPUT_PROP_DIRECT},        // a touchscreen or a tablet's screen: is_direct
    {kProperty, INPUT_PROP_POINTER},       // a touchpad: the kernel's input-mt
    {kProperty, INPUT_PROP_BUTTONPAD},     // a clickpad
    {kProperty, INPUT_PROP_POINTING_STICK},
    {EV_KEY, BTN_JOYSTICK - 1},   // a mouse of many buttons runs into the joystick range
};
// clang-format on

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

bool has(const libevdev *device, const Capability &c)
{
    return c.type == kProperty ? libevdev_has_property(device, c.code) != 0
                               : libevdev_has_event_code(device, c.type, c.code) != 0;
}

bool has_key_in(const libevdev *device, const Range &range)
{
    for (unsigned code = range.first; code <= range.last; code++)
        if (libevdev_has_event_code(device, EV_KEY, code) != 0)
            return true;
    return false;
}

// Joystick or gamepad buttons, and something to steer with: a stick, a hat
// or a D-pad; nothing of another device.
bool is_gamepad(const libevdev *device)
{
    for (const Capability &mark : kOtherDevices)
        if (has(device, mark))
            return false;
    const auto abs = [device](unsigned code) { return has(device, {EV_ABS, code}); };
    const bool stick = abs(ABS_X) && abs(ABS_Y);
    if (stick && has_key_in(device, kMouseButtons))
        return false;
    bool buttons = false;
    for (const Range &range : kJoystickButtons)
        buttons = buttons || has_key_in(device, range);
    const bool hat = abs(ABS_HAT0X) && abs(ABS_HAT0Y);
    return buttons && (stick || hat || has_key_in(device, kDpadButtons));
}

// An axis's way from its centre, -1 to 1, in the device's own range; 0 within
// its flat zone. No value at all for an axis whose range has no middle, such
// as 0..1.
bool offset(const libevdev *device, unsigned code, double *way)
{
    const input_absinfo *axis = libevdev_get_abs_info(device, code);
    if (axis == nullptr || axis->maximum - axis->minimum < 2)
        return false;
    const double centre = (axis->minimum + axis->maximum) / 2.0;
    const double half = (axis->maximum - axis->minimum) / 2.0;
    const double from_centre = libevdev_get_event_value(device, EV_ABS, code) - centre;
    *way = std::fabs(from_centre) <= axis->flat ? 0 : from_centre / half;
    return true;
}

// A direction engages past half-way and lets go below a third of the way, so
// that a stick trembling at either edge sends one token.
constexpr double kEngage = 0.5, kLetGo = 1.0 / 3;
// On a diagonal the axis that holds keeps holding until the other is 15
// degrees past it, 60 degrees from the holding axis: a stick trembling
// across the diagonal sends one token.
constexpr double kTakeOver = 1.7320508075688772; // tan 60°

// The direction of the axis farther from the centre, when it is beyond
// threshold.
Direction farther(double x, double y, double threshold)
{
    if (std::fmax(std::fabs(x), std::fabs(y)) <= threshold)
        return kNone;
    if (std::fabs(x) > std::fabs(y))
        return x < 0 ? kLeft : kRight;
    return y < 0 ? kUp : kDown;
}

// What the stick holds: an axis counts once it has been read at rest.
Direction stick_direction(Pad *pad)
{
    double x = 0, y = 0;
    const bool has_x = offset(pad->device, ABS_X, &x);
    const bool has_y = offset(pad->device, ABS_Y, &y);
    pad->x_armed = has_x && (pad->x_armed || std::fabs(x) < kLetGo);
    pad->y_armed = has_y && (pad->y_armed || std::fabs(y) < kLetGo);
    if (!pad->x_armed)
        x = 0;
    if (!pad->y_armed)
        y = 0;
    if (pad->stick != kNone) {
        const bool across = pad->stick == kLeft || pad->stick == kRight;
        const double along = (pad->stick == kUp || pad->stick == kLeft ? -1 : 1) * (across ? x : y);
        const double other = across ? y : x;
        if (along >= kLetGo) {
            if (std::fabs(other) > kEngage && std::fabs(other) > kTakeOver * along)
                pad->stick = across ? (other < 0 ? kUp : kDown) : (other < 0 ? kLeft : kRight);
            return pad->stick;
        }
    }
    pad->stick = farther(x, y, kEngage);
    return pad->stick;
}

int value(const libevdev *device, unsigned type, unsigned code)
{
    return libevdev_has_event_code(device, type, code) != 0
               ? libevdev_get_event_value(device, type, code)
               : 0;
}

Direction dpad_direction(Pad *pad)
{
    const libevdev *d = pad->device;
    const int x = value(d, EV_ABS, ABS_HAT0X) + value(d, EV_KEY, BTN_DPAD_RIGHT) -
                  value(d, EV_KEY, BTN_DPAD_LEFT);
    const int y = value(d, EV_ABS, ABS_HAT0Y) + value(d, EV_KEY, BTN_DPAD_DOWN) -
                  value(d, EV_KEY, BTN_DPAD_UP);
    const Direction across = x < 0 ? kLeft : x > 0 ? kRight : kNone;
    const Direction along = y < 0 ? kUp : y > 0 ? kDown : kNone;
    pad->dpad_armed = pad->dpad_armed || (across == kNone && along == kNone);
    if (!pad->dpad_armed)
        return kNone;
    // A D-pad's diagonal keeps what it held.
    if (across != kNone && along != kNone)
        return pad->held == across ? across : along;
    return across != kNone ? across : along;
}

// Holds wanted on the window's pad as the keys do: through the buttons'
// own signals, so that one direction is held at a time whatever holds it.
void hold(Pad *pad, Direction wanted)
{
    if (wanted == pad->held)
        return;
    const Direction old = pad->held;
    pad->held = wanted;
    if (old != kNone)
        g_signal_emit_by_name(button_for(old), "released");
    if (wanted != kNone) {
        g_signal_emit_by_name(button_for(wanted), "pressed");
        gtk_widget_set_state(button_for(wanted), GTK_STATE_ACTIVE);
    }
}

void follow(Pad *pad)
{
    const Direction dpad = dpad_direction(pad);
    const Direction stick = stick_direction(pad);
    hold(pad, hands_off ? kNone : dpad != kNone ? dpad : stick);
}

// From now on, what the pad holds counts only once it has been let go.
void disarm(Pad *pad)
{
    pad->x_armed = pad->y_armed = pad->dpad_armed = false;
    pad->stick = kNone;
    follow(pad);
}

// Let go of what the pad held, and forget it.
void forget(Pad *pad)
{
    hold(pad, kNone);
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
    if (libevdev_new_from_fd(fd, &device) != 0 || !is_gamepad(device)) {
        if (device != nullptr)
            libevdev_free(device);
        close(fd);
        return;
    }
    auto *pad = g_new0(Pad, 1);
    pad->path = g_strdup(path);
    pad->fd = fd;
    pad->device = device;
    pad->watch = g_unix_fd_add(fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                               on_pad_readable, pad);
    g_hash_table_insert(pads, pad->path, pad);
    disarm(pad);
}

void on_node_changed(GFileMonitor * /*monitor*/, GFile *file, GFile * /*other*/,
                     GFileMonitorEvent event, gpointer /*data*/)
{
    gchar *path = g_file_get_path(file);
    if (path == nullptr)
        return;
    if (event == G_FILE_MONITOR_EVENT_CREATED || event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED) {
        take_up(path);
    } else if (event == G_FILE_MONITOR_EVENT_DELETED) {
        auto *pad = static_cast<Pad *>(g_hash_table_lookup(pads, path));
        if (pad != nullptr) {
            g_source_remove(pad->watch);
            forget(pad);
        }
    }
    g_free(path);
}

gboolean start_watching(gpointer /*data*/)
{
    GFile *directory = g_file_new_for_path(input_directory);
    monitor = g_file_monitor_directory(directory, G_FILE_MONITOR_NONE, nullptr, nullptr);
    g_object_unref(directory);
    if (monitor != nullptr)
        g_signal_connect(monitor, "changed", G_CALLBACK(on_node_changed), nullptr);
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

void skip_pending(gpointer /*path*/, gpointer data, gpointer /*unused*/)
{
    auto *pad = static_cast<Pad *>(data);
    input_event event{};
    int rc = LIBEVDEV_READ_STATUS_SUCCESS;
    while (rc == LIBEVDEV_READ_STATUS_SUCCESS || rc == LIBEVDEV_READ_STATUS_SYNC)
        rc = libevdev_next_event(pad->device,
                                 rc == LIBEVDEV_READ_STATUS_SYNC ? LIBEVDEV_READ_FLAG_SYNC
                                                                 : LIBEVDEV_READ_FLAG_NORMAL,
                                 &event);
    follow(pad);
}

void disarm_each(gpointer /*path*/, gpointer data, gpointer /*unused*/)
{
    disarm(static_cast<Pad *>(data));
}

} // namespace

void gamepad_hands_off(bool off)
{
    hands_off = off;
    if (pads != nullptr)
        g_hash_table_foreach(pads, disarm_each, nullptr);
}

void gamepad_skip_pending()
{
    if (pads != nullptr)
        g_hash_table_foreach(pads, skip_pending, nullptr);
}

void gamepad_watch(const char *directory)
{
    input_directory = g_strdup(directory);
    pads = g_hash_table_new_full(g_str_hash, g_str_equal, nullptr, free_pad);
    // A moment after the window is up: the monitor and the first scan must
    // not delay its first frame.
    g_timeout_add_full(G_PRIORITY_LOW, 250, start_watching, nullptr, nullptr);
}
