// The control link (JOIN) and the drive pad's handlers.
#ifndef OSPRINE_CALLBACKS_H
#define OSPRINE_CALLBACKS_H

#include <gtk/gtk.h>
#include <netinet/in.h>

// Link state. sock stays 0 until JOIN, then holds the socket (or -1).
extern int sock;
extern char message[1024];
extern struct sockaddr_in serv_addr;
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
