// Image search path, widget lookup by name and accessible action descriptions.
#ifndef OSPRINE_SUPPORT_H
#define OSPRINE_SUPPORT_H

#include <atk/atk.h>
#include <gtk/gtk.h>

// Puts a copy of directory at the front of the image search path.
void add_pixmap_directory(const gchar *directory);

// A new image from the first search-path directory holding filename; an
// empty image when it is not found. Never null; widget is not used.
GtkWidget *create_pixmap(GtkWidget *widget, const gchar *filename);

// A new pixel buffer from the file at path, BMP and PNG read by their own
// loaders as the name says; null when it does not decode.
GdkPixbuf *load_picture(const gchar *path);

// The window's lookup interface, for code that holds one widget and needs
// another, or an image or an action of its own: the program's handlers use
// the widget handles instead. The registry it reads is filled by
// create_window1, and the address entry is also reached through get_edit
// (both in interface.h).

// Finds the widget registered as widget_name on the toplevel of widget;
// null (and one warning) when there is none.
GtkWidget *lookup_widget(GtkWidget *widget, const gchar *widget_name);

// A new pixel buffer from the search path, or null.
GdkPixbuf *create_pixbuf(const gchar *filename);

// Sets description on every action of action that is named action_name.
void glade_set_atk_action_description(AtkAction *action, const gchar *action_name,
                                      const gchar *description);

#endif
