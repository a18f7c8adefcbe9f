#include "announce.h"

#include "access.h"
#include "toolkit.h"

namespace {

GtkWidget *notice = nullptr;

// The toolkits tell assistive technology where the focus went only when
// idle, and a screen reader's words for the focus cut off what it was
// saying: an announcement made as the focus moves waits until that is told.
bool focus_untold = false, waiting = false;

void show_notice()
{
    waiting = false;
    gtk_widget_show(notice);
}

gboolean on_focus_told(gpointer /*data*/)
{
    focus_untold = false;
    if (waiting)
        show_notice();
    return G_SOURCE_REMOVE;
}

void on_set_focus(GtkWindow * /*window*/, GtkWidget * /*widget*/, gpointer /*data*/)
{
    if (focus_untold)
        return;
    focus_untold = true;
    // After the toolkit's own idle work, which tells the focus.
    g_idle_add_full(G_PRIORITY_LOW, on_focus_told, nullptr, nullptr);
}

} // namespace

void announce_prepare(GtkWidget *window, GtkWidget *pad)
{
    // The screen readers of both toolkits speak a notification as it is
    // shown, with its name, wherever the focus is: an empty box, taking no
    // room (it neither expands nor fills its cell), and shown only to be
    // spoken. Its cell is a picture's beside the pad, so that nothing moves.
    notice = toolkit_hbox_new(FALSE, 0);
    toolkit_table_attach(pad, notice, 4, 1, static_cast<GtkAttachOptions>(0),
                         static_cast<GtkAttachOptions>(0));
    atk_object_set_role(gtk_widget_get_accessible(notice), ATK_ROLE_NOTIFICATION);

    g_signal_connect(window, "set-focus", G_CALLBACK(on_set_focus), nullptr);
    access_report_activated(window);

    GList *children = gtk_container_get_children(GTK_CONTAINER(pad));
    for (GList *child = children; child != nullptr; child = child->next)
        if (GTK_IS_BUTTON(child->data))
            access_report_pressed(GTK_WIDGET(child->data));
    g_list_free(children);
}

void announce(const char *text)
{
    if (notice == nullptr)
        return;
    AtkObject *accessible = gtk_widget_get_accessible(notice);
    // Hidden, renamed and shown again: each text is a notification of its
    // own, the newest once the focus has been told.
    gtk_widget_hide(notice);
    atk_object_set_name(accessible, text);
    waiting = true;
    if (!focus_untold)
        show_notice();
    // What newer screen readers listen for, each text in turn: ATK's
    // announcement (2.46 on), which the bridge sends as it is.
    if (g_signal_lookup("announcement", ATK_TYPE_OBJECT) != 0)
        g_signal_emit_by_name(accessible, "announcement", text);
}

GtkWidget *announcement()
{
    return notice;
}
