#include "drive.h"

#include "callbacks.h"
#include "console.h"
#include "interface.h"
#include "osprine_protocol.h"
#include "toolkit.h"

#include <gdk/gdkkeysyms.h>
#include <sys/socket.h>

#include <cstring>

namespace {

// clang-format off
constexpr DirectionInfo kDirections[] = {
    {Direction::Forward, &button2, OSPRINE_TOKEN_ADVANCE, GDK_KEY_Up, GDK_KEY_KP_Up, 0, -1},
    {Direction::Back, &button8, OSPRINE_TOKEN_DOWN, GDK_KEY_Down, GDK_KEY_KP_Down, 0, 1},
    {Direction::Left, &button4, OSPRINE_TOKEN_LEFT, GDK_KEY_Left, GDK_KEY_KP_Left, -1, 0},
    {Direction::Right, &button6, OSPRINE_TOKEN_RIGHT, GDK_KEY_Right, GDK_KEY_KP_Right, 1, 0},
};
// clang-format on

// The direction held and what holds it; Nowhere while stopped. The stream
// therefore always alternates motion and stop.
Direction held = Direction::Nowhere;
Holder holder{Source::Button, nullptr};

bool hidden = false, suspended = false, joining = false;
unsigned gamepads_returned = 0;

bool same(const Holder &a, const Holder &b)
{
    return a.source == b.source && a.which == b.which;
}

void send_token(const char *token)
{
    // The wire first: waking the console's thread must not delay the token.
    // Before JOIN sock is still 0, standard input, which is not a link. A
    // dead link fails quietly, without SIGPIPE; its watch says it is lost.
    if (flag_master != 0 && sock > 0)
        static_cast<void>(send(sock, token, strlen(token), MSG_NOSIGNAL));
    console_printf("%s\n", token);
}

// A key or a pad holding a direction makes its button look pressed, as the
// pointer does.
void show_pressed(Direction direction, bool pressed)
{
    const DirectionInfo *info = direction_info(direction);
    if (info != nullptr && holder.source != Source::Button && *info->button != nullptr)
        toolkit_show_pressed(*info->button, pressed);
}

void let_go(bool touch_widgets)
{
    if (held == Direction::Nowhere)
        return;
    if (touch_widgets)
        show_pressed(held, false);
    held = Direction::Nowhere;
    send_token(OSPRINE_TOKEN_STOP);
}

} // namespace

const DirectionInfo *direction_info(Direction direction)
{
    for (const DirectionInfo &info : kDirections)
        if (info.direction == direction)
            return &info;
    return nullptr;
}

Direction direction_of_key(guint keyval)
{
    for (const DirectionInfo &info : kDirections)
        if (keyval == info.key || keyval == info.keypad_key)
            return info.direction;
    return Direction::Nowhere;
}

Direction direction_of_button(const GtkWidget *button)
{
    for (const DirectionInfo &info : kDirections)
        if (button != nullptr && *info.button == button)
            return info.direction;
    return Direction::Nowhere;
}

Direction direction_of_push(int across, int along)
{
    for (const DirectionInfo &info : kDirections)
        if (info.across == across && info.along == along)
            return info.direction;
    return Direction::Nowhere;
}

void drive_press(Direction direction, Holder by)
{
    if (direction == Direction::Nowhere || joining ||
        (by.source == Source::Gamepad && !drive_takes_gamepads()))
        return;
    if (held == direction) {
        show_pressed(held, false);
        holder = by;
        show_pressed(held, true);
        return;
    }
    let_go(true);
    send_token(direction_info(direction)->token);
    held = direction;
    holder = by;
    show_pressed(held, true);
}

void drive_release(Direction direction, Holder by)
{
    // A release of what no longer holds it (the pointer let go after a key
    // took over, an accessible release without a press) sends nothing.
    if (direction == held && same(by, holder))
        let_go(true);
}

void drive_release_all(Reason reason)
{
    switch (reason) {
    case Reason::FocusLost:
        if (holder.source == Source::Key)
            let_go(true);
        return;
    case Reason::Hidden:
        hidden = true;
        break;
    case Reason::Suspended:
        suspended = true;
        break;
    case Reason::Exit:
        let_go(false);
        return;
    case Reason::Joining:
        joining = true;
        break;
    case Reason::Ending:
        break;
    }
    let_go(true);
}

void drive_shown()
{
    if (hidden && !suspended)
        gamepads_returned++;
    hidden = false;
}

void drive_resumed()
{
    if (suspended && !hidden)
        gamepads_returned++;
    suspended = false;
}

void drive_joined()
{
    joining = false;
}

bool drive_takes_gamepads()
{
    return !hidden && !suspended;
}

unsigned drive_gamepads_returned()
{
    return gamepads_returned;
}
