// The main window: widget tree, pad layout and behaviour, registry and layout.
#include "announce.h"
#include "callbacks.h"
#include "expected.h"
#include "window_fixture.h"

#include <cstring>
#include <map>

using namespace osprine_test;

namespace {

// One row for a widget of the window. The columns hold the addresses of the global widget
// variables, not their values: the table is filled before any window is built, so a test reads the
// current widget by dereferencing after build_window().
struct Node {
    const char *name;
    GtkWidget **widget;
    // The type function rather than its result, because GTK registers its types at run time.
    GType (*type)();
    // Null marks the top of the tree, which is window1 alone.
    GtkWidget **parent;
};

// Creation order, kinds and parents. GTK 3 deprecated some of the kinds,
// which it still builds.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
const Node kTree[] = {
    {"window1", &window1, gtk_window_get_type, nullptr},
    {"vpaned1", &vpaned1, gtk_vpaned_get_type, &window1},
    {"vpaned2", &vpaned2, gtk_vpaned_get_type, &vpaned1},
    {"vpaned3", &vpaned3, gtk_vpaned_get_type, &vpaned2},
    {"image9", &image9, gtk_image_get_type, &vpaned3},
    {"hbox4", &hbox4, gtk_hbox_get_type, &vpaned3},
    {"entry_ip", &entry_ip, gtk_entry_get_type, &hbox4},
    {"button_join", &button_join, gtk_button_get_type, &hbox4},
    {"alignment1", &alignment1, gtk_alignment_get_type, &button_join},
    {"hbox5", &hbox5, gtk_hbox_get_type, &alignment1},
    {"image8", &image8, gtk_image_get_type, &hbox5},
    {"label1", &label1, gtk_label_get_type, &hbox5},
    {"image7", &image7, gtk_image_get_type, &vpaned2},
    {"table1", &table1, gtk_table_get_type, &vpaned1},
    {"button1", &button1, gtk_button_get_type, &table1},
    {"button4", &button4, gtk_button_get_type, &table1},
    {"button7", &button7, gtk_button_get_type, &table1},
    {"button2", &button2, gtk_button_get_type, &table1},
    {"button5", &button5, gtk_button_get_type, &table1},
    {"button8", &button8, gtk_button_get_type, &table1},
    {"button3", &button3, gtk_button_get_type, &table1},
    {"button6", &button6, gtk_button_get_type, &table1},
    {"button9", &button9, gtk_button_get_type, &table1},
    {"image1", &image1, gtk_image_get_type, &table1},
    {"image2", &image2, gtk_image_get_type, &table1},
    {"image3", &image3, gtk_image_get_type, &table1},
    {"image4", &image4, gtk_image_get_type, &table1},
    {"image5", &image5, gtk_image_get_type, &table1},
    {"image6", &image6, gtk_image_get_type, &table1},
};
G_GNUC_END_IGNORE_DEPRECATIONS

struct Pane {
    // A vertical pane with its upper half in child1 and its lower half in child2; position is the
    // distance in pixels from the pane's top to the handle, so it is also the upper half's height.
    GtkWidget **paned;
    int position;
    GtkWidget **child1, **child2;
};

// The panes nest, so each position splits what the row above gave: 120 pixels for vpaned2, of
// these 100 for vpaned3, of these 66 for image9. The bar in hbox4 gets the rest less the handle,
// 100 - 66 - 5 = 29 with a handle of 5 pixels.
const Pane kPanes[] = {
    {&vpaned1, 120, &vpaned2, &table1},
    {&vpaned2, 100, &vpaned3, &image7},
    {&vpaned3, 66, &image9, &hbox4},
};

// The pictures that show the backdrop. image8 is left out, as it holds JOIN's icon.
GtkWidget **const kPictures[] = {&image9, &image7, &image1, &image2,
                                 &image3, &image4, &image5, &image6};

// The pad as it reads on screen, row by row; "" marks a picture.
const std::vector<std::vector<std::string>> kPadOnScreen = {
    {"", "L/A", "A", "R/A", ""},
    {"", "L", "C", "R", ""},
    {"", "L/B", "B", "R/B", ""},
};

// What pressing and releasing each pad button prints, by its label.
const std::map<std::string, std::string> kPadBehaviour = {
    {"A", tap_lines(kAdvance)},
    {"B", tap_lines(kDown)},
    {"L", tap_lines(kLeft)},
    {"R", tap_lines(kRight)},
    {"C", ""},
    {"L/A", ""},
    {"R/A", ""},
    {"L/B", ""},
    {"R/B", ""},
};

// Reads a property that belongs to the pair of container and child, such as "resize" or
// "position", not to the child alone. It serves integers and booleans alike, since gboolean is an
// int; any other kind of property would not fit the variable passed.
int child_int(GtkWidget *container, GtkWidget *child, const char *property)
{
    int value = 0;
    gtk_container_child_get(GTK_CONTAINER(container), child, property, &value, nullptr);
    return value;
}

} // namespace

