// The image search path, making pictures from bare names, and accessible
// action descriptions.
#include "harness.h"
#include "support.h"
#include "toolkit_probe.h"

#include <cstring>
#include <sys/stat.h>

using namespace osprine_test;

namespace {

// The smallest BMP the loader reads: width x height, 24 bits, all black.
std::string bmp(int width, int height)
{
    // BMP rows are padded to a multiple of four bytes. A width of 5 needs 15 bytes, and (15 + 3) &
    // ~3 makes that 16; a width of 4 needs 12 and stays at 12.
    const int stride = (width * 3 + 3) & ~3;
    // The pixels follow 54 bytes of headers, 14 for the file and 40 for the picture, so bmp(2, 3)
    // takes 54 + 8 * 3 = 78 bytes.
    const int size = 54 + stride * height;
    std::string file(static_cast<std::size_t>(size), '\0');
    // Stores a number low byte first, as BMP wants it whatever the host's byte order: put(2, 78,
    // 4) writes 78, 0, 0, 0. Fields not put here keep the zero fill, which means no compression
    // and black pixels.
    auto put = [&](int at, int value, int bytes) {
        for (int i = 0; i < bytes; i++)
            file[static_cast<std::size_t>(at) + static_cast<std::size_t>(i)] =
                static_cast<char>((value >> (8 * i)) & 0xff);
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    return file;
}

// No test takes back a directory it registers, so a name must not come up twice. The counter
// separates names within one process, the process id those of test programs running side by side.
// Callers may count on the three-letter ending.
std::string unique_name(const char *stem)
{
    static int counter = 0;
    return std::string(stem) + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++) +
           ".bmp";
}

struct ImageSize {
    int width, height;
};

// Gives -1 by -1 when the widget holds no picture, so a size check fails instead of crashing. The
// reference that image_pixels returns is dropped here.
ImageSize size_of(GtkWidget *image)
{
    GdkPixbuf *pixbuf = image_pixels(GTK_IMAGE(image));
    if (pixbuf == nullptr)
        return {-1, -1};
    const ImageSize size{gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf)};
    g_object_unref(pixbuf);
    return size;
}

// Takes ownership of a floating image widget and releases it.
struct Owned {
    // Sinking turns the floating reference into one this object owns, and the destructor drops it.
    // A copy would drop it twice, hence the deleted copy operations.
    explicit Owned(GtkWidget *w) : widget(w) { g_object_ref_sink(widget); }
    ~Owned() { g_object_unref(widget); }
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    GtkWidget *widget;
};

} // namespace

// Both directories hold the same name, and the picture sizes differ so that the size tells which
// file was taken.
TEST(PixmapPath, DirectoryRegisteredLastWins)
{
    TempDir older, newer;
    const std::string name = unique_name("both");
    older.write(name, bmp(2, 3));
    newer.write(name, bmp(5, 7));
    add_pixmap_directory(older.path().c_str());
    add_pixmap_directory(newer.path().c_str());

    WarningLog log;
    Owned image(create_pixmap(nullptr, name.c_str()));
    EXPECT_EQ(size_of(image.widget).width, 5);
    EXPECT_EQ(size_of(image.widget).height, 7);

    GdkPixbuf *pixbuf = create_pixbuf(name.c_str());
    ASSERT_NE(pixbuf, nullptr);
    EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 5);
    g_object_unref(pixbuf);
    EXPECT_TRUE(log.messages().empty());
}

TEST(PixmapPath, EarlierDirectoryIsSearchedWhenTheLastLacksTheName)
{
    // The directory without the file is registered last, so it is searched first and the search
    // has to go on past it.
    TempDir holder, empty;
    const std::string name = unique_name("only");
    holder.write(name, bmp(4, 1));
    add_pixmap_directory(holder.path().c_str());
    add_pixmap_directory(empty.path().c_str());

    Owned image(create_pixmap(nullptr, name.c_str()));
    EXPECT_EQ(size_of(image.widget).width, 4);
}

TEST(PixmapPath, SubdirectoryWithTheNameCountsAsFound)
{
    TempDir dir, fallback;
    const std::string name = unique_name("subdir");
    // A good picture waits in the directory registered earlier. If the search passed over
    // subdirectories, the widget would show this one and not the broken-image icon.
    fallback.write(name, bmp(3, 3));
    add_pixmap_directory(fallback.path().c_str());
    ASSERT_EQ(mkdir((dir.path() + "/" + name).c_str(), 0755), 0);
    add_pixmap_directory(dir.path().c_str());

    WarningLog log;
    // The directory is handed to the image widget, which shows its broken-image icon.
    Owned image(create_pixmap(nullptr, name.c_str()));
    GtkIconSize size = GTK_ICON_SIZE_INVALID;
    EXPECT_EQ(image_icon(GTK_IMAGE(image.widget), &size), kBrokenImageIcon);
    EXPECT_TRUE(log.messages().empty());
}

