// Builds the main window in a test process. JOIN and the widget handles work
// once per process, so every test that builds the window needs one of its own:
// ctest runs each test case separately.
#ifndef OSPRINE_TESTS_WINDOW_FIXTURE_H
#define OSPRINE_TESTS_WINDOW_FIXTURE_H

#include "harness.h"
#include "interface.h"
#include "support.h"
#include "toolkit.h"
#include "toolkit_probe.h"

#include <clocale>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace osprine_test {

// Selects language the way a user's environment does, with the catalogues
// the build compiled. Before the window is built.
inline void use_language(const char *language)
{
    for (const std::string &e : language_environment(language)) {
        const std::string::size_type eq = e.find('=');
        setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
    }
    setlocale(LC_ALL, "");
    bindtextdomain(GETTEXT_PACKAGE, OSPRINE_BUILD_SHARE "/locale");
    bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
}

inline void build_window(bool with_pictures = true)
{
    ASSERT_EQ(window1, nullptr) << "the window was built before: run each test in its own "
                                   "process (ctest does)";
    if (with_pictures)
        add_pixmap_directory(OSPRINE_BUILD_SHARE "/osprine/pixmaps");
    create_window1();
}

// A widget's place in the window: under GTK 3 a pane's halves have windows
// of their own, which its allocation is relative to.
inline GtkAllocation allocation(GtkWidget *widget)
{
    GtkAllocation a{};
    gtk_widget_get_allocation(widget, &a);
    GtkWidget *top = gtk_widget_get_toplevel(widget);
    if (widget != top && gtk_widget_get_realized(widget))
        gtk_widget_translate_coordinates(widget, top, 0, 0, &a.x, &a.y);
    return a;
}

// Shows the window and waits until everything in it has its place.
inline void show_and_lay_out()
{
    gtk_widget_show(window1);
    ASSERT_TRUE(pump_until([] {
        return gtk_widget_get_mapped(window1) && allocation(table1).height > 1 &&
               allocation(image1).height > 1;
    }));
    pump_pending();
}

// Emits a button's signal; what its handlers printed.
inline std::string emit(GtkWidget *widget, const char *signal)
{
    Capture out(1);
    g_signal_emit_by_name(widget, signal);
    return out.take();
}

// Presses and releases button; what was printed.
inline std::string tap(GtkWidget *button)
{
    std::string printed = emit(button, "pressed");
    return printed + emit(button, "released");
}

// Types text and presses JOIN with no descriptor left below the limit, so
// that no socket can be made; what was printed.
inline std::string join_without_descriptors(const std::string &typed)
{
    gtk_entry_set_text(GTK_ENTRY(entry_ip), typed.c_str());
    Capture out(1);
    rlimit saved{};
    getrlimit(RLIMIT_NOFILE, &saved);
    const int lowest_free = dup(0);
    close(lowest_free);
    rlimit none = saved;
    none.rlim_cur = static_cast<rlim_t>(lowest_free);
    EXPECT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    g_signal_emit_by_name(button_join, "pressed");
    setrlimit(RLIMIT_NOFILE, &saved);
    return out.take();
}

} // namespace osprine_test

#endif