TEST(GetEdit, IsNullBeforeTheWindowAndTheEntryAfter)
{
    // This has to come before build_window(), which gives get_edit() an entry to return.
    EXPECT_EQ(get_edit(), nullptr);
    build_window();
    EXPECT_EQ(get_edit(), entry_ip);
    EXPECT_TRUE(GTK_IS_ENTRY(get_edit()));
}

TEST(WindowTree, KindsParentsAndVisibility)
{
    build_window();
    for (const Node &node : kTree) {
        SCOPED_TRACE(node.name);
        GtkWidget *widget = *node.widget;
        // Fatal, because the type and parent checks below would read through a null pointer.
        ASSERT_NE(widget, nullptr);
        // Compares the exact type, so a subclass fails here where a GTK_IS_ check would let it
        // pass.
        EXPECT_EQ(G_OBJECT_TYPE(widget), node.type());
        EXPECT_EQ(gtk_widget_get_parent(widget), node.parent ? *node.parent : nullptr);
        // Everything inside is shown; the window is left for the caller.
        EXPECT_EQ(gtk_widget_get_visible(widget) != 0, widget != window1);
    }
}

TEST(WindowTree, WindowAndConnectionBarSettings)
{
    build_window();
    int width = 0, height = 0;
    // The size asked for, not the one allocated, so the window need not be shown for this.
    gtk_widget_get_size_request(window1, &width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 400);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window1)), "Osprine V1 (Linux)");

    for (const Pane &pane : kPanes) {
        GtkPaned *paned = GTK_PANED(*pane.paned);
        EXPECT_EQ(gtk_paned_get_position(paned), pane.position);
        EXPECT_EQ(gtk_paned_get_child1(paned), *pane.child1);
        EXPECT_EQ(gtk_paned_get_child2(paned), *pane.child2);
        // With resize off above and on below, extra height goes to the lower half; the layout test
        // of a growing window depends on it.
        EXPECT_EQ(child_int(*pane.paned, *pane.child1, "resize"), FALSE);
        // Shrink lets a half become smaller than its child asks for, so the child's wish alone
        // need not move the handle.
        EXPECT_EQ(child_int(*pane.paned, *pane.child1, "shrink"), TRUE);
        EXPECT_EQ(child_int(*pane.paned, *pane.child2, "resize"), TRUE);
        EXPECT_EQ(child_int(*pane.paned, *pane.child2, "shrink"), TRUE);
    }

    EXPECT_TRUE(gtk_box_get_homogeneous(GTK_BOX(hbox4)));
    EXPECT_EQ(gtk_box_get_spacing(GTK_BOX(hbox4)), 0);
    EXPECT_FALSE(gtk_box_get_homogeneous(GTK_BOX(hbox5)));
    EXPECT_EQ(gtk_box_get_spacing(GTK_BOX(hbox5)), 2);

    // How one child is packed in its box; position counts from 0 in packing order.
    struct Packed {
        GtkWidget **box, **child;
        int position;
        gboolean expand, fill;
    };
    const Packed packing[] = {
        {&hbox4, &entry_ip, 0, TRUE, TRUE},
        {&hbox4, &button_join, 1, TRUE, TRUE},
        {&hbox5, &image8, 0, FALSE, FALSE},
        {&hbox5, &label1, 1, FALSE, FALSE},
    };
    for (const Packed &p : packing) {
        // Each variable starts at something other than the value expected, so a query that wrote
        // nothing would fail. For image8, expand and fill start as TRUE and must come back FALSE;
        // padding starts at 99 and must come back 0.
        gboolean expand = !p.expand, fill = !p.fill;
        guint padding = 99;
        GtkPackType pack = GTK_PACK_END;
        gtk_box_query_child_packing(GTK_BOX(*p.box), *p.child, &expand, &fill, &padding, &pack);
        EXPECT_EQ(expand, p.expand);
        EXPECT_EQ(fill, p.fill);
        EXPECT_EQ(padding, 0U);
        EXPECT_EQ(pack, GTK_PACK_START);
        EXPECT_EQ(child_int(*p.box, *p.child, "position"), p.position);
    }

    EXPECT_EQ(gtk_entry_get_invisible_char(GTK_ENTRY(entry_ip)), 8226U);
    // Text is shown as typed; the invisible character would stand in for it only with visibility
    // off.
    EXPECT_TRUE(gtk_entry_get_visibility(GTK_ENTRY(entry_ip)));
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry_ip)), "");
    // JOIN has no label of its own: its icon and text are widgets inside it, held by alignment1
    // and hbox5.
    EXPECT_EQ(gtk_button_get_label(GTK_BUTTON(button_join)), nullptr);

    // The properties range from 0 to 1, so -1 shows up any that was not read. Alignments of 0.5
    // centre hbox5 in the button, and scales of 0 keep it at its own size instead of stretching
    // it.
    gfloat xalign = -1, yalign = -1, xscale = -1, yscale = -1;
    g_object_get(alignment1, "xalign", &xalign, "yalign", &yalign, "xscale", &xscale, "yscale",
                 &yscale, nullptr);
    EXPECT_FLOAT_EQ(xalign, 0.5F);
    EXPECT_FLOAT_EQ(yalign, 0.5F);
    EXPECT_FLOAT_EQ(xscale, 0.0F);
    EXPECT_FLOAT_EQ(yscale, 0.0F);

    GtkIconSize size = GTK_ICON_SIZE_INVALID;
    EXPECT_EQ(image_icon(GTK_IMAGE(image8), &size), toolkit_icon_name(LinkIcon::Connect));
    EXPECT_EQ(size, GTK_ICON_SIZE_BUTTON);

    EXPECT_STREQ(gtk_label_get_label(GTK_LABEL(label1)), "JOIN");
    // The label is read above as raw text, with any mnemonic underscore still in it, so "JOIN"
    // also says that no letter is marked.
    EXPECT_TRUE(gtk_label_get_use_underline(GTK_LABEL(label1)));
}

