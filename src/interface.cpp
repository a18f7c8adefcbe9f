#include "interface.h"

#include "access.h"
#include "announce.h"
#include "callbacks.h"
#include "display_watch.h"
#include "link_view.h"
#include "support.h"
#include "toolkit.h"

#include <cmath>
#include <cstddef>
#include <glib/gi18n-lib.h>

GtkWidget *window1 = nullptr;
// NOLINTNEXTLINE(bugprone-macro-parentheses): a name to define
#define OSPRINE_DEFINE_WIDGET(name) GtkWidget *name = nullptr;
OSPRINE_WIDGETS(OSPRINE_DEFINE_WIDGET)
#undef OSPRINE_DEFINE_WIDGET

namespace {

// The picture file shown by all eight images.
constexpr const char *kPicture = "back2black.bmp";

using ButtonHandler = void (*)(GtkButton *, gpointer);

// How the pad's cells are attached: buttons grow, shrink and fill their cells;
// the pictures fill theirs, and the top row's also takes spare width.
constexpr auto kButtonOptions = static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_SHRINK | GTK_FILL);
constexpr auto kTopPictureXOptions = static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL);
constexpr auto kPictureOptions = GTK_FILL;

struct PadButton {
    GtkWidget **widget;
    guint column, row;
    Direction drives;
    const char *label;
    const char *tooltip; // null: none
    AccessibleText accessible;
    ButtonHandler pressed, released;
};

constexpr const char *kUnused = N_("Not in use");
// What the accessible "release" action of a direction does, and the "press"
// and "click" actions of JOIN.
constexpr const char *kReleaseStops = N_("Stops driving");
constexpr const char *kJoinConnects = N_("Connects to the typed address");
constexpr AccessibleText kJoinAccessible{nullptr, kJoinConnects, nullptr, kJoinConnects};

// The drive pad, column by column: creation, connection and registry order.
// clang-format off
constexpr PadButton kPadButtons[] = {
    // TRANSLATORS: the pad's labels are the initials of forward (A), back (B),
    // left (L), right (R) and centre (C); the corners join two of them. Use
    // the initials of your language's words.
    {&button1, 1, 0, Direction::Nowhere, N_("L/A"), nullptr, {kUnused, nullptr, nullptr, nullptr},
     on_button1_pressed, on_button1_released},
    {&button4, 1, 1, Direction::Left, N_("L"), N_("Hold to drive left, or hold the Left arrow key"),
     {N_("Drives left while held down and stops when let go; or hold the Left arrow key"),
      N_("Starts driving left"), kReleaseStops, N_("Drives left for a moment")},
     on_button4_pressed, on_button4_released},
    {&button7, 1, 2, Direction::Nowhere, N_("L/B"), nullptr, {kUnused, nullptr, nullptr, nullptr},
     on_button7_pressed, on_button7_released},
    {&button2, 2, 0, Direction::Forward, N_("A"), N_("Hold to drive forward, or hold the Up arrow key"),
     {N_("Drives forward while held down and stops when let go; or hold the Up arrow key"),
      N_("Starts driving forward"), kReleaseStops, N_("Drives forward for a moment")},
     on_button2_pressed, on_button2_released},
    {&button5, 2, 1, Direction::Nowhere, N_("C"), nullptr,
     {N_("Drives nothing; hold the Up, Down, Left or Right arrow key to drive that way"),
      nullptr, nullptr, nullptr},
     on_button5_pressed, on_button5_released},
    {&button8, 2, 2, Direction::Back, N_("B"), N_("Hold to drive back, or hold the Down arrow key"),
     {N_("Drives back while held down and stops when let go; or hold the Down arrow key"),
      N_("Starts driving back"), kReleaseStops, N_("Drives back for a moment")},
     on_button8_pressed, on_button8_released},
    {&button3, 3, 0, Direction::Nowhere, N_("R/A"), nullptr, {kUnused, nullptr, nullptr, nullptr},
     on_button3_pressed, on_button3_released},
    {&button6, 3, 1, Direction::Right, N_("R"), N_("Hold to drive right, or hold the Right arrow key"),
     {N_("Drives right while held down and stops when let go; or hold the Right arrow key"),
      N_("Starts driving right"), kReleaseStops, N_("Drives right for a moment")},
     on_button6_pressed, on_button6_released},
    {&button9, 3, 2, Direction::Nowhere, N_("R/B"), nullptr, {kUnused, nullptr, nullptr, nullptr},
     on_button9_pressed, on_button9_released},
};
// clang-format on

