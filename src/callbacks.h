// The window's handlers: JOIN and the link's state as the window shows it, the
// pad's buttons, and the keys and window events, each handed down to drive.
#ifndef OSPRINE_CALLBACKS_H
#define OSPRINE_CALLBACKS_H

#include "toolkit.h"

#include <gtk/gtk.h>
#include <netinet/in.h>

// The link's socket: 0 until JOIN, then the socket (or -1 when none could be made).
extern int sock;
// 0 until the first JOIN press, then 1: JOIN works once per run.
extern int flag_master;

// The window's part in driving: a held direction shows on its button, and
// the keyboard's loss to another client lets go. Called once the window
// exists.
void callbacks_attach(GtkWidget *window);

// One text, one machine: four decimal parts without leading zeros, and
// nothing else but white space around them, naming one device. inet_addr
// would also take octal and hexadecimal parts, fewer parts and trailing
// words, each of which dials some other machine. Why text is refused, or
// null when it names a device, whose address is then in *address.
const char *refused_address(const char *text, in_addr *address);

void on_button_join_pressed(GtkButton *button, gpointer user_data);
void on_button_join_released(GtkButton *button, gpointer user_data);

void on_button1_pressed(GtkButton *button, gpointer user_data);
void on_button1_released(GtkButton *button, gpointer user_data);
void on_button2_pressed(GtkButton *button, gpointer user_data);
void on_button2_released(GtkButton *button, gpointer user_data);
void on_button3_pressed(GtkButton *button, gpointer user_data);
void on_button3_released(GtkButton *button, gpointer user_data);
void on_button4_pressed(GtkButton *button, gpointer user_data);
void on_button4_released(GtkButton *button, gpointer user_data);
void on_button5_pressed(GtkButton *button, gpointer user_data);
void on_button5_released(GtkButton *button, gpointer user_data);
void on_button6_pressed(GtkButton *button, gpointer user_data);
void on_button6_released(GtkButton *button, gpointer user_data);
void on_button7_pressed(GtkButton *button, gpointer user_data);
void on_button7_released(GtkButton *button, gpointer user_data);
void on_button8_pressed(GtkButton *button, gpointer user_data);
void on_button8_released(GtkButton *button, gpointer user_data);
void on_button9_pressed(GtkButton *button, gpointer user_data);
void on_button9_released(GtkButton *button, gpointer user_data);

// Keyboard driving: Enter in the entry joins; the arrows hold the four
// directions; Space and Enter hold the focused pad button or JOIN.
void on_entry_ip_activate(GtkEntry *entry, gpointer user_data);
gboolean on_window1_key_press_event(GtkWidget *widget, GdkEventKey *event, gpointer user_data);
gboolean on_window1_key_release_event(GtkWidget *widget, GdkEventKey *event, gpointer user_data);

// A held direction is let go when its key can no longer be let go here: the
// window loses the focus (a key's hold), is hidden, minimised or closed (any
// hold, and gamepads drive nothing until it is shown again).
gboolean on_window1_focus_out_event(GtkWidget *widget, GdkEventFocus *event, gpointer user_data);
// Under Wayland, getting the focus back stands for being shown again.
gboolean on_window1_focus_in_event(GtkWidget *widget, GdkEventFocus *event, gpointer user_data);
gboolean on_window1_window_state_event(GtkWidget *widget, GdkEventWindowState *event,
                                       gpointer user_data);
void on_window1_unmap(GtkWidget *widget, gpointer user_data);

// Ends the main loop when the window goes away.
void on_window1_destroy(DestroyedObject *object, gpointer user_data);

#endif
