/* The start-up floor, in plain C with nothing of osprine: the toolkit
 * initialised and one 400 x 400 window holding one button, shown, and nothing
 * else. Given an icon name, the button shows that icon and the label JOIN, as
 * osprine's JOIN must: loading the icon theme is part of the fair floor.
 * Without one it shows the label alone.
 *   osprine-floor-window [ICON]
 * ICON is a stock id under GTK+ 2 and a theme's icon name under GTK 3. */
#include <gtk/gtk.h>

#if GTK_CHECK_VERSION(3, 0, 0)
static void quit(GtkWidget *widget, gpointer user_data)
#else
static void quit(GtkObject *widget, gpointer user_data)
#endif
{
    (void)widget;
    (void)user_data;
    gtk_main_quit();
}

int main(int argc, char *argv[])
{
    GtkWidget *window, *button;

    gtk_init(&argc, &argv);
#if GTK_CHECK_VERSION(3, 0, 0)
    /* As osprine does: GTK+ 2 has no animations. */
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, NULL);
#endif
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_size_request(window, 400, 400);
    if (argc > 1) {
#if GTK_CHECK_VERSION(3, 0, 0)
        GtkWidget *box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 2);
        GtkWidget *image = gtk_image_new_from_icon_name(argv[1], GTK_ICON_SIZE_BUTTON);
#else
        GtkWidget *box = gtk_hbox_new(FALSE, 2);
        GtkWidget *image = gtk_image_new_from_stock(argv[1], GTK_ICON_SIZE_BUTTON);
#endif
        button = gtk_button_new();
        gtk_box_pack_start(GTK_BOX(box), image, FALSE, FALSE, 0);
        gtk_box_pack_start(GTK_BOX(box), gtk_label_new("JOIN"), FALSE, FALSE, 0);
        gtk_container_add(GTK_CONTAINER(button), box);
    } else {
        button = gtk_button_new_with_label("JOIN");
    }
    gtk_container_add(GTK_CONTAINER(window), button);
    g_signal_connect(window, "destroy", G_CALLBACK(quit), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
