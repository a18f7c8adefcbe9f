// osprine's window built the plain way, as a first-time GTK+ programmer would
// write it: the same widget tree, each of the eight pictures loaded from the
// file given, the window's icon left to the theme. No link, no handlers.
//   osprine-plain-window PICTURE
#include "toolkit.h"

#include <gtk/gtk.h>

namespace {

void quit(DestroyedObject * /*object*/, gpointer /*user_data*/)
{
    // Ends gtk_main, so that main can return once the window is destroyed; without this the
    // process would outlive its window.
    gtk_main_quit();
}

// Every call reads and decodes the file again, since nothing is shared between calls. A file that
// cannot be loaded still gives a widget, showing the toolkit's broken-image icon.
GtkWidget *picture(const char *file)
{
    GtkWidget *image = gtk_image_new_from_file(file);
    gtk_widget_show(image);
    return image;
}

} // namespace

int main(int argc, char *argv[])
{
    gtk_init(&argc, &argv);
    // Read after gtk_init, which takes the toolkit's own options out of argv. The default is
    // relative to the working directory.
    const char *file = argc > 1 ? argv[1] : "back2black.bmp";

    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_size_request(window, 400, 400);
    gtk_window_set_title(GTK_WINDOW(window), "Osprine V1 (Linux)");
    gtk_window_set_icon_name(GTK_WINDOW(window), "org.osprine.Osprine");

    // Three panes nest in each other's top half, so the dividers at 66, 100 and 120 stack the
    // picture, the entry row, the second picture and the table downwards. The top halves do not
    // resize, so extra height goes to the table; they may shrink, so a large picture cannot push a
    // divider down.
    GtkWidget *vpaned1 = toolkit_vpaned_new();
    gtk_container_add(GTK_CONTAINER(window), vpaned1);
    gtk_paned_set_position(GTK_PANED(vpaned1), 120);
    GtkWidget *vpaned2 = toolkit_vpaned_new();
    gtk_paned_pack1(GTK_PANED(vpaned1), vpaned2, FALSE, TRUE);
    gtk_paned_set_position(GTK_PANED(vpaned2), 100);
    GtkWidget *vpaned3 = toolkit_vpaned_new();
    gtk_paned_pack1(GTK_PANED(vpaned2), vpaned3, FALSE, TRUE);
    gtk_paned_set_position(GTK_PANED(vpaned3), 66);
    gtk_paned_pack1(GTK_PANED(vpaned3), picture(file), FALSE, TRUE);

    GtkWidget *bar = toolkit_hbox_new(TRUE, 0);
    gtk_paned_pack2(GTK_PANED(vpaned3), bar, TRUE, TRUE);
    gtk_box_pack_start(GTK_BOX(bar), gtk_entry_new(), TRUE, TRUE, 0);
    GtkWidget *join = gtk_button_new();
    gtk_box_pack_start(GTK_BOX(bar), join, TRUE, TRUE, 0);
    GtkWidget *alignment = toolkit_alignment_new(0.5, 0.5, 0, 0);
    gtk_container_add(GTK_CONTAINER(join), alignment);
    GtkWidget *content = toolkit_hbox_new(FALSE, 2);
    gtk_container_add(GTK_CONTAINER(alignment), content);
    gtk_box_pack_start(GTK_BOX(content), toolkit_image_new(LinkIcon::Connect, GTK_ICON_SIZE_BUTTON),
                       FALSE, FALSE, 0);
    gtk_box_pack_start(GTK_BOX(content), gtk_label_new_with_mnemonic("JOIN"), FALSE, FALSE, 0);
    gtk_paned_pack2(GTK_PANED(vpaned2), picture(file), TRUE, TRUE);

    GtkWidget *table = toolkit_table_new(3, 5, TRUE);
    gtk_paned_pack2(GTK_PANED(vpaned1), table, TRUE, TRUE);
    // Indexed by column first: labels[0][2], "L/B", lands in table column 1, row 2. Columns 0 and
    // 4 are left for the pictures.
    const char *labels[3][3] = {{"L/A", "L", "L/B"}, {"A", "C", "B"}, {"R/A", "R", "R/B"}};
    // The cast is needed because C++ turns the combined flags into an int.
    const auto fill = static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_SHRINK | GTK_FILL);
    for (guint column = 0; column < 3; column++)
        for (guint row = 0; row < 3; row++)
            toolkit_table_attach(table, gtk_button_new_with_mnemonic(labels[column][row]),
                                 column + 1, row, fill, fill);
    for (guint row = 0; row < 3; row++) {
        // Only the top picture on each side asks for spare width; the two below just fill their
        // cells.
        const auto x = row == 0 ? static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL) : GTK_FILL;
        toolkit_table_attach(table, picture(file), 0, row, x, GTK_FILL);
        toolkit_table_attach(table, picture(file), 4, row, x, GTK_FILL);
    }

    g_signal_connect(window, "destroy", G_CALLBACK(quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
