// The press-to-wire floor: an address entry and a JOIN button that connects to
// port 9000 and does the greeting and reply exchange, and one button that
// writes "SIGNAL_ADVANCE" on press and "SIGNAL_STOP" on release, with
// TCP_NODELAY, and prints each token as the client must. The entry and JOIN
// share the top 29 pixels of a 400 x 400 window; the drive button fills the
// rest.
#include "osprine_protocol.h"

#include "toolkit.h"
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>

#include <gtk/gtk.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

GtkWidget *entry = nullptr;
int link_fd = -1;

void on_join(GtkButton * /*button*/, gpointer /*user_data*/)
{
    if (link_fd >= 0)
        return;
    link_fd = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(link_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(OSPRINE_PORT);
    addr.sin_addr.s_addr = inet_addr(gtk_entry_get_text(GTK_ENTRY(entry)));
    static_cast<void>(connect(link_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr));
    const char greeting[] = OSPRINE_GREETING_TEXT;
    send(link_fd, greeting, strlen(greeting), MSG_NOSIGNAL);
    char reply[OSPRINE_REPLY_MAX + 1];
    // What the reply says does not matter here.
    [[maybe_unused]] const ssize_t replied = read(link_fd, reply, sizeof reply - 1);
}

void send_token(const char *token)
{
    printf("%s\n", token);
    send(link_fd, token, strlen(token), MSG_NOSIGNAL);
}

void on_pressed(GtkButton * /*button*/, gpointer /*user_data*/)
{
    send_token(OSPRINE_TOKEN_ADVANCE);
}

void on_released(GtkButton * /*button*/, gpointer /*user_data*/)
{
    send_token(OSPRINE_TOKEN_STOP);
}

void quit(DestroyedObject * /*object*/, gpointer /*user_data*/)
{
    gtk_main_quit();
}

} // namespace

int main(int argc, char *argv[])
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    gtk_init(&argc, &argv);
    GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_size_request(window, 400, 400);
    GtkWidget *vbox = toolkit_vbox_new(FALSE, 0);
    gtk_container_add(GTK_CONTAINER(window), vbox);
    GtkWidget *bar = toolkit_hbox_new(TRUE, 0);
    gtk_widget_set_size_request(bar, -1, 29);
    gtk_box_pack_start(GTK_BOX(vbox), bar, FALSE, FALSE, 0);
    entry = gtk_entry_new();
    gtk_box_pack_start(GTK_BOX(bar), entry, TRUE, TRUE, 0);
    GtkWidget *join = gtk_button_new_with_label("JOIN");
    gtk_box_pack_start(GTK_BOX(bar), join, TRUE, TRUE, 0);
    GtkWidget *drive = gtk_button_new_with_label("A");
    gtk_box_pack_start(GTK_BOX(vbox), drive, TRUE, TRUE, 0);

    g_signal_connect(join, "pressed", G_CALLBACK(on_join), nullptr);
    g_signal_connect(drive, "pressed", G_CALLBACK(on_pressed), nullptr);
    g_signal_connect(drive, "released", G_CALLBACK(on_released), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