namespace {

// Two pictures with the same size, layout and pixels.
bool same_pixels(GdkPixbuf *a, GdkPixbuf *b)
{
    // A null on either side counts as different, so two pictures that both failed to load never
    // pass as equal. The sizes and channels must agree before the loop, which uses a's measures to
    // read b's memory.
    if (a == nullptr || b == nullptr || gdk_pixbuf_get_width(a) != gdk_pixbuf_get_width(b) ||
        gdk_pixbuf_get_height(a) != gdk_pixbuf_get_height(b) ||
        gdk_pixbuf_get_n_channels(a) != gdk_pixbuf_get_n_channels(b) ||
        gdk_pixbuf_get_has_alpha(a) != gdk_pixbuf_get_has_alpha(b))
        return false;
    // The bytes of a row that hold pixels: 80 pixels of 3 channels make 240. A row in memory may
    // be longer, padded up to the rowstride.
    const int row = gdk_pixbuf_get_width(a) * gdk_pixbuf_get_n_channels(a);
    // Row by row, since the padding may differ between equal pictures and the last row need not
    // have any. The offset is widened before the multiplication, so that it is not computed as an
    // int.
    for (int y = 0; y < gdk_pixbuf_get_height(a); y++)
        if (memcmp(gdk_pixbuf_get_pixels(a) + std::ptrdiff_t{y} * gdk_pixbuf_get_rowstride(a),
                   gdk_pixbuf_get_pixels(b) + std::ptrdiff_t{y} * gdk_pixbuf_get_rowstride(b),
                   static_cast<std::size_t>(row)) != 0)
            return false;
    return true;
}

} // namespace

