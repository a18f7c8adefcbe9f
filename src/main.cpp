#include "callbacks.h"
#include "console.h"
#include "drive.h"
#include "gamepad.h"
#include "interface.h"
#include "join_wait.h"
#include "keyboard.h"
#include "keys.h"
#include "signals.h"
#include "support.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glib/gi18n-lib.h>
#include <unistd.h>

namespace {

// Were one of the standard descriptors closed, the next descriptor opened
// would take its number: the X connection, the toolkit's wake-up pipe or the
// link would then receive the console lines. Closed ones open on /dev/null.
void open_standard_descriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lowest free number, which is fd: the ones below it are open.
        const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null > fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

// The window's icon lives under the prefix's icons directory. A desktop whose
// data directories hold the prefix has it on the theme's path already, and a
// second entry would make the theme search that tree twice.
void add_icon_directory(const char *directory)
{
    GtkIconTheme *theme = gtk_icon_theme_get_default();
    gchar **path = nullptr;
    gint n = 0;
    gtk_icon_theme_get_search_path(theme, &path, &n);
    bool known = false;
    for (gint i = 0; i < n && !known; i++)
        known = strcmp(path[i], directory) == 0;
    g_strfreev(path);
    if (!known)
        gtk_icon_theme_append_search_path(theme, directory);
}

// However the process ends by exit (the window closed, or the toolkit
// giving up when the display goes away), a held direction's stop goes out,
// and the console gets a moment to take the last lines.
void at_exit()
{
    drive_end();
    console_flush(kConsoleGraceUs);
}

void let_go_for_signal(bool suspending)
{
    if (!suspending) {
        drive_end();
        return;
    }
    keys_lost();
    drive_suspend();
    join_wait_drop_input_from_now();
}

// The longest that actions kept during a stop can hold new ones back,
// should a busy source keep the main loop from ever running idle.
constexpr guint kCatchUpMostMs = 500;
guint catch_up_idle = 0, catch_up_timer = 0;

void drop_source(guint *id)
{
    if (*id != 0)
        g_source_remove(*id);
    *id = 0;
}

void drop_catch_up()
{
    drop_source(&catch_up_idle);
    drop_source(&catch_up_timer);
}

gboolean on_caught_up(gpointer data)
{
    *static_cast<guint *>(data) = 0;
    drop_catch_up();
    drive_caught_up();
    return G_SOURCE_REMOVE;
}

// After Ctrl-Z: keys still down press nothing, pads arm afresh, and what the
// display server kept for the program while it was stopped (a tap, a key)
// is dropped. An assistive technology's actions of that time come without
// a time: they are carried out before a source of low priority runs, and
// until then none is taken.
void go_on()
{
    // From the moment it went on, however long the program took to get here.
    join_wait_drop_input_until_now(signals_continued_at());
    const KeysDown now = keyboard_keys_down();
    keys_regained(now);
    keys_found_down(now);
    drive_resume();
    drop_catch_up();
    catch_up_idle = g_idle_add_full(G_PRIORITY_LOW, on_caught_up, &catch_up_idle, nullptr);
    catch_up_timer = g_timeout_add(kCatchUpMostMs, on_caught_up, &catch_up_timer);
}

} // namespace

int main(int argc, char *argv[])
{
    open_standard_descriptors();

    bindtextdomain(GETTEXT_PACKAGE, OSPRINE_LOCALE_DIR);
    bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
    textdomain(GETTEXT_PACKAGE);

    // Also sets the locale from the environment.
    gtk_init(&argc, &argv);

    add_pixmap_directory(OSPRINE_PIXMAPS_DIR);
    add_icon_directory(OSPRINE_ICONS_DIR);

    GtkWidget *window = create_window1();
    g_signal_connect(window, "destroy", G_CALLBACK(on_window1_destroy), nullptr);
    atexit(at_exit);
    // Ctrl-C, Ctrl-Z, a service stop, a closed terminal: let go first.
    signals_catch(let_go_for_signal, go_on);
    gtk_widget_show(window);
    gamepad_watch(OSPRINE_INPUT_DIR);
    gtk_main();
    return 0;
}
