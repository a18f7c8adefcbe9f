#ifndef OSPRINE_TOOLKIT_H
#define OSPRINE_TOOLKIT_H

// Where GTK+ 2 and GTK 3, or X11 and Wayland, differ, the program calls
// these; every other call is the same under both toolkits.

#include <gtk/gtk.h>

#if GTK_CHECK_VERSION(3, 0, 0)
// "destroy" is a widget's signal.
using DestroyedObject = GtkWidget;
#else
using DestroyedObject = GtkObject;
#endif

// The icons of JOIN and of the link's states: GTK+ 2's stock images, and
// under GTK 3, whose themes dropped them, the closest icons of the theme.
enum class LinkIcon { Connect, Disconnect, Joining, Error };

const char *toolkit_icon_name(LinkIcon icon);
GtkWidget *toolkit_image_new(LinkIcon icon, GtkIconSize size);
// Under GTK 3 the data under this key of the entry, or of JOIN's image,
// names the icon it shows.
constexpr const char *kShownIconKey = "osprine-shown-icon";
void toolkit_entry_set_icon(GtkEntry *entry, GtkEntryIconPosition position, LinkIcon icon);

// Called before the window is built. Under GTK 3: the theme's animations
// are off, the pad's style is given (see toolkit_style_pad), and JOIN's
// icon is read.
void toolkit_prepare();
// Under GTK 3 reads the icons of the link's other states, so that showing
// them later reads no file (with every descriptor taken, say). Showing one
// before reads them then.
void toolkit_read_link_icons();

// Calls call once, when the main loop is idle after the window's first
// frame is drawn: for what that frame does not show. Not if the window goes
// before.
void toolkit_after_first_frame(GtkWidget *window, void (*call)(GtkWidget *window));

// The pad's buttons, which touch, are drawn without the shadow GTK 3's
// themes give a button, and with square corners.
void toolkit_style_pad(GtkWidget *pad);

// The window's containers, as GTK+ 2 names them.
GtkWidget *toolkit_hbox_new(gboolean homogeneous, gint spacing);
GtkWidget *toolkit_vbox_new(gboolean homogeneous, gint spacing);
GtkWidget *toolkit_vpaned_new();
GtkWidget *toolkit_alignment_new(gfloat xalign, gfloat yalign, gfloat xscale, gfloat yscale);
GtkWidget *toolkit_table_new(guint rows, guint columns, gboolean homogeneous);
void toolkit_table_attach(GtkWidget *table, GtkWidget *child, guint column, guint row,
                          GtkAttachOptions xoptions, GtkAttachOptions yoptions);

// A button looks pressed, as under the pointer, or not.
void toolkit_show_pressed(GtkWidget *button, bool pressed);

void toolkit_set_busy_cursor(GtkWidget *window, bool busy);

// Paints what changed and sends it, before the window blocks.
void toolkit_paint_now(GtkWidget *window);

// The part of the monitor that windows may take.
GdkRectangle toolkit_work_area(GtkWidget *window);
// The width a popup may take at most.
gint toolkit_screen_width(GtkWidget *widget);

void toolkit_icon_info_free(GtkIconInfo *info);

// The display server's connection, watched while JOIN blocks the window.
int toolkit_display_fd(GdkDisplay *display);
// Sends the requests the toolkit has queued for the display: 0, or the
// error that kept them from going (the compositor has gone, or stopped
// reading). Only Wayland's connection is flushed here.
int toolkit_display_flush(GdkDisplay *display);
// Reports the lost connection as the toolkit does, and ends the program:
// as found reading it, or as found flushing it with flush_error.
[[noreturn]] void toolkit_display_lost(GdkDisplay *display, int flush_error = 0);

// Only X11 tells a program that its window was minimised; under Wayland
// losing the focus must stand for it.
bool toolkit_reports_minimised(GdkDisplay *display);

// Input given until now is dropped: the events that have reached the
// program or are still on their way to it. Returns at once; each event
// passes through toolkit_input_dropped before the toolkit sees it. With
// keep_ends, the pointer's releases and touches' ends pass all the same.
// X11 drops only what came before since, a moment on the clock of
// g_get_monotonic_time() (0: now), where the server's time tells.
void toolkit_drop_input_until_now(GtkWidget *window, bool keep_ends = false, gint64 since = 0);
bool toolkit_input_dropped(const GdkEvent *event);
// Every input but the pointer's releases is dropped from now on, until
// toolkit_drop_input_until_now says up to where.
void toolkit_drop_input_from_now();
// Calls gone() when a pointer of the display goes away; the toolkit gives
// no release for a button it held. GTK+ 2 cannot tell.
void toolkit_watch_pointers_gone(GdkDisplay *display, void (*gone)());

// Whether the event is a press of the pointer, a key or a touch, or a
// pointer's release: what drives.
bool toolkit_is_input(const GdkEvent *event);

#endif
