#include "keys.h"

#include "toolkit.h"

#include <gdk/gdkkeysyms.h>

namespace {

struct KeyDown {
    guint16 code;
    KeyTarget holds; // nothing once it has let go
    bool taken;      // its press was the window's, so is its release
};

// More keys than hands hold at once: a press beyond it holds nothing.
constexpr int kMostKeys = 32;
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

void record_down(guint16 code, KeyTarget target, bool taken)
{
    if (find(code) != nullptr || downs == kMostKeys)
        return;
    down[downs++] = {code, target, taken};
    if (target.direction != Direction::Nowhere)
        drive_press(target.direction, holder_of(code));
    else if (target.button != nullptr)
        button_action(target.button, true);
}

} // namespace

void key_down(guint16 code, KeyTarget target)
{
    record_down(code, target, target.direction != Direction::Nowhere || target.button != nullptr);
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

void keys_regained(const KeysDown &now)
{
    for (int i = downs - 1; i >= 0; i--)
        if (!now.has(down[i].code)) {
            let_go(down[i]);
            forget(&down[i]);
        }
}

void keys_found_down(const KeysDown &keys)
{
    for (guint16 code = 0; code < 256; code++)
        if (keys.has(code) && find(code) == nullptr && downs < kMostKeys)
            down[downs++] = {code, kNothing, false};
}

void keys_set_button_action(ButtonAction action)
{
    button_action = action != nullptr ? action : act_on_button;
}

gboolean keys_press(const GdkEventKey *event, KeyFocus focus)
{
    const guint16 code = event->hardware_keycode;
    const bool repeat = find(code) != nullptr;
    const Direction direction = direction_of_key(event->keyval);
    KeyTarget target = kNothing;
    gboolean taken = FALSE;
    if (focus.kind == KeyFocus::Kind::Entry) {
        // Enter in the entry joins by the key's value, which the toolkit's
        // key bindings look up in a keymap that Wayland's virtual keyboards
        // (on screen, remote desktops) change under them.
        if (event->keyval != GDK_KEY_space && is_activating_key(event->keyval)) {
            if (!repeat)
                gtk_widget_activate(focus.widget);
            taken = TRUE;
        } else {
            // Left and Right move the cursor; Up and Down would move the
            // focus to the pad, where the next one would drive: they do
            // nothing.
            taken = direction == Direction::Forward || direction == Direction::Back;
        }
    } else if (direction != Direction::Nowhere) {
        target = {direction, nullptr};
        taken = TRUE;
    } else if (is_activating_key(event->keyval) && focus.kind == KeyFocus::Kind::Button) {
        target = {focus.drives, focus.drives == Direction::Nowhere ? focus.widget : nullptr};
        taken = TRUE;
    }
    // Every key's press is kept, so that its repeats never pass for presses.
    if (!repeat)
        record_down(code, target, taken != FALSE);
    return taken;
}

gboolean keys_release(const GdkEventKey *event)
{
    const KeyDown *key = find(event->hardware_keycode);
    const gboolean taken = key != nullptr && key->taken;
    key_up(event->hardware_keycode);
    return taken;
}
