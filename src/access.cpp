#include "access.h"

#include "support.h"
#include "toolkit.h"

#include <glib/gi18n-lib.h>

#if GTK_CHECK_VERSION(3, 0, 0)
#include <gtk/gtk-a11y.h>
#endif

namespace {

// Where a button keeps the words its accessible says.
constexpr const char *kTextKey = "osprine-accessible-text";

void describe_now(AtkObject *accessible, const AccessibleText &text)
{
    if (text.description != nullptr)
        atk_object_set_description(accessible, _(text.description));
    if (!ATK_IS_ACTION(accessible))
        return;
    const struct {
        const char *name, *description;
    } actions[] = {{"press", text.press}, {"release", text.release}, {"click", text.click}};
    for (const auto &action : actions)
        if (action.description != nullptr)
            glade_set_atk_action_description(ATK_ACTION(accessible), action.name,
                                             _(action.description));
}

#if GTK_CHECK_VERSION(3, 0, 0)
// A button's accessible with GTK+ 2's three actions, in its order: "click",
// "press" and "release". Each is carried out when idle, as the toolkit's
// own click is, so that a JOIN that blocks the window does not block the
// assistive technology's call.
struct ButtonAccessible {
    GtkButtonAccessible parent;
    gchar *descriptions[3];
};

struct ButtonAccessibleClass {
    GtkButtonAccessibleClass parent_class;
};

constexpr const char *kActionNames[] = {"click", "press", "release"};
constexpr gint kActions = G_N_ELEMENTS(kActionNames);
constexpr gint kPress = 1, kRelease = 2;

GType button_accessible_get_type();
AtkActionIface *parent_action = nullptr;
AtkObjectClass *accessible_parent_class = nullptr;

ButtonAccessible *as_button_accessible(gpointer instance)
{
    return G_TYPE_CHECK_INSTANCE_CAST(instance, button_accessible_get_type(), ButtonAccessible);
}

struct PendingAction {
    GtkWidget *button;
    gint action;
};

gboolean carry_out(gpointer data)
{
    auto *pending = static_cast<PendingAction *>(data);
    if (pending->action != kRelease)
        g_signal_emit_by_name(pending->button, "pressed");
    if (pending->action != kPress)
        g_signal_emit_by_name(pending->button, "released");
    g_object_unref(pending->button);
    g_free(pending);
    return G_SOURCE_REMOVE;
}

gboolean do_action(AtkAction *action, gint i)
{
    GtkWidget *button = gtk_accessible_get_widget(GTK_ACCESSIBLE(action));
    if (button == nullptr || i < 0 || i >= kActions || !gtk_widget_is_sensitive(button) ||
        !gtk_widget_get_visible(button))
        return FALSE;
    auto *pending = g_new(PendingAction, 1);
    *pending = {GTK_WIDGET(g_object_ref(button)), i};
    g_idle_add(carry_out, pending);
    return TRUE;
}

gint get_n_actions(AtkAction * /*action*/)
{
    return kActions;
}

const gchar *get_name(AtkAction * /*action*/, gint i)
{
    return i >= 0 && i < kActions ? kActionNames[i] : nullptr;
}

const gchar *get_description(AtkAction *action, gint i)
{
    return i >= 0 && i < kActions ? as_button_accessible(action)->descriptions[i] : nullptr;
}

gboolean set_description(AtkAction *action, gint i, const gchar *description)
{
    if (i < 0 || i >= kActions)
        return FALSE;
    ButtonAccessible *self = as_button_accessible(action);
    g_free(self->descriptions[i]);
    self->descriptions[i] = g_strdup(description);
    return TRUE;
}

// A click keeps the toolkit's key binding, the mnemonic.
const gchar *get_keybinding(AtkAction *action, gint i)
{
    return i == 0 && parent_action->get_keybinding != nullptr
               ? parent_action->get_keybinding(action, 0)
               : nullptr;
}

void init_action(gpointer iface, gpointer /*data*/)
{
    auto *action = static_cast<AtkActionIface *>(iface);
    parent_action = static_cast<AtkActionIface *>(g_type_interface_peek_parent(action));
    action->do_action = do_action;
    action->get_n_actions = get_n_actions;
    action->get_name = get_name;
    action->get_description = get_description;
    action->set_description = set_description;
    action->get_keybinding = get_keybinding;
}

// The button's image as GTK+ 2's bridge finds it: JOIN's is inside the box
// that it shares with the label, where GTK 3's bridge does not look.
GtkWidget *image_in(GtkWidget *widget)
{
    if (widget == nullptr || GTK_IS_IMAGE(widget))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GtkWidget *found = nullptr;
    GList *children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList *child = children; child != nullptr && found == nullptr; child = child->next)
        found = image_in(GTK_WIDGET(child->data));
    g_list_free(children);
    return found;
}

AtkImage *button_image(AtkImage *image)
{
    GtkWidget *button = gtk_accessible_get_widget(GTK_ACCESSIBLE(image));
    GtkWidget *found = button != nullptr ? image_in(gtk_bin_get_child(GTK_BIN(button))) : nullptr;
    return found != nullptr ? ATK_IMAGE(gtk_widget_get_accessible(found)) : nullptr;
}

void get_image_size(AtkImage *image, gint *width, gint *height)
{
    *width = *height = -1;
    if (AtkImage *found = button_image(image))
        atk_image_get_image_size(found, width, height);
}

void get_image_position(AtkImage *image, gint *x, gint *y, AtkCoordType coord_type)
{
    *x = *y = G_MININT;
    if (AtkImage *found = button_image(image))
        atk_image_get_image_position(found, x, y, coord_type);
}

const gchar *get_image_description(AtkImage *image)
{
    AtkImage *found = button_image(image);
    return found != nullptr ? atk_image_get_image_description(found) : nullptr;
}

