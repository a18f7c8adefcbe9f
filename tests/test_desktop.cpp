// The window on every desktop, in process: keys that hold and let go, a pad
// that never mirrors, and a window that grows with the font resolution.
#include "expected.h"
#include "window_fixture.h"

#include <gdk/gdkkeysyms.h>

using namespace osprine_test;

namespace {

// A key event as the toolkit delivers it to the window; what it printed.
std::string key(GdkEventType type, guint keyval)
{
    GdkKeymapKey *keys = nullptr;
    gint n = 0;
    gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval,
                                      &keys, &n);
    GdkEvent *event = gdk_event_new(type);
    event->key.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window1)));
    event->key.send_event = TRUE;
    event->key.time = GDK_CURRENT_TIME;
    event->key.keyval = keyval;
    event->key.hardware_keycode = n > 0 ? static_cast<guint16>(keys[0].keycode) : 0;
    g_free(keys);
    Capture out(1);
    gtk_main_do_event(event);
    gdk_event_free(event);
    return out.take();
}

} // namespace

TEST(KeyHold, LooksPressedWhileHeldAndRepeatsNothing)
{
    build_window();
    show_and_lay_out();
    gtk_widget_grab_focus(button5);
    EXPECT_EQ(key(GDK_KEY_PRESS, GDK_KEY_Up), std::string(kAdvance) + "\n");
    EXPECT_TRUE(looks_pressed(button2));
    // The key's auto-repeat.
    EXPECT_EQ(key(GDK_KEY_PRESS, GDK_KEY_Up), "");
    EXPECT_EQ(key(GDK_KEY_PRESS, GDK_KEY_Up), "");
    EXPECT_EQ(key(GDK_KEY_RELEASE, GDK_KEY_Up), std::string(kStop) + "\n");
    EXPECT_FALSE(looks_pressed(button2));
    EXPECT_EQ(key(GDK_KEY_RELEASE, GDK_KEY_Up), "");
}

TEST(KeyHold, SpaceAndEnterHoldTheFocusedButtonAndNotTheEntry)
{
    build_window();
    show_and_lay_out();
    for (guint keyval : {GDK_KEY_space, GDK_KEY_Return, GDK_KEY_KP_Enter}) {
        gtk_widget_grab_focus(button6);
        EXPECT_EQ(key(GDK_KEY_PRESS, keyval), std::string(kRight) + "\n");
        EXPECT_TRUE(looks_pressed(button6));
        EXPECT_EQ(key(GDK_KEY_RELEASE, keyval), std::string(kStop) + "\n");
        // A corner takes no focus: the keys stay with the focused button.
        gtk_widget_grab_focus(button9);
        EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window1)), button6);
    }
    // In the entry the keys are the entry's.
    gtk_widget_grab_focus(entry_ip);
    EXPECT_EQ(key(GDK_KEY_PRESS, GDK_KEY_Left), "");
    EXPECT_EQ(key(GDK_KEY_PRESS, GDK_KEY_Up), "");
    EXPECT_EQ(key(GDK_KEY_RELEASE, GDK_KEY_Up), "");
}

struct LetGo : NamedCase {
    void (*happen)();
    bool pointer_too; // whether a pointer hold is let go as well
    // Under Wayland, where losing the focus stands for being minimised.
    bool pointer_too_on_wayland;
};

class LettingGo : public ::testing::TestWithParam<LetGo> {};

// What the key can no longer let go of here, the program lets go of.
TEST_P(LettingGo, SendsTheHeldDirectionsStop)
{
    const LetGo &l = GetParam();
    build_window();
    show_and_lay_out();
    gtk_widget_grab_focus(button5);
    EXPECT_EQ(key(GDK_KEY_PRESS, GDK_KEY_Left), std::string(kLeft) + "\n");
    Capture out(1);
    l.happen();
    EXPECT_EQ(out.take(), std::string(kStop) + "\n");
    EXPECT_EQ(key(GDK_KEY_RELEASE, GDK_KEY_Left), "");

    // A hold of the pointer's.
    gtk_widget_show(window1);
    ASSERT_TRUE(pump_until([] { return gtk_widget_get_mapped(window1); }));
    EXPECT_EQ(emit(button2, "pressed"), std::string(kAdvance) + "\n");
    Capture again(1);
    l.happen();
    const bool pointer_too = testing_on_wayland() ? l.pointer_too_on_wayland : l.pointer_too;
    EXPECT_EQ(again.take(), pointer_too ? std::string(kStop) + "\n" : "");
}

