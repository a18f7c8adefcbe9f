/*
 * Keeps one held direction and its holder for pointer, keys and gamepads alike, and turns each
 * change into a motion or stop token. A press or release passes through drive_press or
 * drive_release, which send to the link, then print, then call the front end. Hiding, suspending
 * and joining set their flag first and then cut what is held, so a press arriving during the cut
 * already meets the new mode.
 */
#include "drive.h"

#include "console.h"
#include "link.h"
#include "osprine_protocol.h"

#include <gdk/gdkkeysyms.h>

namespace {

// clang-format off
constexpr DirectionInfo kDirections[] = {
    {Direction::Forward, OSPRINE_TOKEN_ADVANCE, GDK_KEY_Up, GDK_KEY_KP_Up, 0, -1},
    {Direction::Back, OSPRINE_TOKEN_DOWN, GDK_KEY_Down, GDK_KEY_KP_Down, 0, 1},
    {Direction::Left, OSPRINE_TOKEN_LEFT, GDK_KEY_Left, GDK_KEY_KP_Left, -1, 0},
    {Direction::Right, OSPRINE_TOKEN_RIGHT, GDK_KEY_Right, GDK_KEY_KP_Right, 1, 0},
};
// clang-format on

// The direction held and what holds it; Nowhere while stopped. The stream
// therefore always alternates motion and stop.
Direction held = Direction::Nowhere;
// Kept after a stop, so it means something only while held is not Nowhere.
Holder holder{Source::Pointer, 0};

bool hidden = false, suspended = false, joining = false, catching_up = false;

const DriveFrontEnd kNoFrontEnd{nullptr, nullptr, nullptr, nullptr};
const DriveFrontEnd *front = &kNoFrontEnd;

bool same(const Holder &a, const Holder &b)
{
    return a.source == b.source && a.which == b.which;
}

// The wire first: the console's line and the window's look come after.
void send_motion(const char *token)
{
    link_send_motion(token);
    console_printf("%s\n", token);
}

void send_stop()
{
    link_send_stop(OSPRINE_TOKEN_STOP);
    console_printf("%s\n", OSPRINE_TOKEN_STOP);
}

void show(Direction direction, bool is_held)
{
    if (front->show_held != nullptr)
        front->show_held(direction, holder.source, is_held);
}

void tell_sent(Direction direction)
{
    if (front->sent != nullptr)
        front->sent(direction);
}

void let_go(bool touch_window)
{
    if (held == Direction::Nowhere)
        return;
    // Cleared before anything is sent or called, so a front end callback that asks drive_held()
    // sees Nowhere and a nested release sends no second stop.
    const Direction was = held;
    held = Direction::Nowhere;
    send_stop();
    if (!touch_window)
        return;
    show(was, false);
    tell_sent(Direction::Nowhere);
}

// A mode lets go of what is held, whatever holds it.
void cut()
{
    // Both are read before let_go, which clears held and runs callbacks.
    const Direction was = held;
    const bool by_pointer = holder.source == Source::Pointer;
    let_go(true);
    if (was != Direction::Nowhere && by_pointer && front->pointer_cut != nullptr)
        front->pointer_cut(was);
}

void gamepads_return()
{
    if (front->gamepads_return != nullptr)
        front->gamepads_return();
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

// Matches exact pairs only: (1, 0) is Right, while a diagonal (1, 1) or the centre (0, 0) gives
// Nowhere.
Direction direction_of_push(int across, int along)
{
    for (const DirectionInfo &info : kDirections)
        if (info.across == across && info.along == along)
            return info.direction;
    return Direction::Nowhere;
}

void drive_set_front_end(const DriveFrontEnd *front_end)
{
    front = front_end != nullptr ? front_end : &kNoFrontEnd;
}

void drive_press(Direction direction, Holder by)
{
    const DirectionInfo *info = direction_info(direction);
    if (info == nullptr || joining || (by.source == Source::Gamepad && !drive_takes_gamepads()))
        return;
    if (held == direction) {
        // show reads holder, so the change sits between the calls: a key taking Forward over from
        // the pointer gives Pointer off, then Key on, and the pointer's later release no longer
        // matches.
        show(held, false);
        holder = by;
        show(held, true);
        return;
    }
    // Runs while holder still names the old source, whose button must be cleared.
    let_go(true);
    send_motion(info->token);
    held = direction;
    holder = by;
    show(held, true);
    tell_sent(direction);
}

void drive_release(Direction direction, Holder by)
{
    // A release of what no longer holds it (the pointer let go after a key
    // took over, an accessible release without a press) sends nothing.
    if (direction == held && same(by, holder))
        let_go(true);
}

Direction drive_held()
{
    return held;
}

void drive_hide()
{
    hidden = true;
    cut();
}

void drive_show()
{
    if (!hidden)
        return;
    hidden = false;
    // If both modes were on, whichever ends last re-arms the gamepads.
    if (!suspended)
        gamepads_return();
}

void drive_suspend()
{
    suspended = true;
    cut();
    link_flush_now();
}

void drive_resume()
{
    if (!suspended)
        return;
    suspended = false;
    catching_up = true;
    if (!hidden)
        gamepads_return();
}

void drive_caught_up()
{
    catching_up = false;
}

bool drive_catching_up()
{
    return catching_up;
}

void drive_join_begins()
{
    joining = true;
    cut();
}

void drive_joined()
{
    // Presses refused meanwhile are not replayed: a gamepad still pushed the same way must change
    // or let go first.
    joining = false;
}

void drive_end()
{
    let_go(false);
    link_flush_now();
}

bool drive_takes_gamepads()
{
    return !hidden && !suspended;
}
