#include "support.h"

#include <cstdio>
#include <glib/gi18n-lib.h>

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

// An image of a decoded picture. GTK 3 draws an image from a cairo surface,
// which it would make of the picture for each image as it first draws it:
// the images of one picture share one surface instead.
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
    return gtk_image_new_from_pixbuf(pixbuf);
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