// Every icon the program names is in the theme installed (GTK+ 2's stock
// images, or GTK 3's icon theme, whose names change between releases), and
// under GTK 3 the link's are the pictures read at start, which a program
// short of descriptors can still show.
TEST(WindowTree, EveryIconItNamesIsInstalledAndTheLinksAreReadAtStart)
{
    build_window();
    for (LinkIcon icon :
         {LinkIcon::Connect, LinkIcon::Disconnect, LinkIcon::Joining, LinkIcon::Error}) {
        const char *name = toolkit_icon_name(icon);
        ASSERT_NE(name, nullptr);
#if GTK_CHECK_VERSION(3, 0, 0)
        // Only asks whether the theme has the name; nothing is loaded yet. The result is null for
        // an unknown name, hence the check before it is released.
        GtkIconInfo *info = gtk_icon_theme_lookup_icon(gtk_icon_theme_get_default(), name, 16,
                                                       static_cast<GtkIconLookupFlags>(0));
        EXPECT_NE(info, nullptr) << name << " is not in the icon theme";
        if (info != nullptr)
            g_object_unref(info);
        // One entry icon is reused for all four link icons, each replacing the last, so the checks
        // below must follow within the same round.
        toolkit_entry_set_icon(GTK_ENTRY(entry_ip), GTK_ENTRY_ICON_SECONDARY, icon);
        // Stored as a pixbuf, the entry already holds the pixels. Stored as a name, it would have
        // to look them up in the theme when it draws.
        EXPECT_EQ(gtk_entry_get_icon_storage_type(GTK_ENTRY(entry_ip), GTK_ENTRY_ICON_SECONDARY),
                  GTK_IMAGE_PIXBUF)
            << name << " was not read at start";
        // In the entry's text colour, as the toolkit colours a symbolic icon.
        GtkIconInfo *sized = gtk_icon_theme_lookup_icon(gtk_icon_theme_get_default(), name, 16,
                                                        GTK_ICON_LOOKUP_FORCE_SIZE);
        // Fatal, because the load below needs a valid icon info.
        ASSERT_NE(sized, nullptr);
        // The entry's style context supplies the colours, so both pictures are painted for the
        // same widget and state.
        GdkPixbuf *theirs = gtk_icon_info_load_symbolic_for_context(
            sized, gtk_widget_get_style_context(entry_ip), nullptr, nullptr);
        EXPECT_TRUE(same_pixels(
            gtk_entry_get_icon_pixbuf(GTK_ENTRY(entry_ip), GTK_ENTRY_ICON_SECONDARY), theirs))
            << name;
        // Clears only if there is something to clear: the load gives null on failure, which
        // same_pixels() has by then reported as a difference.
        g_clear_object(&theirs);
        g_object_unref(sized);
#else
        // The icon set found stays the factory's, so nothing is released here.
        EXPECT_NE(gtk_icon_factory_lookup_default(name), nullptr) << name << " is no stock image";
#endif
    }
#if GTK_CHECK_VERSION(3, 0, 0)
    // JOIN's, which it greys out while it waits.
    EXPECT_EQ(gtk_image_get_storage_type(GTK_IMAGE(image8)), GTK_IMAGE_GICON);
#endif
}

TEST(WindowTree, EachPadButtonDoesWhatItsLabelSays)
{
    build_window();
    // The label picks the expected output, so a button wired to another's action fails even if all
    // nine actions exist. "A" must print the lines of kAdvance, "C" nothing; a label not in
    // kPadBehaviour makes at() throw, which fails the test.
    for (GtkWidget **button : {&button1, &button2, &button3, &button4, &button5, &button6, &button7,
                               &button8, &button9}) {
        const std::string label = gtk_button_get_label(GTK_BUTTON(*button));
        SCOPED_TRACE(label);
        EXPECT_TRUE(gtk_button_get_use_underline(GTK_BUTTON(*button)));
        EXPECT_EQ(tap(*button), kPadBehaviour.at(label));
    }
}

// Looks up every name in kTree from every widget in it, the window and the starting widget
// included, so a lookup must work from any depth.
TEST(Registry, EveryNameFromEveryWidget)
{
    build_window();
    for (const Node &from : kTree) {
        for (const Node &wanted : kTree) {
            EXPECT_EQ(lookup_widget(*from.widget, wanted.name), *wanted.widget)
                << wanted.name << " from " << from.name;
        }
    }
}

