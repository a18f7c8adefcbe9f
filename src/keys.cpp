#include "keys.h"

#include "toolkit.h"

#include <gdk/gdkkeysyms.h>

namespace {

struct KeyDown {
    guint16 code;
    KeyTarget holds; // nothing once it has let go
};

// More keys than hands hold at once: a press beyond it holds nothing.
constexpr int kMostKeys = 16;
KeyDown down[kMostKeys];
int downs = 0;

constexpr KeyTarget kNothing{Direction::Nowhere, nullptr};

// The button lets go as under the pointer: gtk_button_released() is
// deprecated (and hidden under GTK_DISABLE_DEPRECATED); emitting the signal
// by name is what it does.
void act_on_button(gpointer button, bool pressed)
{
    g_signal_emit_by_name(button, pressed ? "pressed" : "released");
    // Looks pressed while held, as under the pointer.
    if (pressed)
        toolkit_show_pressed(GTK_WIDGET(button), true);
}

ButtonAction button_action = act_on_button;

Holder holder_of(guint16 code)
{
    return {Source::Key, code};
}

KeyDown *find(guint16 code)
{
    for (int i = 0; i < downs; i++)
        if (down[i].code == code)
            return &down[i];
    return nullptr;
}

void let_go(KeyDown &key)
{
    const KeyTarget was = key.holds;
    key.holds = kNothing;
    if (was.direction != Direction::Nowhere)
        drive_release(was.direction, holder_of(key.code));
    else if (was.button != nullptr)
        button_action(was.button, false);
}

void forget(KeyDown *key)
{
    *key = down[--downs];
}

bool is_activating_key(guint keyval)
{
    return keyval == GDK_KEY_space || keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter ||
           keyval == GDK_KEY_ISO_Enter;
}

} // namespace

void key_down(guint16 code, KeyTarget target)
{
    if (find(code) != nullptr || downs == kMostKeys)
        return;
    down[downs++] = {code, target};
    if (target.direction != Direction::Nowhere)
        drive_press(target.direction, holder_of(code));
    else if (target.button != nullptr)
        button_action(target.button, true);
}

void key_up(guint16 code)
{
    KeyDown *key = find(code);
    if (key == nullptr)
        return;
    let_go(*key);
    forget(key);
}

void keys_lost()
{
    for (int i = 0; i < downs; i++)
        let_go(down[i]);
}

void keys_regained(bool (*is_down)(guint16 code))
{
    for (int i = downs - 1; i >= 0; i--)
        if (!is_down(down[i].code)) {
            let_go(down[i]);
            forget(&down[i]);
        }
}

void keys_set_button_action(ButtonAction action)
{
    button_action = action != nullptr ? action : act_on_button;
}

gboolean keys_press(const GdkEventKey *event, KeyFocus focus)
{
    const Direction direction = direction_of_key(event->keyval);
    if (focus.kind == KeyFocus::Kind::Entry) {
        // Enter in the entry joins by the key's value, which the toolkit's
        // key bindings look up in a keymap that Wayland's virtual keyboards
        // (on screen, remote desktops) change under them.
        if (event->keyval != GDK_KEY_space && is_activating_key(event->keyval)) {
            gtk_widget_activate(focus.widget);
            return TRUE;
        }
        // Left and Right move the cursor; Up and Down would move the focus
        // to the pad, where the next one would drive: they do nothing.
        return direction == Direction::Forward || direction == Direction::Back;
    }
    if (direction != Direction::Nowhere) {
        key_down(event->hardware_keycode, {direction, nullptr});
        return TRUE;
    }
    if (is_activating_key(event->keyval) && focus.kind == KeyFocus::Kind::Button) {
        key_down(event->hardware_keycode,
                 {focus.drives, focus.drives == Direction::Nowhere ? focus.widget : nullptr});
        return TRUE;
    }
    return FALSE;
}

gboolean keys_release(const GdkEventKey *event)
{
    if (find(event->hardware_keycode) == nullptr)
        return FALSE;
    key_up(event->hardware_keycode);
    return TRUE;
}
