/*
 * Puts a filter ahead of GTK's own event dispatch and takes the window through a blocking wait:
 * begins, then ends, then done, on the widgets attached beforehand. The filter, once installed,
 * stays in place and passes on whatever is not to be dropped.
 */
#include "join_wait.h"

#include "drive.h"
#include "gamepad.h"
#include "toolkit.h"

namespace {

JoinWaitWidgets w{};

// While the wait's look is painted, before the wait: every input.
bool dropping_every_input = false;

// Every event goes through here: clicks and keys given while JOIN waited,
// which the toolkit sees only once it returns, reach nothing.
void on_event(GdkEvent *event, gpointer /*data*/)
{
    // Events other than input, such as exposes, pass even while the flag is set, so the painting
    // still works.
    if ((dropping_every_input && toolkit_is_input(event)) || toolkit_input_dropped(event))
        return;
    gtk_main_do_event(event);
}

void set_pad_sensitive(gboolean sensitive)
{
    // The list is the caller's to free, the children remain the container's.
    GList *children = gtk_container_get_children(GTK_CONTAINER(w.pad));
    for (GList *child = children; child != nullptr; child = child->next)
        if (GTK_IS_BUTTON(child->data))
            gtk_widget_set_sensitive(GTK_WIDGET(child->data), sensitive);
    g_list_free(children);
}

} // namespace

void join_wait_attach(const JoinWaitWidgets &widgets)
{
    w = widgets;
}

void join_wait_begins()
{
    gdk_event_handler_set(on_event, nullptr, nullptr);
    toolkit_set_busy_cursor(w.window, true);
    gtk_editable_set_editable(GTK_EDITABLE(w.entry), FALSE);
    gtk_widget_set_sensitive(w.join, FALSE);
    set_pad_sensitive(FALSE);
    // Settles any pending resize now, since the painting comes before the main loop runs again.
    gtk_container_check_resize(GTK_CONTAINER(w.window));
    dropping_every_input = true;
    toolkit_paint_now(w.window);
    dropping_every_input = false;
}

void join_wait_ends()
{
    if (gtk_widget_get_window(w.window) != nullptr)
        toolkit_drop_input_until_now(w.window);
    drive_joined();
    gamepad_skip_pending();
}

void join_wait_done()
{
    toolkit_set_busy_cursor(w.window, false);
    set_pad_sensitive(TRUE);
    // Comes after the pad is sensitive again, as GTK gives no focus to an insensitive widget.
    gtk_widget_grab_focus(w.focus_after);
}

void join_wait_drop_input_until_now(gint64 since)
{
    if (w.window == nullptr || gtk_widget_get_window(w.window) == nullptr)
        return;
    // No JOIN may have come yet, so the filter is installed here too; repeating it changes
    // nothing.
    gdk_event_handler_set(on_event, nullptr, nullptr);
    toolkit_drop_input_until_now(w.window, true, since);
}

void join_wait_drop_input_from_now()
{
    gdk_event_handler_set(on_event, nullptr, nullptr);
    toolkit_drop_input_from_now();
}
