// The main window: its widget handles, its construction and the address entry.
#ifndef OSPRINE_INTERFACE_H
#define OSPRINE_INTERFACE_H

#include "drive.h"

#include <gtk/gtk.h>

// The window's widgets but the window itself, in registry order: each
// handle is declared, defined and registered from this one list.
// clang-format off
#define OSPRINE_WIDGETS(X)                                                                         \
    X(vpaned1) X(vpaned2) X(vpaned3) X(image9) X(hbox4) X(entry_ip) X(button_join) X(alignment1)   \
    X(hbox5) X(image8) X(label1) X(image7) X(table1)                                               \
    X(button1) X(button4) X(button7) X(button2) X(button5) X(button8) X(button3) X(button6)        \
    X(button9)                                                                                     \
    X(image1) X(image2) X(image3) X(image4) X(image5) X(image6)
// clang-format on

// Set once by create_window1 and never reset.
extern GtkWidget *window1;
// A name to declare cannot be parenthesised.
// NOLINTNEXTLINE(bugprone-macro-parentheses)
#define OSPRINE_DECLARE_WIDGET(name) extern GtkWidget *name;
OSPRINE_WIDGETS(OSPRINE_DECLARE_WIDGET)
#undef OSPRINE_DECLARE_WIDGET

// Builds the whole window, connects the buttons' handlers and registers every
// widget by name on it. The window itself is left hidden.
GtkWidget *create_window1();

// The address entry; null before create_window1.
GtkWidget *get_edit();

// The pad button that drives direction; null for Nowhere.
GtkWidget *pad_button(Direction direction);
// What a widget of the pad drives; Nowhere for the corners, C and others.
Direction pad_direction(const GtkWidget *widget);

// The window's size and its panes' positions, in pixels: the design's,
// grown with the text (scale: the desktop's text against the design's), and
// never more than the work area. When that is too small the picture under
// the bar gives way first, then the banner, and the pad last.
struct WindowLayout {
    int width, height;
    int pad_top;    // vpaned1: everything above the pad
    int bar_bottom; // vpaned2: the banner and the bar
    int banner;     // vpaned3
};
WindowLayout window_layout(double scale, int area_width, int area_height);

// The design's layout, at 96 dpi and 10-point text.
constexpr WindowLayout kDesignLayout{400, 400, 120, 100, 66};

// The most characters the address entry keeps: an address with blanks
// around it fits; the rest of a pasted page is cut.
constexpr gint kAddressMostCharacters = 64;

#endif
