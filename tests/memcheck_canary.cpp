// A program that memcheck must fail: once the window is up, code of its own,
// called from the toolkit's loop, loses memory (mode "leak") or branches on
// memory never written (mode "uninitialised"). The session test runs it with
// the same suppressions as the program, so they cannot hide such faults.
#include "interface.h"
#include "support.h"

#include <cstdio>
#include <cstring>

namespace {

const char *mode = "";

gboolean on_mapped(GtkWidget * /*widget*/, GdkEvent * /*event*/, gpointer /*user_data*/)
{
    if (strcmp(mode, "leak") == 0) {
        // Both references dropped on the floor.
        gchar *lost = g_strdup_printf("lost %d", 1);
        GdkPixbuf *picture = create_pixbuf("back2black.bmp");
        printf("%p %p\n", static_cast<void *>(lost), static_cast<void *>(picture));
    } else {
        auto *never_written = static_cast<volatile int *>(g_malloc(sizeof(int)));
        if (*never_written == 42)
            printf("forty-two\n");
        g_free(const_cast<int *>(never_written));
    }
    gtk_main_quit();
    return FALSE;
}

} // namespace

int main(int argc, char *argv[])
{
    gtk_init(&argc, &argv);
    if (argc != 2)
        return 2;
    mode = argv[1];
    add_pixmap_directory(OSPRINE_BUILD_SHARE "/osprine/pixmaps");
    GtkWidget *window = create_window1();
    g_signal_connect(window, "map-event", G_CALLBACK(on_mapped), nullptr);
    gtk_widget_show(window);
    gtk_main();
    return 0;
}
