/* The press-to-wire floor, in plain C with nothing of osprine: an address
 * entry and a JOIN button that connects to port 9000 and does the greeting
 * and reply exchange, and one button that writes "SIGNAL_ADVANCE" on press
 * and "SIGNAL_STOP" on release, with TCP_NODELAY, and prints each token as
 * the client must. The entry and JOIN share the top 29 pixels of a 400 x 400
 * window; the drive button fills the rest. */
#include "osprine_protocol.h"

#include <arpa/inet.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static GtkWidget *entry;
static int link_fd = -1;

static void on_join(GtkButton *button, gpointer user_data)
{
    const int one = 1;
    const char greeting[] = OSPRINE_GREETING_TEXT;
    char reply[OSPRINE_REPLY_MAX + 1];
    struct sockaddr_in addr;

    (void)button;
    (void)user_data;
    if (link_fd >= 0)
        return;
    link_fd = socket(AF_INET, SOCK_STREAM, 0);
    setsockopt(link_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    memset(&addr, 0, sizeof addr);
    addr.sin_family = AF_INET;
    addr.sin_port = htons(OSPRINE_PORT);
    addr.sin_addr.s_addr = inet_addr(gtk_entry_get_text(GTK_ENTRY(entry)));
    if (connect(link_fd, (struct sockaddr *)&addr, sizeof addr) != 0)
        return;
    send(link_fd, greeting, strlen(greeting), MSG_NOSIGNAL);
    /* What the reply says does not matter here. */
    if (read(link_fd, reply, sizeof reply - 1) < 0)
        return;
}

static void send_token(const char *token)
{
    printf("%s\n", token);
    send(link_fd, token, strlen(token), MSG_NOSIGNAL);
}

static void on_pressed(GtkButton *button, gpointer user_data)
{
    (void)button;
    (void)user_data;
    send_token(OSPRINE_TOKEN_ADVANCE);
}

static void on_released(GtkButton *button, gpointer user_data)
{
    (void)button;
    (void)user_data;
    send_token(OSPRINE_TOKEN_STOP);
}

#if GTK_CHECK_VERSION(3, 0, 0)
static void quit(GtkWidget *widget, gpointer user_data)
#else
static void quit(GtkObject *widget, gpointer user_data)
#endif
{
    (void)widget;
    (void)user_data;
    gtk_main_quit();
}

int main(int argc, char *argv[])
{
    GtkWidget *window, *vbox, *bar, *join, *drive;

    setvbuf(stdout, NULL, _IOLBF, 0);
    gtk_init(&argc, &argv);
#if GTK_CHECK_VERSION(3, 0, 0)
    /* As osprine does: GTK+ 2 has no animations. */
    g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, NULL);
    vbox = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
    gtk_box_set_homogeneous(GTK_BOX(bar), TRUE);
#else
    vbox = gtk_vbox_new(FALSE, 0);
    bar = gtk_hbox_new(TRUE, 0);
#endif
    window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_size_request(window, 400, 400);
    gtk_container_add(GTK_CONTAINER(window), vbox);
    gtk_widget_set_size_request(bar, -1, 29);
    gtk_box_pack_start(GTK_BOX(vbox), bar, FALSE, FALSE, 0);
    entry = gtk_entry_new();
    gtk_box_pack_start(GTK_BOX(bar), entry, TRUE, TRUE, 0);
    join = gtk_button_new_with_label("JOIN");
    gtk_box_pack_start(GTK_BOX(bar), join, TRUE, TRUE, 0);
    drive = gtk_button_new_with_label("A");
    gtk_box_pack_start(GTK_BOX(vbox), drive, TRUE, TRUE, 0);

    g_signal_connect(join, "pressed", G_CALLBACK(on_join), NULL);
    g_signal_connect(drive, "pressed", G_CALLBACK(on_pressed), NULL);
    g_signal_connect(drive, "released", G_CALLBACK(on_released), NULL);
    g_signal_connect(window, "destroy", G_CALLBACK(quit), NULL);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