struct PadPicture {
    GtkWidget **widget;
    guint column, row;
};

// The pictures on both sides of the pad.
constexpr PadPicture kPadPictures[] = {
    {&image1, 0, 0}, {&image2, 0, 1}, {&image3, 0, 2},
    {&image4, 4, 0}, {&image5, 4, 1}, {&image6, 4, 2},
};

struct Registered {
    const char *name;
    GtkWidget **widget;
};

// Every widget but the window, in registry order.
constexpr Registered kRegistry[] = {
#define OSPRINE_REGISTERED(name) {#name, &(name)},
    OSPRINE_WIDGETS(OSPRINE_REGISTERED)};
#undef OSPRINE_REGISTERED

// How much larger than the design's the window's text is: the font
// resolution against 96 dots per inch, times the desktop's font size against
// the default 10 points. Never below 1, so that small fonts keep the design.
double text_scale()
{
    GtkSettings *settings = gtk_settings_get_default();
    gint dpi = -1; // in 1024ths of a dot per inch; -1 when not set
    gchar *font = nullptr;
    g_object_get(settings, "gtk-xft-dpi", &dpi, "gtk-font-name", &font, nullptr);
    const double resolution = dpi > 0 ? dpi / (96.0 * 1024) : 1.0;
    double points = 10;
    if (font != nullptr) {
        PangoFontDescription *description = pango_font_description_from_string(font);
        const gint size = pango_font_description_get_size(description);
        if (size > 0)
            points = pango_font_description_get_size_is_absolute(description)
                         ? size / static_cast<double>(PANGO_SCALE) * 72 / (96 * resolution)
                         : size / static_cast<double>(PANGO_SCALE);
        pango_font_description_free(description);
        g_free(font);
    }
    return MAX(1.0, resolution * points / 10);
}

WindowLayout layout_for(GtkWidget *window)
{
    const GdkRectangle area = toolkit_work_area(window);
    return window_layout(text_scale(), area.width, area.height);
}

// The window's icon in the sizes window managers show. Left to the window,
// the toolkit would load every installed size, up to 256 pixels and the
// scalable one, and send them all to the X server.
constexpr int kIconSizes[] = {16, 24, 32, 48};
// How many of them, a title bar's and a window list's, the window has when
// it opens; the others come once its first frame is drawn. Under GTK 3
// reading them cost the window 1.0 million instructions before it showed;
// under GTK+ 2 it cost nothing there, and reading them later took 0.3 MB
// more memory.
constexpr std::size_t kIconSizesAtStart = GTK_CHECK_VERSION(3, 0, 0) ? 0 : 2;

// icons with the window's icon in kIconSizes[from] to kIconSizes[to - 1]
// added.
GList *add_window_icons(GList *icons, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; i++) {
        const int size = kIconSizes[i];
        // The theme names the file; its PNG loader reads it, told the type.
        GtkIconInfo *info = gtk_icon_theme_lookup_icon(gtk_icon_theme_get_default(), OSPRINE_APP_ID,
                                                       size, static_cast<GtkIconLookupFlags>(0));
        if (info == nullptr)
            continue;
        const gchar *file = gtk_icon_info_get_filename(info);
        GdkPixbuf *icon = file != nullptr ? load_picture(file) : nullptr;
        if (icon != nullptr &&
            (gdk_pixbuf_get_width(icon) != size || gdk_pixbuf_get_height(icon) != size)) {
            GdkPixbuf *scaled = gdk_pixbuf_scale_simple(icon, size, size, GDK_INTERP_BILINEAR);
            g_object_unref(icon);
            icon = scaled;
        }
        // Anything the loader cannot read, such as an SVG, the theme loads.
        if (icon == nullptr)
            icon = gtk_icon_info_load_icon(info, nullptr);
        toolkit_icon_info_free(info);
        if (icon != nullptr)
            icons = g_list_append(icons, icon);
    }
    return icons;
}

// The window's icon by a list alone: with a name and no list yet the
// toolkit would read every installed size itself.
void set_window_icons(GtkWindow *window, GList *icons)
{
    gtk_window_set_icon_list(window, icons);
    g_list_free_full(icons, g_object_unref);
}