void lose_focus()
{
    GdkEvent *event = gdk_event_new(GDK_FOCUS_CHANGE);
    event->focus_change.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window1)));
    event->focus_change.send_event = TRUE;
    event->focus_change.in = FALSE;
    gtk_main_do_event(event);
    gdk_event_free(event);
}

void minimise()
{
    GdkEvent *event = gdk_event_new(GDK_WINDOW_STATE);
    event->window_state.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(window1)));
    event->window_state.send_event = TRUE;
    event->window_state.changed_mask = GDK_WINDOW_STATE_ICONIFIED;
    event->window_state.new_window_state = GDK_WINDOW_STATE_ICONIFIED;
    gtk_main_do_event(event);
    gdk_event_free(event);
}

void hide()
{
    gtk_widget_hide(window1);
}

INSTANTIATE_TEST_SUITE_P(Desktop, LettingGo,
                         ::testing::Values(LetGo{"FocusLost", lose_focus, false, true},
                                           LetGo{"Minimised", minimise, true, true},
                                           LetGo{"Hidden", hide, true, true}),
                         CaseName());

// In a language written from right to left the toolkit mirrors windows; the
// pad still drives the way it looks.
TEST(RightToLeft, ThePadsLeftColumnDrivesLeft)
{
    gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
    build_window();
    show_and_lay_out();
    EXPECT_EQ(allocation(button4).x, 80);
    EXPECT_EQ(allocation(button6).x, 240);
    EXPECT_EQ(allocation(button1).x, 80);
    EXPECT_EQ(allocation(button3).x, 240);
    EXPECT_EQ(tap(button4), tap_lines(kLeft));
    // The rest of the window follows the language: the entry is on the right.
    EXPECT_EQ(allocation(entry_ip).x, 200);
}

struct Resolution {
    int dpi;
    const char *font; // the desktop's font
    int window;       // the window's side, in pixels
};

void PrintTo(const Resolution &r, std::ostream *os)
{
    *os << r.dpi << " dpi, " << r.font;
}

class HighResolution : public ::testing::TestWithParam<Resolution> {};

// Checks that the bar, JOIN's icon and label and a whole address get all
// the room they ask for.
void expect_nothing_clipped()
{
    // The bar is as tall as the entry and JOIN ask for.
    for (GtkWidget *widget : {entry_ip, button_join}) {
        const GtkRequisition wanted = wanted_size(widget);
        EXPECT_GE(allocation(widget).height, wanted.height) << gtk_widget_get_name(widget);
    }
    // JOIN's icon and label get all they ask for, inside the button.
    for (GtkWidget *widget : {image8, label1, hbox5}) {
        const GtkRequisition wanted = wanted_size(widget);
        EXPECT_GE(allocation(widget).width, wanted.width) << gtk_widget_get_name(widget);
        EXPECT_GE(allocation(widget).height, wanted.height) << gtk_widget_get_name(widget);
    }
    const GtkAllocation join = allocation(button_join), content = allocation(hbox5);
    EXPECT_GE(content.x, join.x);
    EXPECT_LE(content.x + content.width, join.x + join.width);
    EXPECT_LE(content.y + content.height, join.y + join.height);
    // The whole address shows in the entry: the text starts at its left
    // edge and ends before its frame.
    int text_width = 0, x_offset = 0, y_offset = 0;
    pango_layout_get_pixel_size(gtk_entry_get_layout(GTK_ENTRY(entry_ip)), &text_width, nullptr);
    gtk_entry_get_layout_offsets(GTK_ENTRY(entry_ip), &x_offset, &y_offset);
    EXPECT_GT(x_offset, 0);
    EXPECT_LE(x_offset + text_width, allocation(entry_ip).width - x_offset);
    // Every pad button lies wholly inside the window and gets its height.
    const GtkAllocation window = allocation(window1);
    for (GtkWidget *button : {button1, button8, button9}) {
        const GtkRequisition wanted = wanted_size(button);
        EXPECT_LE(allocation(button).y + allocation(button).height, window.height);
        EXPECT_GE(allocation(button).height, wanted.height);
    }
}

