#include "display_watch.h"

#include "toolkit.h"

#include <poll.h>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace {

#if GTK_CHECK_VERSION(3, 0, 0)
// Watches the display server's connection for its end. Its prepare runs
// before the toolkit's event source gets to flush or read (a source of
// higher priority that is ready keeps lower ones from being prepared), which
// under GTK 3 end the program with _exit() when they find the end first.
struct DisplayWatch {
    GSource source;
    int fd;
    GdkDisplay *display;
    int flush_error; // why the toolkit's queued requests could not be sent
};

bool hung_up(int fd)
{
    pollfd ready{fd, 0, 0};
    return poll(&ready, 1, 0) == 1 && (ready.revents & (POLLHUP | POLLERR)) != 0;
}

gboolean watch_prepare(GSource *source, gint *timeout)
{
    auto *watch = reinterpret_cast<DisplayWatch *>(source);
    *timeout = -1;
    if (hung_up(watch->fd))
        return TRUE;
    // The toolkit's own source flushes as it is prepared, and ends the
    // program when that fails: the compositor may go between the poll above
    // and that flush. Flushed here, it has nothing left to send, and a
    // failure is seen here first.
    watch->flush_error = toolkit_display_flush(watch->display);
    return watch->flush_error != 0;
}

gboolean watch_check(GSource *source)
{
    return hung_up(reinterpret_cast<DisplayWatch *>(source)->fd);
}

gboolean watch_dispatch(GSource *source, GSourceFunc /*callback*/, gpointer /*data*/)
{
    auto *watch = reinterpret_cast<DisplayWatch *>(source);
    toolkit_display_lost(watch->display, watch->flush_error);
}

GSourceFuncs watch_funcs = {watch_prepare, watch_check, watch_dispatch, nullptr, nullptr, nullptr};

void watch_display(GdkDisplay *display, int fd)
{
    GSource *source = g_source_new(&watch_funcs, sizeof(DisplayWatch));
    auto *watch = reinterpret_cast<DisplayWatch *>(source);
    watch->fd = fd;
    watch->display = display;
    watch->flush_error = 0;
    g_source_add_unix_fd(source, fd, static_cast<GIOCondition>(G_IO_HUP | G_IO_ERR));
    g_source_set_priority(source, G_PRIORITY_HIGH);
    g_source_attach(source, nullptr);
    g_source_unref(source);
}

#ifdef GDK_WINDOWING_X11
int on_x_connection_lost(Display * /*display*/)
{
    toolkit_display_lost(gdk_display_get_default());
}
#endif
#endif

} // namespace

void display_watch_start()
{
#if GTK_CHECK_VERSION(3, 0, 0)
    // GTK 3 ends the program with _exit() when the display goes, which
    // would leave a held direction moving: the end of the connection is
    // seen here first, before the toolkit looks at it.
    static bool watching = false;
    GdkDisplay *display = gdk_display_get_default();
    const int fd = toolkit_display_fd(display);
    if (watching || fd < 0)
        return;
    watching = true;
#ifdef GDK_WINDOWING_X11
    // Xlib finds the end of its connection also when it writes.
    if (GDK_IS_X11_DISPLAY(display))
        XSetIOErrorHandler(on_x_connection_lost);
#endif
    watch_display(display, fd);
#endif
}
