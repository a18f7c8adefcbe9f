#include "support.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <glib/gi18n-lib.h>
#if !GTK_CHECK_VERSION(3, 0, 0)
#include <gdk/gdkx.h>
#endif

namespace {

// Most recently added first; the strings live as long as the process.
GList *pixmaps_directories = nullptr;

// A newly allocated full path, or null when no directory holds filename.
gchar *find_pixmap_file(const gchar *filename)
{
    for (GList *elem = pixmaps_directories; elem != nullptr; elem = elem->next) {
        gchar *pathname = g_strdup_printf("%s%s%s", static_cast<const gchar *>(elem->data),
                                          G_DIR_SEPARATOR_S, filename);
        if (g_file_test(pathname, G_FILE_TEST_EXISTS))
            return pathname;
        g_free(pathname);
    }
    return nullptr;
}

void warn_missing(const gchar *filename)
{
    g_warning(_("Couldn't find pixmap file: %s"), filename);
}

// Decoded pictures by full path, shared by every image made from the same
// file: the window shows one backdrop eight times. They live as long as the
// process, as the images do.
GHashTable *decoded = nullptr;

// The picture's loader from its file name: told the type, the toolkit need
// not sniff the file's contents through the MIME database.
const char *type_from_name(const gchar *path)
{
    gchar *lower = g_ascii_strdown(path, -1);
    const char *type = g_str_has_suffix(lower, ".bmp")   ? "bmp"
                       : g_str_has_suffix(lower, ".png") ? "png"
                                                         : nullptr;
    g_free(lower);
    return type;
}

} // namespace

GdkPixbuf *load_picture(const gchar *path)
{
    const char *type = type_from_name(path);
    if (type == nullptr)
        return gdk_pixbuf_new_from_file(path, nullptr);
    gchar *data = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(path, &data, &length, nullptr))
        return nullptr;
    GdkPixbufLoader *loader = gdk_pixbuf_loader_new_with_type(type, nullptr);
    GdkPixbuf *pixbuf = nullptr;
    if (loader != nullptr) {
        const gboolean written = gdk_pixbuf_loader_write(
            loader, reinterpret_cast<const guchar *>(data), length, nullptr);
        if (gdk_pixbuf_loader_close(loader, nullptr) && written) {
            pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
            if (pixbuf != nullptr)
                g_object_ref(pixbuf);
        }
        g_object_unref(loader);
    }
    g_free(data);
    return pixbuf;
}

