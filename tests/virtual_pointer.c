/* A pointer for the tests on a wlroots compositor (sway), which has no
 * other: it moves to a spot, then takes lines from its standard input,
 * "press" and "release" for its left button. The end of its input takes the
 * device away, the button still down if it is, as an unplugged mouse would.
 *     osprine-virtual-pointer X Y WIDTH HEIGHT
 * X and Y within an output of WIDTH by HEIGHT. No Debian package ships the
 * protocol's description, so its two interfaces are written out here. */
#define _POSIX_C_SOURCE 200809L
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wayland-client.h>

static const struct wl_interface manager_interface;
static const struct wl_interface pointer_interface;

static const struct wl_interface *no_types[8];
static const struct wl_interface *create_types[] = {&wl_seat_interface, &pointer_interface};

static const struct wl_message pointer_requests[] = {
    {"motion", "uff", no_types},   {"motion_absolute", "uuuuu", no_types},
    {"button", "uuu", no_types},   {"axis", "uuf", no_types},
    {"frame", "", no_types},       {"axis_source", "u", no_types},
    {"axis_stop", "uu", no_types}, {"axis_discrete", "uufi", no_types},
    {"destroy", "", no_types},
};
static const struct wl_interface pointer_interface = {"zwlr_virtual_pointer_v1", 2, 9,
                                                      pointer_requests,          0, NULL};

static const struct wl_message manager_requests[] = {
    {"create_virtual_pointer", "?on", create_types},
};
static const struct wl_interface manager_interface = {
    "zwlr_virtual_pointer_manager_v1", 1, 1, manager_requests, 0, NULL};

enum { MOTION_ABSOLUTE = 1, BUTTON = 2, FRAME = 4 };
enum { BTN_LEFT_CODE = 0x110 };

static struct wl_seat *seat;
static struct wl_proxy *manager;

static void on_global(void *data, struct wl_registry *registry, uint32_t name,
                      const char *interface, uint32_t version)
{
    (void)data;
    (void)version;
    if (strcmp(interface, "wl_seat") == 0 && seat == NULL)
        seat = wl_registry_bind(registry, name, &wl_seat_interface, 1);
    else if (strcmp(interface, manager_interface.name) == 0)
        manager = wl_registry_bind(registry, name, &manager_interface, 1);
}

static void on_global_remove(void *data, struct wl_registry *registry, uint32_t name)
{
    (void)data;
    (void)registry;
    (void)name;
}

static const struct wl_registry_listener registry_listener = {on_global, on_global_remove};

static uint32_t now_ms(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (uint32_t)(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

static void button(struct wl_display *display, struct wl_proxy *pointer, uint32_t state)
{
    wl_proxy_marshal(pointer, BUTTON, now_ms(), BTN_LEFT_CODE, state);
    wl_proxy_marshal(pointer, FRAME);
    wl_display_roundtrip(display);
}

int main(int argc, char *argv[])
{
    if (argc != 5) {
        fprintf(stderr, "usage: %s X Y WIDTH HEIGHT\n", argv[0]);
        return 2;
    }
    struct wl_display *display = wl_display_connect(NULL);
    if (display == NULL) {
        fprintf(stderr, "%s: no Wayland display\n", argv[0]);
        return 1;
    }
    struct wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registry_listener, NULL);
    wl_display_roundtrip(display);
    if (seat == NULL || manager == NULL) {
        fprintf(stderr, "%s: the compositor has no virtual pointers\n", argv[0]);
        return 1;
    }
    struct wl_proxy *pointer =
        wl_proxy_marshal_constructor(manager, 0, &pointer_interface, seat, NULL);
    /* The window's client takes up the new pointer before it moves. */
    wl_display_roundtrip(display);
    struct timespec pause = {0, 200000000L};
    nanosleep(&pause, NULL);
    /* From beside the spot: a move to where the cursor already is moves
     * nothing, and the window under it would not be entered. */
    for (int step = 1; step >= 0; step--) {
        wl_proxy_marshal(pointer, MOTION_ABSOLUTE, now_ms(), (uint32_t)(atoi(argv[1]) + step),
                         (uint32_t)(atoi(argv[2]) + step), (uint32_t)atoi(argv[3]),
                         (uint32_t)atoi(argv[4]));
        wl_proxy_marshal(pointer, FRAME);
        wl_display_roundtrip(display);
    }
    char line[64];
    while (fgets(line, sizeof line, stdin) != NULL)
        if (strncmp(line, "press", 5) == 0)
            button(display, pointer, WL_POINTER_BUTTON_STATE_PRESSED);
        else if (strncmp(line, "release", 7) == 0)
            button(display, pointer, WL_POINTER_BUTTON_STATE_RELEASED);
    /* Gone with the button down, if it still is. */
    wl_display_disconnect(display);
    return 0;
}
