// What the tests read off widgets, where GTK+ 2 and GTK 3 name it apart.
#ifndef OSPRINE_TESTS_TOOLKIT_PROBE_H
#define OSPRINE_TESTS_TOOLKIT_PROBE_H

#include "toolkit.h"

#include <gtk/gtk.h>
#include <string>

namespace osprine_test {

// What an image shows for a file that does not decode.
constexpr const char *kBrokenImageIcon =
    GTK_CHECK_VERSION(3, 0, 0) ? "image-missing" : "gtk-missing-image";

G_GNUC_BEGIN_IGNORE_DEPRECATIONS

// The name of the icon an entry shows at position: a stock id under GTK+ 2.
inline std::string entry_icon(GtkEntry *entry, GtkEntryIconPosition position)
{
#if GTK_CHECK_VERSION(3, 0, 0)
    // The program shows the link's icons as it read them at start.
    const auto *icon =
        static_cast<const gchar *>(g_object_get_data(G_OBJECT(entry), kShownIconKey));
    if (icon == nullptr)
        icon = gtk_entry_get_icon_name(entry, position);
#else
    const gchar *icon = gtk_entry_get_icon_stock(entry, position);
#endif
    return icon != nullptr ? icon : "";
}

// The name of the icon an image shows, and its size.
inline std::string image_icon(GtkImage *image, GtkIconSize *size)
{
    const gchar *icon = nullptr;
#if GTK_CHECK_VERSION(3, 0, 0)
    // The program shows its icons as it read them at start.
    if (gtk_image_get_storage_type(image) == GTK_IMAGE_GICON) {
        GIcon *gicon = nullptr;
        gtk_image_get_gicon(image, &gicon, size);
        icon = static_cast<const gchar *>(g_object_get_data(G_OBJECT(image), kShownIconKey));
    } else {
        gtk_image_get_icon_name(image, &icon, size);
    }
#else
    gchar *stock = nullptr;
    gtk_image_get_stock(image, &stock, size);
    icon = stock;
#endif
    return icon != nullptr ? icon : "";
}

// How the images of one opaque picture share it on the tests' 24-bit
// display: one cairo surface under GTK 3, one X pixmap under GTK+ 2.
#if GTK_CHECK_VERSION(3, 0, 0)
constexpr GtkImageType kSharedPicture = GTK_IMAGE_SURFACE;
#else
constexpr GtkImageType kSharedPicture = GTK_IMAGE_PIXMAP;
#endif

// What a picture's image holds (the same for every image of one picture),
// or null when it shows no picture.
inline gpointer image_picture(GtkImage *image)
{
#if GTK_CHECK_VERSION(3, 0, 0)
    // Under GTK 3 a cairo surface.
    if (gtk_image_get_storage_type(image) == GTK_IMAGE_SURFACE) {
        cairo_surface_t *surface = nullptr;
        g_object_get(image, "surface", &surface, nullptr);
        cairo_surface_destroy(surface);
        return surface;
    }
#else
    // Under GTK+ 2 an X pixmap where the display allows it.
    if (gtk_image_get_storage_type(image) == GTK_IMAGE_PIXMAP) {
        GdkPixmap *pixmap = nullptr;
        gtk_image_get_pixmap(image, &pixmap, nullptr);
        return pixmap;
    }
#endif
    return gtk_image_get_storage_type(image) == GTK_IMAGE_PIXBUF ? gtk_image_get_pixbuf(image)
                                                                 : nullptr;
}

// A new pixel buffer of the picture an image shows, or null.
inline GdkPixbuf *image_pixels(GtkImage *image)
{
#if GTK_CHECK_VERSION(3, 0, 0)
    if (gtk_image_get_storage_type(image) == GTK_IMAGE_SURFACE) {
        auto *surface = static_cast<cairo_surface_t *>(image_picture(image));
        return gdk_pixbuf_get_from_surface(surface, 0, 0, cairo_image_surface_get_width(surface),
                                           cairo_image_surface_get_height(surface));
    }
#else
    if (gtk_image_get_storage_type(image) == GTK_IMAGE_PIXMAP) {
        auto *pixmap = static_cast<GdkPixmap *>(image_picture(image));
        int width = 0, height = 0;
        gdk_drawable_get_size(pixmap, &width, &height);
        return gdk_pixbuf_get_from_drawable(nullptr, pixmap, nullptr, 0, 0, 0, 0, width, height);
    }
#endif
    auto *pixbuf = static_cast<GdkPixbuf *>(image_picture(image));
    return pixbuf != nullptr ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr;
}

// The size a widget asks for at least.
inline GtkRequisition wanted_size(GtkWidget *widget)
{
    GtkRequisition wanted{};
#if GTK_CHECK_VERSION(3, 0, 0)
    gtk_widget_get_preferred_size(widget, &wanted, nullptr);
#else
    gtk_widget_size_request(widget, &wanted);
#endif
    return wanted;
}

inline bool looks_pressed(GtkWidget *widget)
{
#if GTK_CHECK_VERSION(3, 0, 0)
    return (gtk_widget_get_state_flags(widget) & GTK_STATE_FLAG_ACTIVE) != 0;
#else
    return gtk_widget_get_state(widget) == GTK_STATE_ACTIVE;
#endif
}

inline void window_size(GdkWindow *window, int *width, int *height)
{
#if GTK_CHECK_VERSION(3, 0, 0)
    *width = gdk_window_get_width(window);
    *height = gdk_window_get_height(window);
#else
    gdk_drawable_get_size(window, width, height);
#endif
}

G_GNUC_END_IGNORE_DEPRECATIONS

} // namespace osprine_test

#endif