TEST(Registry, HoldsOneReferenceToEachWidgetAndDropsItWithTheWindow)
{
    build_window();
    std::vector<gpointer> watched;
    watched.reserve(G_N_ELEMENTS(kTree));
    for (const Node &node : kTree) {
        // The count below is for widgets with a parent, which the window lacks. As it is the first
        // row of kTree, watched[i] belongs to kTree[i + 1].
        if (*node.widget == window1)
            continue;
        // One reference from the parent, one from the registry.
        EXPECT_EQ(G_OBJECT(*node.widget)->ref_count, 2U) << node.name;
        watched.push_back(*node.widget);
    }
    // GLib keeps the address of each slot and writes null there when its widget goes. So the loop
    // needs a reference, not a copy, and the vector must not grow or move from here on; that is
    // why it is filled first.
    for (gpointer &widget : watched)
        g_object_add_weak_pointer(G_OBJECT(widget), &widget);

    gtk_widget_destroy(window1);
    pump_pending();
    // A slot that is not null means that a reference was left over after the window and its
    // registry had gone.
    for (std::size_t i = 0; i < watched.size(); i++)
        EXPECT_EQ(watched[i], nullptr) << kTree[i + 1].name << " outlived its window";
}

TEST(Registry, UnknownNameGivesNullAndOneWarning)
{
    build_window();
    // Made after the window, so that only the lookup's own warnings are counted.
    WarningLog log;
    EXPECT_EQ(lookup_widget(button5, "button10"), nullptr);
    // Fatal, because the next line reads the first message.
    ASSERT_EQ(log.messages().size(), 1U);
    EXPECT_EQ(log.messages()[0], "Widget not found: button10");
}

TEST(Registry, ClimbFollowsMenusAndTheParentKey)
{
    build_window();
    // A menu climbs to the widget it is attached to.
    GtkWidget *menu = gtk_menu_new();
    // From the item the climb goes to its menu, then to button2, and up through table1 to the
    // window. The entry lies in another branch, so it is found only if the climb gets to the top.
    gtk_menu_attach_to_widget(GTK_MENU(menu), button2, nullptr);
    GtkWidget *item = gtk_menu_item_new();
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    EXPECT_EQ(lookup_widget(item, "entry_ip"), entry_ip);

    // A widget without a parent climbs through "GladeParentKey".
    GtkWidget *loose = gtk_label_new("x");
    // A new label has a floating reference that a container would take over. None does here, so
    // the test takes it and gives it back at the end.
    g_object_ref_sink(loose);
    // The key holds a bare pointer without a reference, so button9 must outlive the lookup.
    g_object_set_data(G_OBJECT(loose), "GladeParentKey", button9);
    EXPECT_EQ(lookup_widget(loose, "label1"), label1);
    g_object_unref(loose);
}

namespace {

// The theme's handle between a pane's halves: 5 pixels in GTK+ 2's, 1 in
// GTK 3's.
int pane_handle()
{
    // Measured on the outermost pane, from the lower edge of vpaned2 to the upper edge of table1:
    // 125 - 0 - 120 = 5. It means something only once the window has been laid out.
    return allocation(table1).y - allocation(vpaned2).y - allocation(vpaned2).height;
}

// The bar keeps the design's height; GTK 3's panes give it at least what
// the theme's entry asks for.
int bar_height()
{
    // 100 - 66 leaves 34, less the handle: 29 with one of 5 pixels, 33 with one of 1. Under GTK 3
    // an entry that asks for 36 would raise the 33 to 36.
    const int designed = 100 - 66 - pane_handle();
    return GTK_CHECK_VERSION(3, 0, 0) ? MAX(designed, wanted_size(hbox4).height) : designed;
}

} // namespace

