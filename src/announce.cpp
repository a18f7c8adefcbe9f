#include "announce.h"

#include "interface.h"
#include "toolkit.h"

namespace {

GtkWidget *notice = nullptr;

} // namespace

void announce_prepare()
{
    // The screen readers of both toolkits speak a notification as it is
    // shown, with its name, wherever the focus is: an empty box, taking no
    // room (it neither expands nor fills its cell), and shown only to be
    // spoken. Its cell is a picture's beside the pad, so that nothing moves.
    notice = toolkit_hbox_new(FALSE, 0);
    toolkit_table_attach(table1, notice, 4, 1, static_cast<GtkAttachOptions>(0),
                         static_cast<GtkAttachOptions>(0));
    atk_object_set_role(gtk_widget_get_accessible(notice), ATK_ROLE_NOTIFICATION);

    toolkit_report_activated(window1);

    GList *children = gtk_container_get_children(GTK_CONTAINER(table1));
    for (GList *child = children; child != nullptr; child = child->next)
        if (GTK_IS_BUTTON(child->data))
            toolkit_report_pressed(GTK_WIDGET(child->data));
    g_list_free(children);
}

void announce(const char *text)
{
    if (notice == nullptr)
        return;
    AtkObject *accessible = gtk_widget_get_accessible(notice);
    // Hidden, renamed and shown again: each text is a notification of its own.
    gtk_widget_hide(notice);
    atk_object_set_name(accessible, text);
    gtk_widget_show(notice);
    // What newer screen readers listen for: ATK's announcement (2.46 on),
    // which the bridge sends as it is.
    if (g_signal_lookup("announcement", ATK_TYPE_OBJECT) != 0)
        g_signal_emit_by_name(accessible, "announcement", text);
}

GtkWidget *announcement()
{
    return notice;
}