// Opaque pictures may be shown from the X server's copy; one with
// transparency keeps it: its clear pixel stays clear.
TEST(PixmapPath, TransparentPictureKeepsItsAlpha)
{
    TempDir dir;
    std::string name = unique_name("clear");
    // Swaps the ending "bmp" for "png", the format the picture is saved in below.
    name.replace(name.size() - 3, 3, "png");
    // Two pixels in a single row: the eight bytes can be copied in one go, with no row padding to
    // mind.
    GdkPixbuf *file = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 2, 1);
    const guchar rgba[] = {200, 100, 50, 255, 10, 20, 30, 0};
    memcpy(gdk_pixbuf_get_pixels(file), rgba, sizeof rgba);
    const std::string path = dir.path() + "/" + name;
    ASSERT_TRUE(gdk_pixbuf_save(file, path.c_str(), "png", nullptr, nullptr));
    g_object_unref(file);
    add_pixmap_directory(dir.path().c_str());

    Owned image(create_pixmap(nullptr, name.c_str()));
    GdkPixbuf *shown = image_pixels(GTK_IMAGE(image.widget));
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(gdk_pixbuf_get_has_alpha(shown));
    const guchar *pixels = gdk_pixbuf_get_pixels(shown);
    // The opaque pixel must match in all four bytes. Of the clear one only byte 7, its alpha, is
    // compared, since a colour under zero alpha is never seen.
    EXPECT_EQ(memcmp(pixels, rgba, 4), 0);
    EXPECT_EQ(pixels[7], 0);
    g_object_unref(shown);
}

TEST(PixmapPath, MissingOrEmptyNames)
{
    TempDir dir;
    add_pixmap_directory(dir.path().c_str());
    const std::string missing = unique_name("missing");

    struct Case {
        const char *filename;
        std::size_t warnings;
    };
    // A name that is not found warns once; an empty or null name means no picture and warns of
    // nothing.
    const Case cases[] = {{missing.c_str(), 1}, {"", 0}, {nullptr, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filename ? c.filename : "(null)");
        {
            // Each block has its own log, so the warning of the first call is not counted again
            // for the second. For the same names create_pixmap still gives a widget, an empty one,
            // where create_pixbuf gives null.
            WarningLog log;
            Owned image(create_pixmap(nullptr, c.filename));
            EXPECT_EQ(gtk_image_get_storage_type(GTK_IMAGE(image.widget)), GTK_IMAGE_EMPTY);
            ASSERT_EQ(log.messages().size(), c.warnings);
            if (c.warnings) {
                EXPECT_EQ(log.messages()[0], "Couldn't find pixmap file: " + missing);
            }
        }
        {
            WarningLog log;
            EXPECT_EQ(create_pixbuf(c.filename), nullptr);
            ASSERT_EQ(log.messages().size(), c.warnings);
            if (c.warnings) {
                EXPECT_EQ(log.messages()[0], "Couldn't find pixmap file: " + missing);
            }
        }
    }
}

TEST(PixmapPath, UnreadablePictureIsReportedOnStandardError)
{
    TempDir dir;
    const std::string name = unique_name("garbage");
    dir.write(name, "this is not a picture");
    // A trailing slash is kept as it is, so the reported path has two.
    add_pixmap_directory((dir.path() + "/").c_str());

    WarningLog log;
    Capture err(2);
    GdkPixbuf *pixbuf = create_pixbuf(name.c_str());
    const std::string text = err.take();
    EXPECT_EQ(pixbuf, nullptr);
    EXPECT_TRUE(log.messages().empty());

    const std::string prefix = "Failed to load pixbuf file: " + dir.path() + "//" + name + ": ";
    ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
    // One character more than the prefix would be the newline alone, so a reason needs at least
    // two.
    EXPECT_GT(text.size(), prefix.size() + 1) << "the loader's reason is missing";
    EXPECT_EQ(text.back(), '\n');
    // The first newline is also the last character: the report is exactly one line.
    EXPECT_EQ(text.find('\n'), text.size() - 1);
}

