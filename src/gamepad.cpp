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

struct Pad {
    gchar *path;
    int fd;
    libevdev *device;
    guint watch;
    Direction stick; // what the stick holds, with its hysteresis
    Direction held;  // what this pad holds on the window's pad
};

// The pads taken up, by node path.
GHashTable *pads = nullptr;
gchar *input_directory = nullptr;
GFileMonitor *monitor = nullptr;

// Joystick and gamepad buttons, or a D-pad of buttons, and sticks or a hat.
bool is_gamepad(const libevdev *device)
{
    bool buttons = false;
    for (unsigned code = BTN_JOYSTICK; code < BTN_DIGI && !buttons; code++)
        buttons = libevdev_has_event_code(device, EV_KEY, code) != 0;
    for (unsigned code = BTN_DPAD_UP; code <= BTN_DPAD_RIGHT && !buttons; code++)
        buttons = libevdev_has_event_code(device, EV_KEY, code) != 0;
    const auto has = [device](unsigned code) {
        return libevdev_has_event_code(device, EV_ABS, code) != 0;
    };
    return buttons && ((has(ABS_X) && has(ABS_Y)) || (has(ABS_HAT0X) && has(ABS_HAT0Y)));
}

// An axis's way from its centre, -1 to 1, in the device's own range; 0 within
// its flat zone.
double offset(const libevdev *device, unsigned code)
{
    const input_absinfo *axis = libevdev_get_abs_info(device, code);
    if (axis == nullptr || axis->maximum <= axis->minimum)
        return 0;
    const double centre = (axis->minimum + axis->maximum) / 2.0;
    const double half = (axis->maximum - axis->minimum) / 2.0;
    const double from_centre = libevdev_get_event_value(device, EV_ABS, code) - centre;
    return std::fabs(from_centre) <= axis->flat ? 0 : from_centre / half;
}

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

// A direction engages past half-way and lets go below a third of the way,
// so that a stick trembling at either edge sends one token.
Direction stick_direction(Pad *pad)
{
    if (libevdev_has_event_code(pad->device, EV_ABS, ABS_X) == 0 ||
        libevdev_has_event_code(pad->device, EV_ABS, ABS_Y) == 0)
        return kNone;
    const double x = offset(pad->device, ABS_X), y = offset(pad->device, ABS_Y);
    if (pad->stick != kNone) {
        const double along = pad->stick == kUp     ? -y
                             : pad->stick == kDown ? y
                             : pad->stick == kLeft ? -x
                                                   : x;
        if (along >= 1.0 / 3) {
            const Direction other = farther(x, y, 0.5);
            if (other != kNone && other != pad->stick &&
                std::fmax(std::fabs(x), std::fabs(y)) > along)
                pad->stick = other;
            return pad->stick;
        }
    }
    pad->stick = farther(x, y, 0.5);
    return pad->stick;
}

int value(const libevdev *device, unsigned type, unsigned code)
{
    return libevdev_has_event_code(device, type, code) != 0
               ? libevdev_get_event_value(device, type, code)
               : 0;
}

Direction dpad_direction(const Pad *pad)
{
    const libevdev *d = pad->device;
    const int x = value(d, EV_ABS, ABS_HAT0X) + value(d, EV_KEY, BTN_DPAD_RIGHT) -
                  value(d, EV_KEY, BTN_DPAD_LEFT);
    const int y = value(d, EV_ABS, ABS_HAT0Y) + value(d, EV_KEY, BTN_DPAD_DOWN) -
                  value(d, EV_KEY, BTN_DPAD_UP);
    const Direction across = x < 0 ? kLeft : x > 0 ? kRight : kNone;
    const Direction along = y < 0 ? kUp : y > 0 ? kDown : kNone;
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
    hold(pad, dpad != kNone ? dpad : stick);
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
    // Whatever it holds already counts from now on.
    follow(pad);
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

} // namespace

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
