// The main window: its widget handles, its construction and the address entry.
#ifndef OSPRINE_INTERFACE_H
#define OSPRINE_INTERFACE_H

#include "drive.h"

#include <gtk/gtk.h>

// Set once by create_window1 and never reset.
extern GtkWidget *window1;
extern GtkWidget *vpaned1;
extern GtkWidget *vpaned2;
extern GtkWidget *vpaned3;
extern GtkWidget *image9;
extern GtkWidget *hbox4;
extern GtkWidget *entry_ip;
extern GtkWidget *button_join;
extern GtkWidget *alignment1;
extern GtkWidget *hbox5;
extern GtkWidget *image8;
extern GtkWidget *label1;
extern GtkWidget *image7;
extern GtkWidget *table1;
extern GtkWidget *button1;
extern GtkWidget *button2;
extern GtkWidget *button3;
extern GtkWidget *button4;
extern GtkWidget *button5;
extern GtkWidget *button6;
extern GtkWidget *button7;
extern GtkWidget *button8;
extern GtkWidget *button9;
extern GtkWidget *image1;
extern GtkWidget *image2;
extern GtkWidget *image3;
extern GtkWidget *image4;
extern GtkWidget *image5;
extern GtkWidget *image6;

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

#endif
