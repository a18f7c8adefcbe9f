// The control link (JOIN) and the drive pad's handlers.
#ifndef OSPRINE_CALLBACKS_H
#define OSPRINE_CALLBACKS_H

#include <gtk/gtk.h>

// The link's socket: 0 until JOIN, then the socket (or -1 when none could be made).
extern int sock;
// 0 until the first JOIN press, then 1: JOIN works once per run.
extern int flag_master;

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

// Ends the main loop when the window goes away.
void on_window1_destroy(GtkObject *object, gpointer user_data);

#endif