// What the window's first frame does not show: the rest of the window's
// icon and the link's other icons.
void after_first_frame(GtkWidget *window)
{
    // The window's icons so far, with references of the list's own.
    GList *icons = gtk_window_get_icon_list(GTK_WINDOW(window));
    for (GList *icon = icons; icon != nullptr; icon = icon->next)
        g_object_ref(icon->data);
    set_window_icons(GTK_WINDOW(window),
                     add_window_icons(icons, kIconSizesAtStart, G_N_ELEMENTS(kIconSizes)));
    toolkit_read_link_icons();
}

GtkWidget *shown(GtkWidget *widget)
{
    gtk_widget_show(widget);
    return widget;
}

void attach(GtkWidget *widget, guint column, guint row, GtkAttachOptions xoptions,
            GtkAttachOptions yoptions)
{
    toolkit_table_attach(table1, widget, column, row, xoptions, yoptions);
}

void connect_button(GtkWidget *button, ButtonHandler pressed, ButtonHandler released)
{
    g_signal_connect(button, "pressed", G_CALLBACK(pressed), nullptr);
    g_signal_connect(button, "released", G_CALLBACK(released), nullptr);
}

} // namespace

GtkWidget *create_window1()
{
    toolkit_prepare();
    access_prepare();
    display_watch_start();
    window1 = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    const WindowLayout layout = layout_for(window1);
    gtk_widget_set_size_request(window1, layout.width, layout.height);
    gtk_window_set_title(GTK_WINDOW(window1), _("Osprine V1 (Linux)"));
    set_window_icons(GTK_WINDOW(window1), add_window_icons(nullptr, 0, kIconSizesAtStart));
    toolkit_after_first_frame(window1, after_first_frame);

    vpaned1 = shown(toolkit_vpaned_new());
    gtk_container_add(GTK_CONTAINER(window1), vpaned1);
    gtk_paned_set_position(GTK_PANED(vpaned1), layout.pad_top);

    vpaned2 = shown(toolkit_vpaned_new());
    gtk_paned_pack1(GTK_PANED(vpaned1), vpaned2, FALSE, TRUE);
    gtk_paned_set_position(GTK_PANED(vpaned2), layout.bar_bottom);

    vpaned3 = shown(toolkit_vpaned_new());
    gtk_paned_pack1(GTK_PANED(vpaned2), vpaned3, FALSE, TRUE);
    gtk_paned_set_position(GTK_PANED(vpaned3), layout.banner);

    image9 = shown(create_pixmap(window1, kPicture));
    gtk_paned_pack1(GTK_PANED(vpaned3), image9, FALSE, TRUE);

    hbox4 = shown(toolkit_hbox_new(TRUE, 0));
    gtk_paned_pack2(GTK_PANED(vpaned3), hbox4, TRUE, TRUE);

    entry_ip = shown(gtk_entry_new());
    gtk_box_pack_start(GTK_BOX(hbox4), entry_ip, TRUE, TRUE, 0);
    gtk_entry_set_invisible_char(GTK_ENTRY(entry_ip), 8226);
    gtk_entry_set_max_length(GTK_ENTRY(entry_ip), kAddressMostCharacters);
    AtkObject *entry_accessible = gtk_widget_get_accessible(entry_ip);
    atk_object_set_name(entry_accessible, _("Device address"));
    // Empty until the link has a state: without one of its own, GTK+ 2's
    // bridge reads the tooltip for it as the tooltip changes, and leaks it.
    atk_object_set_description(entry_accessible, "");

    button_join = shown(gtk_button_new());
    gtk_box_pack_start(GTK_BOX(hbox4), button_join, TRUE, TRUE, 0);
    gtk_widget_set_tooltip_text(
        button_join, _("Connect to the typed address on port 9000; Enter in the address does "
                       "the same"));
    access_describe(button_join, &kJoinAccessible);

    alignment1 = shown(toolkit_alignment_new(0.5, 0.5, 0, 0));
    gtk_container_add(GTK_CONTAINER(button_join), alignment1);

    hbox5 = shown(toolkit_hbox_new(FALSE, 2));
    gtk_container_add(GTK_CONTAINER(alignment1), hbox5);

    image8 = shown(toolkit_image_new(LinkIcon::Connect, GTK_ICON_SIZE_BUTTON));
    gtk_box_pack_start(GTK_BOX(hbox5), image8, FALSE, FALSE, 0);

    label1 = shown(gtk_label_new_with_mnemonic(_("JOIN")));
    gtk_box_pack_start(GTK_BOX(hbox5), label1, FALSE, FALSE, 0);

    image7 = shown(create_pixmap(window1, kPicture));
    gtk_paned_pack2(GTK_PANED(vpaned2), image7, TRUE, TRUE);

    table1 = shown(toolkit_table_new(3, 5, TRUE));
    gtk_paned_pack2(GTK_PANED(vpaned1), table1, TRUE, TRUE);
    // The pad drives the way it looks: its left column drives left in every
    // language, also in those written from right to left.
    gtk_widget_set_direction(table1, GTK_TEXT_DIR_LTR);
    toolkit_style_pad(table1);

    for (const PadButton &pad : kPadButtons) {
        *pad.widget = shown(gtk_button_new_with_mnemonic(_(pad.label)));
        attach(*pad.widget, pad.column, pad.row, kButtonOptions, kButtonOptions);
        if (pad.tooltip != nullptr)
            gtk_widget_set_tooltip_text(*pad.widget, _(pad.tooltip));
        access_describe(*pad.widget, &pad.accessible);
        // Tab stops only where the keys drive, and the centre, which says
        // how; the corners stay clickable.
        gtk_widget_set_can_focus(*pad.widget, pad.accessible.description != kUnused);
    }
    for (const PadPicture &pad : kPadPictures) {
        *pad.widget = shown(create_pixmap(window1, kPicture));
        attach(*pad.widget, pad.column, pad.row,
               pad.row == 0 ? kTopPictureXOptions : kPictureOptions, kPictureOptions);
    }

    callbacks_attach(window1);
    connect_button(button_join, on_button_join_pressed, on_button_join_released);
    for (const PadButton &pad : kPadButtons)
        connect_button(*pad.widget, pad.pressed, pad.released);

    // Driving from the keyboard, and letting go of a held direction.
    g_signal_connect(entry_ip, "activate", G_CALLBACK(on_entry_ip_activate), nullptr);
    g_signal_connect(entry_ip, "query-tooltip", G_CALLBACK(on_entry_ip_query_tooltip), nullptr);
    g_signal_connect(window1, "key-press-event", G_CALLBACK(on_window1_key_press_event), nullptr);
    g_signal_connect(window1, "key-release-event", G_CALLBACK(on_window1_key_release_event),
                     nullptr);
    g_signal_connect(window1, "focus-out-event", G_CALLBACK(on_window1_focus_out_event), nullptr);
    g_signal_connect(window1, "focus-in-event", G_CALLBACK(on_window1_focus_in_event), nullptr);
    g_signal_connect(window1, "window-state-event", G_CALLBACK(on_window1_window_state_event),
                     nullptr);
    g_signal_connect(window1, "unmap", G_CALLBACK(on_window1_unmap), nullptr);

    announce_prepare(window1, table1);

    g_object_set_data(G_OBJECT(window1), "window1", window1);
    for (const Registered &entry : kRegistry)
        g_object_set_data_full(G_OBJECT(window1), entry.name, g_object_ref(*entry.widget),
                               g_object_unref);

    return window1;
}

