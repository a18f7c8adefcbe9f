// The start-up floors: the toolkit initialised and one 400 x 400 window
// holding one button, shown, and nothing else. The button shows a label, or,
// built with OSPRINE_STOCK_ICON, JOIN's themed icon and a
// label, as osprine's JOIN must: loading the icon theme is part of the fair
// floor.
#include "toolkit.h"

#include <gtk/gtk.h>

namespace {

void quit(DestroyedObject * /*object*/, gpointer /*user_data*/)
{
    gtk_main_quit();
}

} // namespace

int main(int argc, char *argv[])
{
    gtk_init(&argc, &argv);
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_size_request(window, 400, 400);
#ifdef OSPRINE_STOCK_ICON
    GtkWidget *button = gtk_button_new();
    GtkWidget *box = toolkit_hbox_new(FALSE, 2);
    gtk_box_pack_start(GTK_BOX(box), toolkit_image_new(LinkIcon::Connect, GTK_ICON_SIZE_BUTTON),
                       FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(box), gtk_label_new("Button"), FALSE, FALSE, 0);
    gtk_container_add(GTK_CONTAINER(button), box);
#else
    GtkWidget *button = gtk_button_new_with_label("Button");
#endif
    gtk_container_add(GTK_CONTAINER(window), button);
    g_signal_connect(window, "destroy", G_CALLBACK(quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