TEST(Layout, OpensAtExactly400By400WithEveryPictureShown)
{
    build_window();
    // What the children ask for must fit, so that the pictures never push the window.
    const GtkRequisition natural = wanted_size(vpaned1);
    // Checked before the window is shown, on what the children ask for, since a larger request
    // could widen the window past its design.
    EXPECT_LE(natural.width, 400);
    EXPECT_LE(natural.height, 400);

    show_and_lay_out();
    EXPECT_EQ(allocation(window1).width, 400);
    EXPECT_EQ(allocation(window1).height, 400);
    int width = 0, height = 0;
    // The GDK window's size is checked besides the widget's allocation, as the two are kept
    // separately.
    window_size(gtk_widget_get_window(window1), &width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 400);

    EXPECT_EQ(allocation(vpaned2).height, 120);
    EXPECT_EQ(allocation(vpaned3).height, 100);
    EXPECT_EQ(allocation(image9).height, 66);

    for (GtkWidget **picture : kPictures) {
        GtkWidget *image = *picture;
        GdkPixbuf *pixbuf = image_pixels(GTK_IMAGE(image));
        ASSERT_NE(pixbuf, nullptr);
        EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 80);
        EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), 66);
        // image_pixels() hands over a reference, which is dropped here.
        g_object_unref(pixbuf);
        EXPECT_TRUE(gtk_widget_get_mapped(image));
        EXPECT_GT(allocation(image).width, 0);
        EXPECT_GT(allocation(image).height, 0);
    }

    // The entry and JOIN share the bar equally; the end-to-end tests aim by it.
    EXPECT_EQ(allocation(entry_ip).x, 0);
    EXPECT_EQ(allocation(entry_ip).width, 200);
    EXPECT_EQ(allocation(button_join).x, 200);
    EXPECT_EQ(allocation(button_join).width, 200);
    // Counted from the window's top: the backdrop's 66 pixels and then the handle of vpaned3.
    EXPECT_EQ(allocation(hbox4).y, 66 + pane_handle());
    EXPECT_EQ(allocation(hbox4).height, bar_height());
}

TEST(Layout, PadReadsAsDesignedAndEachWidgetFillsItsCell)
{
    build_window();
    show_and_lay_out();
    // Five equal columns of 80 and three equal rows below the pane's handle.
    const int top = 120 + pane_handle();
    // Kept as a fraction, since the height need not divide by three: (400 - 125) / 3 is about
    // 91.67.
    const double row_height = (400 - top) / 3.0;
    // Starts with a mark that is neither a label nor the "" of a picture, so a cell that no widget
    // fills shows up in the final comparison.
    std::vector<std::vector<std::string>> seen(3, std::vector<std::string>(5, "(empty)"));
    GList *children = gtk_container_get_children(GTK_CONTAINER(table1));
    for (GList *c = children; c != nullptr; c = c->next) {
        auto *widget = static_cast<GtkWidget *>(c->data);
        // Takes no room, and is out of sight (the accessibility tests).
        if (widget == announcement())
            continue;
        const GtkAllocation a = allocation(widget);
        const int column = a.x / 80;
        // Half a row is added so that the division rounds to the nearest row. With top 125, a
        // widget at y 216 gives (91 + 45.83) / 91.67 = 1.49, so row 1; without the half it would
        // give 0.99, so row 0.
        const int row = static_cast<int>((a.y - top + row_height / 2) / row_height);
        // Fatal, as the two numbers index the grid below.
        ASSERT_TRUE(column >= 0 && column < 5 && row >= 0 && row < 3) << a.x << "," << a.y;
        SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row));
        EXPECT_EQ(a.x, 80 * column);
        EXPECT_EQ(a.width, 80);
        // Rows may be off by a pixel, because their fractional height is rounded to whole pixels;
        // the columns are exact, as 400 / 5 is 80.
        EXPECT_NEAR(a.y, top + row_height * row, 1.0);
        EXPECT_NEAR(a.height, row_height, 1.0);
        EXPECT_EQ(seen[row][column], "(empty)") << "two widgets in one cell";
        seen[row][column] = GTK_IS_BUTTON(widget) ? gtk_button_get_label(GTK_BUTTON(widget)) : "";
    }
    // The list is the caller's to free, the widgets in it are not.
    g_list_free(children);
    EXPECT_EQ(seen, kPadOnScreen);
}