// A minimal object with the action interface, holding named actions.
namespace {

struct FakeAction {
    GObject parent;
};
struct FakeActionClass {
    GObjectClass parent;
};

// The two lists run in parallel: descriptions[i] belongs to names[i], so both must have the same
// length.
struct ActionList {
    std::vector<std::string> names;
    std::vector<std::string> descriptions;
};

// The list is attached to the object under the key "actions", and must be there before any
// interface function runs.
ActionList *actions_of(AtkAction *action)
{
    return static_cast<ActionList *>(g_object_get_data(G_OBJECT(action), "actions"));
}

gint fake_n_actions(AtkAction *action)
{
    return static_cast<gint>(actions_of(action)->names.size());
}

// The pointer leads into the list's own string, so it holds only while the list is alive and
// unchanged. The index is not checked; it must be below fake_n_actions.
const gchar *fake_name(AtkAction *action, gint i)
{
    return actions_of(action)->names[static_cast<std::size_t>(i)].c_str();
}

gboolean fake_set_description(AtkAction *action, gint i, const gchar *description)
{
    actions_of(action)->descriptions[static_cast<std::size_t>(i)] = description;
    return TRUE;
}

void fake_action_iface_init(gpointer g_iface, gpointer /*iface_data*/)
{
    auto *iface = static_cast<AtkActionIface *>(g_iface);
    iface->get_n_actions = fake_n_actions;
    iface->get_name = fake_name;
    iface->set_description = fake_set_description;
}

// GObject refuses a second type of the same name, so the type is registered on the first call and
// remembered. The interface is added right then, before any object of the type exists.
GType fake_action_get_type()
{
    static GType type = 0;
    if (type == 0) {
        const GTypeInfo info = {
            sizeof(FakeActionClass), nullptr, nullptr, nullptr, nullptr, nullptr,
            sizeof(FakeAction),      0,       nullptr, nullptr};
        type = g_type_register_static(G_TYPE_OBJECT, "OsprineFakeAction", &info, GTypeFlags(0));
        const GInterfaceInfo action = {fake_action_iface_init, nullptr, nullptr};
        g_type_add_interface_static(type, ATK_TYPE_ACTION, &action);
    }
    return type;
}

} // namespace

// Names match only as a whole and in the same case: "Click" and "click " are left alone, while
// both actions called "click" are described.
TEST(AtkActionDescription, SetsEveryActionOfTheNameAndNoOther)
{
    struct Case {
        std::vector<std::string> names;
        const char *wanted;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"click", "press", "click"}, "click", {"hold", "", "hold"}},
        {{"press", "release"}, "click", {"", ""}},
        {{"Click", "click "}, "click", {"", ""}},
        {{}, "click", {}},
    };
    for (const Case &c : cases) {
        GObject *object = G_OBJECT(g_object_new(fake_action_get_type(), nullptr));
        // One empty description per name, so that the setter has a slot to write to and an
        // untouched action still reads "".
        ActionList list{c.names, std::vector<std::string>(c.names.size())};
        // The object only borrows this local list. It is released at the end of each round, before
        // the list goes.
        g_object_set_data(object, "actions", &list);
        glade_set_atk_action_description(ATK_ACTION(object), c.wanted, "hold");
        EXPECT_EQ(list.descriptions, c.expected);
        g_object_unref(object);
    }
}

// The tests take from the program's standard error only a library's note of
// its platform, whole lines of it: the program's own complaints, and GLib's
// and GTK's warnings and criticals, still fail them.
TEST(PlatformNotes, OnlyALibrarysWholeNoteIsLeftOut)
{
    const std::string note =
        "WARNING: Glycin running without sandbox. Bubblewrap (bwrap) doesn't work in the "
        "environment.\n";
    const std::string warning = "(osprine:42): Gtk-WARNING **: 12:00:00.000: cannot open display\n";
    const std::string critical =
        "(osprine:42): GLib-GObject-CRITICAL **: 12:00:00.000: g_object_unref: assertion failed\n";
    struct Case {
        std::string text, kept;
    };
    // The note is dropped wherever its line stands, even between two criticals or when its final
    // newline is missing. Without its full stop, or with words before it, it stays.
    const Case cases[] = {
        {note, ""},
        {note + warning, warning},
        {critical + note + critical, critical + critical},
        {warning, warning},
        {"Failed to load pixbuf file: x.bmp\n" + note, "Failed to load pixbuf file: x.bmp\n"},
        // Not the whole line, or not at its start: the program's own words.
        {"osprine: " + note, "osprine: " + note},
        {note.substr(0, note.size() - 2) + "\n", note.substr(0, note.size() - 2) + "\n"},
        {note.substr(0, note.size() - 1), ""},
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(without_platform_notes(c.text), c.kept) << c.text;
}
