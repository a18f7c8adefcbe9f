#include "callbacks.h"
#include "interface.h"
#include "support.h"

#include <cstdio>
#include <libintl.h>

int main(int argc, char *argv[])
{
    // The console lines must survive however the process ends, even when
    // standard output is a file or a pipe.
    setvbuf(stdout, nullptr, _IOLBF, 0);

    bindtextdomain(OSPRINE_TEXT_DOMAIN, OSPRINE_LOCALE_DIR);
    bind_textdomain_codeset(OSPRINE_TEXT_DOMAIN, "UTF-8");
    textdomain(OSPRINE_TEXT_DOMAIN);

    gtk_set_locale();
    gtk_init(&argc, &argv);

    add_pixmap_directory(OSPRINE_PIXMAPS_DIR);
    // The window's icon, also where the prefix is not among the desktop's data dirs.
    gtk_icon_theme_append_search_path(gtk_icon_theme_get_default(), OSPRINE_ICONS_DIR);

    GtkWidget *window = create_window1();
    g_signal_connect(window, "destroy", G_CALLBACK(on_window1_destroy), nullptr);
    gtk_widget_show(window);
    gtk_main();
    return 0;
}
