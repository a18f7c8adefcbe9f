#include "link_view.h"

#include "announce.h"
#include "console.h"
#include "toolkit.h"

#include <cstring>
#include <glib/gi18n-lib.h>

namespace {

GtkWidget *shown_in = nullptr, *address_entry = nullptr;

// The address JOIN dialled (or the text typed, when it was none), and
// whether the link is up and not known lost.
gchar *link_address = nullptr;
bool link_up = false;

// What the device replied, as the window shows it; null when it sent none.
gchar *device_reply = nullptr;

// The state's icon at the end of the entry; its text is the icon's and the
// entry's tooltip and the entry's accessible description. Takes text.
void show_link(LinkIcon icon, gchar *text)
{
    toolkit_entry_set_icon(GTK_ENTRY(address_entry), GTK_ENTRY_ICON_SECONDARY, icon);
    gtk_entry_set_icon_tooltip_text(GTK_ENTRY(address_entry), GTK_ENTRY_ICON_SECONDARY, text);
    gtk_widget_set_tooltip_text(address_entry, text);
    atk_object_set_description(gtk_widget_get_accessible(address_entry), text);
    announce(text);
    g_free(text);
}

// The link's texts can be long (a device's reply, an error): their tooltip
// wraps, also inside words, at a width that fits any screen.
constexpr gint kTooltipWidthChars = 60;

// How much of a reply or a typed address the window shows: enough to read,
// never so much that the window's own words go off the screen, nor that a
// tooltip or a screen reader must lay out or speak a whole pasted page.
constexpr glong kShownCharacters = 200;

// Text as the window shows it: escaped as on the console, and cut to what
// the window shows. Takes shown.
gchar *cut_for_the_window(gchar *shown)
{
    if (g_utf8_strlen(shown, -1) <= kShownCharacters)
        return shown;
    gchar *end = g_utf8_offset_to_pointer(shown, kShownCharacters - 1);
    *end = '\0';
    gchar *cut = g_strconcat(shown, "…", nullptr);
    g_free(shown);
    return cut;
}

// The reply as the console shows it, without its final line ending, and cut
// to what the window shows.
gchar *reply_for_the_window(const char *reply)
{
    gchar *shown = console_escaped(reply, TRUE);
    const size_t length = strlen(shown);
    if (length >= 1 && shown[length - 1] == '\n')
        shown[length - (length >= 2 && shown[length - 2] == '\r' ? 2 : 1)] = '\0';
    return cut_for_the_window(shown);
}

} // namespace

void link_view_attach(GtkWidget *window, GtkWidget *entry)
{
    shown_in = window;
    address_entry = entry;
}

void show_joining(const char *address)
{
    g_free(link_address);
    link_address = cut_for_the_window(console_escaped(address, FALSE));
    show_link(LinkIcon::Joining, g_strdup_printf(_("Joining %s…"), link_address));
}

void show_link_up()
{
    link_up = true;
}

void show_joined(const char *reply)
{
    gchar *text = reply != nullptr ? reply_for_the_window(reply) : nullptr;
    // Lost already, it says so instead.
    if (link_up)
        show_link(LinkIcon::Connect,
                  text != nullptr
                      ? g_strdup_printf(_("Joined %s. The device replied: %s"), link_address, text)
                      : g_strdup_printf(_("Joined %s. The device sent no reply."), link_address));
    if (text != nullptr && text[0] != '\0')
        device_reply = text;
    else
        g_free(text);
    gchar *title = g_strdup_printf("%s – %s", _("Osprine V1 (Linux)"), link_address);
    gtk_window_set_title(GTK_WINDOW(shown_in), title);
    g_free(title);
}

void show_failed(const char *reason)
{
    show_link(LinkIcon::Error,
              g_strdup_printf(_("Could not join %s: %s. Start osprine again to join."),
                              link_address, reason));
}

void show_lost(const char *reason)
{
    if (!link_up)
        return;
    link_up = false;
    // A device that answers and closes (one that is busy, say) said why.
    show_link(LinkIcon::Disconnect,
              device_reply != nullptr
                  ? g_strdup_printf(_("The link to %s was lost: %s. Start osprine again to join. "
                                      "The device had replied: %s"),
                                    link_address, reason, device_reply)
                  : g_strdup_printf(_("The link to %s was lost: %s. Start osprine again to join."),
                                    link_address, reason));
}

gboolean on_entry_ip_query_tooltip(GtkWidget *widget, gint /*x*/, gint /*y*/,
                                   gboolean /*keyboard_mode*/, GtkTooltip *tooltip,
                                   gpointer /*user_data*/)
{
    gchar *text = gtk_widget_get_tooltip_text(widget);
    if (text == nullptr)
        return FALSE;
    static GtkWidget *label = nullptr;
    if (label == nullptr) {
        label = gtk_label_new(nullptr);
        g_object_ref_sink(label);
        gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
        gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
        gtk_widget_show(label);
    }
    gtk_label_set_text(GTK_LABEL(label), text);
    // A width of its own: the label lays its text out again as it is shown,
    // and keeps to it.
    PangoContext *context = gtk_widget_get_pango_context(widget);
    PangoFontMetrics *metrics =
        pango_context_get_metrics(context, pango_context_get_font_description(context), nullptr);
    const gint chars = MIN(kTooltipWidthChars, g_utf8_strlen(text, -1));
    const gint width =
        MIN(chars * pango_font_metrics_get_approximate_char_width(metrics) / PANGO_SCALE,
            toolkit_screen_width(widget) * 3 / 4);
    pango_font_metrics_unref(metrics);
    gtk_widget_set_size_request(label, width, -1);
    g_free(text);
    gtk_tooltip_set_custom(tooltip, label);
    return TRUE;
}
