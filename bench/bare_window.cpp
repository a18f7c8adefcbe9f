// The start-up floor: the toolkit initialised and one 400 x 400 window holding
// one labelled button, shown. Nothing else.
#include <gtk/gtk.h>

namespace {

void quit(GtkObject * /*object*/, gpointer /*user_data*/)
{
    gtk_main_quit();
}

} // namespace

int main(int argc, char *argv[])
{
    gtk_init(&argc, &argv);
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_size_request(window, 400, 400);
    gtk_container_add(GTK_CONTAINER(window), gtk_button_new_with_label("Button"));
    g_signal_connect(window, "destroy", G_CALLBACK(quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