TEST(Layout, AGrowingWindowGivesTheSpaceToThePad)
{
    build_window();
    show_and_lay_out();
    gtk_window_resize(GTK_WINDOW(window1), 500, 600);
    // The resize is only a request, so the main loop has to run until the new height arrives; the
    // call after it lets the remaining layout work finish.
    ASSERT_TRUE(pump_until([] { return allocation(window1).height == 600; }));
    pump_pending();
    EXPECT_EQ(allocation(image9).height, 66);
    EXPECT_EQ(allocation(hbox4).height, bar_height());
    EXPECT_EQ(allocation(vpaned2).height, 120);
    // All of the extra 200 pixels land here: 600 - 120 - 5 = 475 with a handle of 5, against 275
    // before.
    EXPECT_EQ(allocation(table1).height, 600 - 120 - pane_handle());
    // The width is shared out too: 500 / 5 columns = 100.
    EXPECT_EQ(allocation(button2).width, 100);
}

TEST(Layout, MissingPictureGivesEightEmptyImagesAndEightWarnings)
{
    // Made before the window, since the warnings come while it is being built.
    WarningLog log;
    build_window(false);
    // One warning for each picture, so a failed load does not keep the next picture from trying.
    ASSERT_EQ(log.messages().size(), 8U);
    for (const std::string &message : log.messages())
        EXPECT_EQ(message, "Couldn't find pixmap file: back2black.bmp");
    for (GtkWidget **picture : kPictures)
        EXPECT_EQ(gtk_image_get_storage_type(GTK_IMAGE(*picture)), GTK_IMAGE_EMPTY);
    // The rest of the window is complete.
    for (const Node &node : kTree)
        EXPECT_EQ(lookup_widget(window1, node.name), *node.widget) << node.name;
}

// The eight pictures are one decoded file, with exactly the pixels the
// toolkit's own loading gives; the window's icons too.
TEST(Pictures, OneDecodedBackdropAndTheIconsAsTheThemeLoadsThem)
{
    build_window();
    GdkPixbuf *file =
        gdk_pixbuf_new_from_file(OSPRINE_BUILD_SHARE "/osprine/pixmaps/back2black.bmp", nullptr);
    ASSERT_NE(file, nullptr);
    // Compared by address below: equal copies would fail, only the same object passes.
    const void *shared = image_picture(GTK_IMAGE(image9));
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(gtk_image_get_storage_type(GTK_IMAGE(image9)), kSharedPicture);
    for (GtkWidget *image : {image1, image2, image3, image4, image5, image6, image7, image9})
        EXPECT_EQ(image_picture(GTK_IMAGE(image)), shared) << gtk_widget_get_name(image);
    // The shared picture is turned into a pixbuf for the comparison, with a reference of its own
    // to drop.
    GdkPixbuf *shown = image_pixels(GTK_IMAGE(image9));
    EXPECT_TRUE(same_pixels(shown, file));
    g_object_unref(shown);
    g_object_unref(file);

    // Every size, once the last came after the first frame.
    show_and_lay_out();
    // The result is not checked here; if the wait runs out, the count of four below fails instead.
    // The list is fetched anew and freed on each try, without touching the icons in it.
    pump_until([] {
        GList *icons = gtk_window_get_icon_list(GTK_WINDOW(window1));
        const guint count = g_list_length(icons);
        g_list_free(icons);
        return count > 2;
    });
    GList *icons = gtk_window_get_icon_list(GTK_WINDOW(window1));
    ASSERT_EQ(g_list_length(icons), 4U);
    for (GList *icon = icons; icon != nullptr; icon = icon->next) {
        auto *mine = static_cast<GdkPixbuf *>(icon->data);
        // Loads the theme's icon at the width of the one in hand, so each size is compared with
        // its own counterpart. A failed load gives null, which same_pixels() reports as a
        // difference.
        GdkPixbuf *theirs = gtk_icon_theme_load_icon(gtk_icon_theme_get_default(), OSPRINE_APP_ID,
                                                     gdk_pixbuf_get_width(mine),
                                                     static_cast<GtkIconLookupFlags>(0), nullptr);
        EXPECT_TRUE(same_pixels(mine, theirs)) << gdk_pixbuf_get_width(mine);
        if (theirs != nullptr)
            g_object_unref(theirs);
    }
    g_list_free(icons);
}