namespace {

// The one decoded picture of path, or null when it does not decode.
GdkPixbuf *shared_picture(const gchar *path)
{
    if (decoded == nullptr)
        decoded = g_hash_table_new_full(g_str_hash, g_str_equal, g_free, g_object_unref);
    auto *pixbuf = static_cast<GdkPixbuf *>(g_hash_table_lookup(decoded, path));
    if (pixbuf == nullptr) {
        pixbuf = load_picture(path);
        if (pixbuf != nullptr)
            g_hash_table_insert(decoded, g_strdup(path), pixbuf);
    }
    return pixbuf;
}

#if GTK_CHECK_VERSION(3, 0, 0)
void destroy_surface(gpointer surface)
{
    cairo_surface_destroy(static_cast<cairo_surface_t *>(surface));
}
#endif

#if !GTK_CHECK_VERSION(3, 0, 0)
// Where a true-colour visual keeps a channel of 8 bits, or -1.
int channel_shift(void (*details)(GdkVisual *, guint32 *, gint *, gint *), GdkVisual *visual)
{
    gint shift = 0, precision = 0;
    details(visual, nullptr, &shift, &precision);
    return precision == 8 ? shift : -1;
}

// The picture's pixels on the X server, sent once in plain image requests;
// null where the display is not 24-bit true colour in 32-bit pixels, or the
// picture has transparency or is too large to ask the server to hold.
// GTK+ 2 would otherwise send a pixel buffer's image through its
// shared-memory scratch images at every exposure of every image of it, and
// eight images fill them all on the first frame.
GdkPixmap *server_picture(GdkPixbuf *pixbuf)
{
    // A server short of memory ends the program over a pixmap it cannot
    // make: none larger than this is asked for.
    constexpr int kLargestPixels = 1 << 20;
    GdkVisual *visual = gdk_visual_get_system();
    const int red = channel_shift(gdk_visual_get_red_pixel_details, visual);
    const int green = channel_shift(gdk_visual_get_green_pixel_details, visual);
    const int blue = channel_shift(gdk_visual_get_blue_pixel_details, visual);
    const int depth = gdk_visual_get_depth(visual);
    // A 32-bit visual's pixels would need an opaque alpha of their own.
    if (gdk_visual_get_visual_type(visual) != GDK_VISUAL_TRUE_COLOR || depth != 24 || red < 0 ||
        green < 0 || blue < 0 || gdk_pixbuf_get_has_alpha(pixbuf) ||
        gdk_pixbuf_get_n_channels(pixbuf) != 3 || gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
        return nullptr;
    const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
    if (width > kLargestPixels / height)
        return nullptr;
    // Rows sent at a time: a bounded buffer, whatever the picture's size.
    constexpr int kStripBytes = 16 * 1024;
    const int strip = MAX(1, MIN(height, kStripBytes / (4 * width)));
    Display *display = GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
    XImage *image = XCreateImage(display, GDK_VISUAL_XVISUAL(visual), depth, ZPixmap, 0, nullptr,
                                 width, strip, 32, 0);
    if (image == nullptr)
        return nullptr;
    // XDestroyImage frees the rows with the C library's free().
    image->data = static_cast<char *>(malloc(static_cast<size_t>(image->bytes_per_line) * strip));
    if (image->data == nullptr || image->bits_per_pixel != 32 ||
        image->byte_order != (G_BYTE_ORDER == G_LITTLE_ENDIAN ? LSBFirst : MSBFirst)) {
        XDestroyImage(image);
        return nullptr;
    }

    GdkPixmap *pixmap = gdk_pixmap_new(nullptr, width, height, depth);
    gdk_drawable_set_colormap(pixmap, gdk_colormap_get_system());
    const Drawable drawable = GDK_PIXMAP_XID(pixmap);
    GC gc = XCreateGC(display, drawable, 0, nullptr);
    const guchar *pixels = gdk_pixbuf_get_pixels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    for (int top = 0; top < height; top += strip) {
        const int rows = MIN(strip, height - top);
        for (int y = 0; y < rows; y++) {
            const guchar *from = pixels + static_cast<gsize>(top + y) * stride;
            auto *to = reinterpret_cast<guint32 *>(image->data +
                                                   std::ptrdiff_t{y} * image->bytes_per_line);
            for (int x = 0; x < width; x++, from += 3)
                to[x] = static_cast<guint32>(from[0]) << red |
                        static_cast<guint32>(from[1]) << green |
                        static_cast<guint32>(from[2]) << blue;
        }
        XPutImage(display, drawable, gc, image, 0, 0, 0, top, width, rows);
    }
    XFreeGC(display, gc);
    XDestroyImage(image);
    return pixmap;
}
#endif

// An image of a decoded picture. GTK 3 draws an image from a cairo surface,
// which it would make of the picture for each image as it first draws it:
// the images of one picture share one surface instead. GTK+ 2's images of
// one picture share one X pixmap where the display allows it.
GtkWidget *picture_image(GdkPixbuf *pixbuf)
{
#if GTK_CHECK_VERSION(3, 0, 0)
    static constexpr char kSurfaceKey[] = "osprine-surface";
    auto *surface =
        static_cast<cairo_surface_t *>(g_object_get_data(G_OBJECT(pixbuf), kSurfaceKey));
    if (surface == nullptr) {
        surface = gdk_cairo_surface_create_from_pixbuf(pixbuf, 1, nullptr);
        g_object_set_data_full(G_OBJECT(pixbuf), kSurfaceKey, surface, destroy_surface);
    }
    return gtk_image_new_from_surface(surface);
#else
    static constexpr char kPixmapKey[] = "osprine-pixmap";
    auto *pixmap = static_cast<GdkPixmap *>(g_object_get_data(G_OBJECT(pixbuf), kPixmapKey));
    if (pixmap == nullptr) {
        pixmap = server_picture(pixbuf);
        if (pixmap == nullptr)
            return gtk_image_new_from_pixbuf(pixbuf);
        g_object_set_data_full(G_OBJECT(pixbuf), kPixmapKey, pixmap, g_object_unref);
    }
    return gtk_image_new_from_pixmap(pixmap, nullptr);
#endif
}

} // namespace

GtkWidget *lookup_widget(GtkWidget *widget, const gchar *widget_name)
{
    for (;;) {
        GtkWidget *parent = nullptr;
        if (GTK_IS_MENU(widget))
            parent = gtk_menu_get_attach_widget(GTK_MENU(widget));
        else
            parent = gtk_widget_get_parent(widget);
        if (parent == nullptr)
            parent =
                static_cast<GtkWidget *>(g_object_get_data(G_OBJECT(widget), "GladeParentKey"));
        if (parent == nullptr)
            break;
        widget = parent;
    }

    auto *found = static_cast<GtkWidget *>(g_object_get_data(G_OBJECT(widget), widget_name));
    if (found == nullptr)
        g_warning("Widget not found: %s", widget_name);
    return found;
}

void add_pixmap_directory(const gchar *directory)
{
    pixmaps_directories = g_list_prepend(pixmaps_directories, g_strdup(directory));
}

GtkWidget *create_pixmap(GtkWidget * /*widget*/, const gchar *filename)
{
    if (filename == nullptr || filename[0] == '\0')
        return gtk_image_new();

    gchar *pathname = find_pixmap_file(filename);
    if (pathname == nullptr) {
        warn_missing(filename);
        return gtk_image_new();
    }

    // A file that does not decode is the image widget's to show as broken.
    GdkPixbuf *pixbuf = shared_picture(pathname);
    GtkWidget *pixmap =
        pixbuf != nullptr ? picture_image(pixbuf) : gtk_image_new_from_file(pathname);
    g_free(pathname);
    return pixmap;
}

GdkPixbuf *create_pixbuf(const gchar *filename)
{
    if (filename == nullptr || filename[0] == '\0')
        return nullptr;

    gchar *pathname = find_pixmap_file(filename);
    if (pathname == nullptr) {
        warn_missing(filename);
        return nullptr;
    }

    GError *error = nullptr;
    GdkPixbuf *pixbuf = gdk_pixbuf_new_from_file(pathname, &error);
    if (pixbuf == nullptr) {
        fprintf(stderr, "Failed to load pixbuf file: %s: %s\n", pathname, error->message);
        g_error_free(error);
    }
    g_free(pathname);
    return pixbuf;
}

void glade_set_atk_action_description(AtkAction *action, const gchar *action_name,
                                      const gchar *description)
{
    const gint n_actions = atk_action_get_n_actions(action);
    for (gint i = 0; i < n_actions; i++) {
        if (g_strcmp0(atk_action_get_name(action, i), action_name) == 0)
            atk_action_set_description(action, i, description);
    }
}