void init_image(gpointer iface, gpointer /*data*/)
{
    auto *image = static_cast<AtkImageIface *>(iface);
    image->get_image_size = get_image_size;
    image->get_image_position = get_image_position;
    image->get_image_description = get_image_description;
}

// The words the button was given, as the accessible is made for it.
void initialize_accessible(AtkObject *accessible, gpointer widget)
{
    accessible_parent_class->initialize(accessible, widget);
    if (const auto *text =
            static_cast<const AccessibleText *>(g_object_get_data(G_OBJECT(widget), kTextKey)))
        describe_now(accessible, *text);
}

void finalize_accessible(GObject *object)
{
    for (gchar *description : as_button_accessible(object)->descriptions)
        g_free(description);
    G_OBJECT_CLASS(accessible_parent_class)->finalize(object);
}

void init_accessible_class(gpointer klass, gpointer /*data*/)
{
    accessible_parent_class = ATK_OBJECT_CLASS(g_type_class_peek_parent(klass));
    G_OBJECT_CLASS(klass)->finalize = finalize_accessible;
    ATK_OBJECT_CLASS(klass)->initialize = initialize_accessible;
}

GType button_accessible_get_type()
{
    static GType type = 0;
    if (type == 0) {
        type = g_type_register_static_simple(
            GTK_TYPE_BUTTON_ACCESSIBLE, "OsprineButtonAccessible", sizeof(ButtonAccessibleClass),
            init_accessible_class, sizeof(ButtonAccessible), nullptr, static_cast<GTypeFlags>(0));
        const GInterfaceInfo action{init_action, nullptr, nullptr};
        g_type_add_interface_static(type, ATK_TYPE_ACTION, &action);
        const GInterfaceInfo image{init_image, nullptr, nullptr};
        g_type_add_interface_static(type, ATK_TYPE_IMAGE, &image);
    }
    return type;
}
#endif

} // namespace

void access_prepare()
{
#if GTK_CHECK_VERSION(3, 0, 0)
    auto *button_class = static_cast<GtkWidgetClass *>(g_type_class_ref(GTK_TYPE_BUTTON));
    gtk_widget_class_set_accessible_type(button_class, button_accessible_get_type());
    g_type_class_unref(button_class);
#endif
}

void access_describe(GtkWidget *button, const AccessibleText *text)
{
#if GTK_CHECK_VERSION(3, 0, 0)
    // Made at start, nine accessibles cost more than the entry.
    g_object_set_data(G_OBJECT(button), kTextKey, const_cast<AccessibleText *>(text));
#else
    describe_now(gtk_widget_get_accessible(button), *text);
#endif
}

namespace {

bool looks_pressed(GtkWidget *button)
{
#if GTK_CHECK_VERSION(3, 0, 0)
    return (gtk_widget_get_state_flags(button) & GTK_STATE_FLAG_ACTIVE) != 0;
#else
    return gtk_widget_get_state(button) == GTK_STATE_ACTIVE;
#endif
}

// The accessibility bridge reports a button that looks pressed as armed, but
// says nothing when that changes: this says it, once for each change.
constexpr const char *kArmedKey = "osprine-armed";

void report_armed(GtkWidget *button)
{
    const bool is = looks_pressed(button);
    if (is == (g_object_get_data(G_OBJECT(button), kArmedKey) != nullptr))
        return;
    g_object_set_data(G_OBJECT(button), kArmedKey, is ? button : nullptr);
    atk_object_notify_state_change(gtk_widget_get_accessible(button), ATK_STATE_ARMED, is);
}

#if GTK_CHECK_VERSION(3, 0, 0)
void on_pressed_look_changed(GtkWidget *button, GtkStateFlags /*previous*/, gpointer /*data*/)
#else
void on_pressed_look_changed(GtkWidget *button, GtkStateType /*previous*/, gpointer /*data*/)
#endif
{
    report_armed(button);
}

// The toolkit shows a button pressed only while the pointer is over it; held
// by an accessible action, it looks pressed too, until it is let go.
void on_held(GtkButton *button, gpointer /*data*/)
{
    if (!looks_pressed(GTK_WIDGET(button)))
        toolkit_show_pressed(GTK_WIDGET(button), true);
}

#if GTK_CHECK_VERSION(3, 0, 0)
// GTK 3's window accessible says when the window is activated.
#else
// GTK+ 2's bridge never says that the window was activated, and screen
// readers then never say its title: this says it, as GTK 3's does, before
// the toolkit moves the focus inside it.
gboolean on_window_focus(GtkWidget *window, GdkEventFocus *event, gpointer /*data*/)
{
    g_signal_emit_by_name(gtk_widget_get_accessible(window),
                          event->in != 0 ? "activate" : "deactivate");
    return FALSE;
}
#endif

} // namespace

void access_report_activated(GtkWidget *window)
{
#if GTK_CHECK_VERSION(3, 0, 0)
    static_cast<void>(window);
#else
    // GTK+ 2's window accessible has the signals; the bridge sends them on.
    if (g_signal_lookup("activate", G_OBJECT_TYPE(gtk_widget_get_accessible(window))) == 0)
        return;
    g_signal_connect(window, "focus-in-event", G_CALLBACK(on_window_focus), nullptr);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(on_window_focus), nullptr);
#endif
}

void access_report_pressed(GtkWidget *button)
{
#if GTK_CHECK_VERSION(3, 0, 0)
    g_signal_connect(button, "state-flags-changed", G_CALLBACK(on_pressed_look_changed), nullptr);
#else
    g_signal_connect(button, "state-changed", G_CALLBACK(on_pressed_look_changed), nullptr);
#endif
    g_signal_connect_after(button, "pressed", G_CALLBACK(on_held), nullptr);
}