GtkWidget *get_edit()
{
    return entry_ip;
}

GtkWidget *pad_button(Direction direction)
{
    for (const PadButton &pad : kPadButtons)
        if (direction != Direction::Nowhere && pad.drives == direction)
            return *pad.widget;
    return nullptr;
}

Direction pad_direction(const GtkWidget *widget)
{
    for (const PadButton &pad : kPadButtons)
        if (widget != nullptr && *pad.widget == widget)
            return pad.drives;
    return Direction::Nowhere;
}

WindowLayout window_layout(double scale, int area_width, int area_height)
{
    const auto grown = [scale](int pixels) { return static_cast<int>(lround(pixels * scale)); };
    constexpr WindowLayout d = kDesignLayout;
    constexpr int kBar = d.bar_bottom - d.banner, kPicture = d.pad_top - d.bar_bottom;
    WindowLayout l{MIN(grown(d.width), area_width), MIN(grown(d.height), area_height), 0, 0, 0};
    int missing = grown(d.height) - l.height;
    const int picture = grown(kPicture) - MIN(missing, grown(kPicture));
    missing -= grown(kPicture) - picture;
    l.banner = grown(d.banner) - MIN(MAX(missing, 0), grown(d.banner));
    l.bar_bottom = l.banner + grown(kBar);
    l.pad_top = l.bar_bottom + picture;
    return l;
}