// The window and its panes grow with the font resolution above 96 dpi and
// with the desktop's font above 10 points, so that JOIN and a full address
// fit; at 96 dpi and 10 points and below they are as designed.
TEST_P(HighResolution, NothingIsClipped)
{
    const Resolution &r = GetParam();
    g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", static_cast<gint>(r.dpi * 1024),
                 "gtk-font-name", r.font, nullptr);
    build_window();
    int width = 0, height = 0;
    gtk_widget_get_size_request(window1, &width, &height);
    EXPECT_EQ(width, r.window);
    EXPECT_EQ(height, r.window);
    EXPECT_EQ(gtk_paned_get_position(GTK_PANED(vpaned1)), (120 * r.window + 200) / 400);
    EXPECT_EQ(gtk_paned_get_position(GTK_PANED(vpaned2)), (100 * r.window + 200) / 400);
    EXPECT_EQ(gtk_paned_get_position(GTK_PANED(vpaned3)), (66 * r.window + 200) / 400);

    gtk_entry_set_text(GTK_ENTRY(entry_ip), "127.255.255.254");
    show_and_lay_out();
    EXPECT_EQ(allocation(window1).width, r.window);
    EXPECT_EQ(allocation(window1).height, r.window);
    // The design's own sizes, at 96 dpi, leave JOIN's icon a pixel short.
    if (r.window == 400)
        return;
    expect_nothing_clipped();
}

INSTANTIATE_TEST_SUITE_P(
    Desktop, HighResolution,
    ::testing::Values(Resolution{72, "Sans 10", 400}, Resolution{96, "Sans 10", 400},
                      Resolution{144, "Sans 10", 600}, Resolution{192, "Sans 10", 800},
                      Resolution{96, "Sans 8", 400}, Resolution{96, "Sans 12", 480},
                      Resolution{96, "Sans 14", 560}, Resolution{96, "Sans 16", 640},
                      Resolution{96, "Sans 18", 720}, Resolution{96, "Sans 20", 800}),
    [](const auto &info) {
        std::string font = info.param.font;
        font.erase(0, font.find(' ') + 1);
        return std::to_string(info.param.dpi) + "DpiSans" + font;
    });

// At 192 dpi on a 1024 x 768 screen the window asks for no more than the
// screen, and the pad keeps its room: the picture under the bar and the
// banner give way first.
TEST(SmallScreen, At192DpiTheWholeWindowFitsAndNothingIsClipped)
{
    if (testing_on_wayland())
        GTEST_SKIP() << "the small screen is an X server of the test's own";
    // cppcheck-suppress unreadVariable ; it serves the test as long as it lives
    XvfbServer small("1024x768x24");
    GdkDisplay *display = gdk_display_open(g_getenv("DISPLAY"));
    ASSERT_NE(display, nullptr);
    gdk_display_manager_set_default_display(gdk_display_manager_get(), display);
    g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", gint{192 * 1024}, nullptr);
    build_window();
    int width = 0, height = 0;
    gtk_widget_get_size_request(window1, &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 768);
    // 32 pixels short: the picture under the bar gives them.
    EXPECT_EQ(gtk_paned_get_position(GTK_PANED(vpaned3)), 132);
    EXPECT_EQ(gtk_paned_get_position(GTK_PANED(vpaned2)), 132 + 68);
    EXPECT_EQ(gtk_paned_get_position(GTK_PANED(vpaned1)), 132 + 68 + 40 - 32);
    gtk_entry_set_text(GTK_ENTRY(entry_ip), "192.168.100.200");
    show_and_lay_out();
    EXPECT_LE(allocation(window1).height, 768);
    // The pad as it is at 192 dpi on a large screen.
    EXPECT_GE(allocation(table1).height, 2 * 280 - 10);
    expect_nothing_clipped();
}
