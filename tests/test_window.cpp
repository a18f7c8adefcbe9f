// The main window: widget tree, pad grid, registry, handler order and layout.
#include "callbacks.h"
#include "window_fixture.h"

#include <cstring>

using namespace osprine_test;

namespace {

struct Node {
    const char *name;
    GtkWidget **widget;
    GType (*type)();
    GtkWidget **parent;
};

// Creation order, kinds and parents.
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

struct Pane {
    GtkWidget **paned;
    int position;
    GtkWidget **child1, **child2;
};

const Pane kPanes[] = {
    {&vpaned1, 120, &vpaned2, &table1},
    {&vpaned2, 100, &vpaned3, &image7},
    {&vpaned3, 66, &image9, &hbox4},
};

constexpr auto ESF = static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_SHRINK | GTK_FILL);
constexpr auto EF = static_cast<GtkAttachOptions>(GTK_EXPAND | GTK_FILL);
constexpr auto F = GTK_FILL;

struct GridCell {
    GtkWidget **widget;
    const char *label; // null for pictures
    guint left, right, top, bottom;
    GtkAttachOptions x, y;
};

const GridCell kGrid[] = {
    {&button1, "L/A", 1, 2, 0, 1, ESF, ESF}, {&button4, "L", 1, 2, 1, 2, ESF, ESF},
    {&button7, "L/B", 1, 2, 2, 3, ESF, ESF}, {&button2, "A", 2, 3, 0, 1, ESF, ESF},
    {&button5, "C", 2, 3, 1, 2, ESF, ESF},   {&button8, "B", 2, 3, 2, 3, ESF, ESF},
    {&button3, "R/A", 3, 4, 0, 1, ESF, ESF}, {&button6, "R", 3, 4, 1, 2, ESF, ESF},
    {&button9, "R/B", 3, 4, 2, 3, ESF, ESF}, {&image1, nullptr, 0, 1, 0, 1, EF, F},
    {&image2, nullptr, 0, 1, 1, 2, F, F},    {&image3, nullptr, 0, 1, 2, 3, F, F},
    {&image4, nullptr, 4, 5, 0, 1, EF, F},   {&image5, nullptr, 4, 5, 1, 2, F, F},
    {&image6, nullptr, 4, 5, 2, 3, F, F},
};

GtkWidget **const kPictures[] = {&image9, &image7, &image1, &image2,
                                 &image3, &image4, &image5, &image6};

using Handler = void (*)(GtkButton *, gpointer);

struct Connection {
    GtkWidget **button;
    const char *signal;
    Handler handler;
};

// The order in which create_window1 connects the handlers.
const Connection kConnections[] = {
    {&button_join, "pressed", on_button_join_pressed},
    {&button_join, "released", on_button_join_released},
    {&button1, "pressed", on_button1_pressed},
    {&button1, "released", on_button1_released},
    {&button4, "pressed", on_button4_pressed},
    {&button4, "released", on_button4_released},
    {&button7, "pressed", on_button7_pressed},
    {&button7, "released", on_button7_released},
    {&button2, "pressed", on_button2_pressed},
    {&button2, "released", on_button2_released},
    {&button5, "pressed", on_button5_pressed},
    {&button5, "released", on_button5_released},
    {&button8, "pressed", on_button8_pressed},
    {&button8, "released", on_button8_released},
    {&button3, "pressed", on_button3_pressed},
    {&button3, "released", on_button3_released},
    {&button6, "pressed", on_button6_pressed},
    {&button6, "released", on_button6_released},
    {&button9, "pressed", on_button9_pressed},
    {&button9, "released", on_button9_released},
};

int child_int(GtkWidget *container, GtkWidget *child, const char *property)
{
    int value = 0;
    gtk_container_child_get(GTK_CONTAINER(container), child, property, &value, nullptr);
    return value;
}

} // namespace

TEST(GetEdit, IsNullBeforeTheWindowAndTheEntryAfter)
{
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
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(G_OBJECT_TYPE(widget), node.type());
        EXPECT_EQ(widget->parent, node.parent ? *node.parent : nullptr);
        // Everything inside is shown; the window is left for the caller.
        EXPECT_EQ(GTK_WIDGET_VISIBLE(widget) != 0, widget != window1);
    }
}

TEST(WindowTree, WindowAndConnectionBarSettings)
{
    build_window();
    int width = 0, height = 0;
    gtk_widget_get_size_request(window1, &width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 400);
    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window1)), "Osprine V1 (Linux)");

    for (const Pane &pane : kPanes) {
        GtkPaned *paned = GTK_PANED(*pane.paned);
        EXPECT_EQ(gtk_paned_get_position(paned), pane.position);
        EXPECT_EQ(gtk_paned_get_child1(paned), *pane.child1);
        EXPECT_EQ(gtk_paned_get_child2(paned), *pane.child2);
        EXPECT_EQ(child_int(*pane.paned, *pane.child1, "resize"), FALSE);
        EXPECT_EQ(child_int(*pane.paned, *pane.child1, "shrink"), TRUE);
        EXPECT_EQ(child_int(*pane.paned, *pane.child2, "resize"), TRUE);
        EXPECT_EQ(child_int(*pane.paned, *pane.child2, "shrink"), TRUE);
    }

    EXPECT_TRUE(gtk_box_get_homogeneous(GTK_BOX(hbox4)));
    EXPECT_EQ(gtk_box_get_spacing(GTK_BOX(hbox4)), 0);
    EXPECT_FALSE(gtk_box_get_homogeneous(GTK_BOX(hbox5)));
    EXPECT_EQ(gtk_box_get_spacing(GTK_BOX(hbox5)), 2);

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
        gboolean expand = !p.expand, fill = !p.fill;
        guint padding = 99;
        GtkPackType pack = GTK_PACK_END;
        gtk_box_query_child_packing(GTK_BOX(*p.box), *p.child, &expand, &fill, &padding, &pack);
        EXPECT_EQ(expand, p.expand);
        EXPECT_EQ(fill, p.fill);
        EXPECT_EQ(padding, 0u);
        EXPECT_EQ(pack, GTK_PACK_START);
        EXPECT_EQ(child_int(*p.box, *p.child, "position"), p.position);
    }

    EXPECT_EQ(gtk_entry_get_invisible_char(GTK_ENTRY(entry_ip)), 8226u);
    EXPECT_TRUE(gtk_entry_get_visibility(GTK_ENTRY(entry_ip)));
    EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry_ip)), "");
    EXPECT_EQ(gtk_button_get_label(GTK_BUTTON(button_join)), nullptr);

    gfloat xalign = -1, yalign = -1, xscale = -1, yscale = -1;
    g_object_get(alignment1, "xalign", &xalign, "yalign", &yalign, "xscale", &xscale, "yscale",
                 &yscale, nullptr);
    EXPECT_FLOAT_EQ(xalign, 0.5f);
    EXPECT_FLOAT_EQ(yalign, 0.5f);
    EXPECT_FLOAT_EQ(xscale, 0.0f);
    EXPECT_FLOAT_EQ(yscale, 0.0f);

    gchar *stock = nullptr;
    GtkIconSize size = GTK_ICON_SIZE_INVALID;
    gtk_image_get_stock(GTK_IMAGE(image8), &stock, &size);
    EXPECT_STREQ(stock, "gtk-connect");
    EXPECT_EQ(size, GTK_ICON_SIZE_BUTTON);

    EXPECT_STREQ(gtk_label_get_label(GTK_LABEL(label1)), "JOIN");
    EXPECT_TRUE(gtk_label_get_use_underline(GTK_LABEL(label1)));
}

TEST(WindowTree, PadGrid)
{
    build_window();
    guint rows = 0, columns = 0;
    g_object_get(table1, "n-rows", &rows, "n-columns", &columns, nullptr);
    EXPECT_EQ(rows, 3u);
    EXPECT_EQ(columns, 5u);
    EXPECT_TRUE(gtk_table_get_homogeneous(GTK_TABLE(table1)));
    EXPECT_EQ(g_list_length(GTK_TABLE(table1)->children), G_N_ELEMENTS(kGrid));

    for (const GridCell &cell : kGrid) {
        GtkWidget *widget = *cell.widget;
        SCOPED_TRACE(cell.label ? cell.label : "picture");
        EXPECT_EQ(child_int(table1, widget, "left-attach"), static_cast<int>(cell.left));
        EXPECT_EQ(child_int(table1, widget, "right-attach"), static_cast<int>(cell.right));
        EXPECT_EQ(child_int(table1, widget, "top-attach"), static_cast<int>(cell.top));
        EXPECT_EQ(child_int(table1, widget, "bottom-attach"), static_cast<int>(cell.bottom));
        EXPECT_EQ(child_int(table1, widget, "x-options"), cell.x);
        EXPECT_EQ(child_int(table1, widget, "y-options"), cell.y);
        EXPECT_EQ(child_int(table1, widget, "x-padding"), 0);
        EXPECT_EQ(child_int(table1, widget, "y-padding"), 0);
        if (cell.label) {
            EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(widget)), cell.label);
            EXPECT_TRUE(gtk_button_get_use_underline(GTK_BUTTON(widget)));
        }
    }
}

TEST(WindowTree, HandlersAreConnectedInOrder)
{
    build_window();
    gulong previous = 0;
    for (const Connection &c : kConnections) {
        SCOPED_TRACE(gtk_widget_get_name(*c.button));
        const guint signal = g_signal_lookup(c.signal, GTK_TYPE_BUTTON);
        const gulong id = g_signal_handler_find(
            *c.button,
            static_cast<GSignalMatchType>(G_SIGNAL_MATCH_ID | G_SIGNAL_MATCH_FUNC |
                                          G_SIGNAL_MATCH_DATA),
            signal, 0, nullptr, reinterpret_cast<gpointer>(c.handler), nullptr);
        ASSERT_NE(id, 0u) << c.signal;
        EXPECT_GT(id, previous) << c.signal;
        previous = id;
    }
}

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
        if (*node.widget == window1)
            continue;
        // One reference from the parent, one from the registry.
        EXPECT_EQ(G_OBJECT(*node.widget)->ref_count, 2u) << node.name;
        watched.push_back(*node.widget);
    }
    for (gpointer &widget : watched)
        g_object_add_weak_pointer(G_OBJECT(widget), &widget);

    gtk_widget_destroy(window1);
    pump_pending();
    for (std::size_t i = 0; i < watched.size(); i++)
        EXPECT_EQ(watched[i], nullptr) << kTree[i + 1].name << " outlived its window";
}

TEST(Registry, UnknownNameGivesNullAndOneWarning)
{
    build_window();
    WarningLog log;
    EXPECT_EQ(lookup_widget(button5, "button10"), nullptr);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(log.messages()[0], "Widget not found: button10");
}

TEST(Registry, ClimbFollowsMenusAndTheParentKey)
{
    build_window();
    // A menu climbs to the widget it is attached to.
    GtkWidget *menu = gtk_menu_new();
    gtk_menu_attach_to_widget(GTK_MENU(menu), button2, nullptr);
    GtkWidget *item = gtk_menu_item_new();
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    EXPECT_EQ(lookup_widget(item, "entry_ip"), entry_ip);

    // A widget without a parent climbs through "GladeParentKey".
    GtkWidget *loose = gtk_label_new("x");
    g_object_ref_sink(loose);
    g_object_set_data(G_OBJECT(loose), "GladeParentKey", button9);
    EXPECT_EQ(lookup_widget(loose, "label1"), label1);
    g_object_unref(loose);
}

TEST(Layout, OpensAtExactly400By400WithEveryPictureShown)
{
    build_window();
    // What the children ask for must fit, so that the pictures never push the window.
    GtkRequisition natural{};
    gtk_widget_size_request(vpaned1, &natural);
    EXPECT_LE(natural.width, 400);
    EXPECT_LE(natural.height, 400);

    gtk_widget_show(window1);
    ASSERT_TRUE(pump_until([] {
        return GTK_WIDGET_MAPPED(window1) && table1->allocation.height > 1 &&
               image1->allocation.height > 1;
    }));
    pump_pending();
    EXPECT_EQ(window1->allocation.width, 400);
    EXPECT_EQ(window1->allocation.height, 400);
    int width = 0, height = 0;
    gdk_drawable_get_size(window1->window, &width, &height);
    EXPECT_EQ(width, 400);
    EXPECT_EQ(height, 400);

    EXPECT_EQ(vpaned2->allocation.height, 120);
    EXPECT_EQ(vpaned3->allocation.height, 100);
    EXPECT_EQ(image9->allocation.height, 66);

    for (GtkWidget **picture : kPictures) {
        GtkWidget *image = *picture;
        ASSERT_EQ(gtk_image_get_storage_type(GTK_IMAGE(image)), GTK_IMAGE_PIXBUF);
        GdkPixbuf *pixbuf = gtk_image_get_pixbuf(GTK_IMAGE(image));
        EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), 80);
        EXPECT_EQ(gdk_pixbuf_get_height(pixbuf), 66);
        EXPECT_TRUE(GTK_WIDGET_MAPPED(image));
        EXPECT_GT(image->allocation.width, 0);
        EXPECT_GT(image->allocation.height, 0);
    }

    // Five equal columns of 80 and three equal rows below the top 125 pixels:
    // the end-to-end tests aim the pointer by these.
    for (const GridCell &cell : kGrid) {
        GtkAllocation a = (*cell.widget)->allocation;
        SCOPED_TRACE(cell.label ? cell.label : "picture");
        EXPECT_EQ(a.x, static_cast<int>(80 * cell.left));
        EXPECT_EQ(a.width, 80);
        EXPECT_NEAR(a.y, 125 + 275.0 * cell.top / 3, 1.0);
        EXPECT_NEAR(a.height, 275.0 / 3, 1.0);
    }
    EXPECT_EQ(entry_ip->allocation.x, 0);
    EXPECT_EQ(button_join->allocation.x, 200);
    EXPECT_EQ(hbox4->allocation.y, 71);
    EXPECT_EQ(hbox4->allocation.height, 29);
}

TEST(Layout, MissingPictureGivesEightEmptyImagesAndEightWarnings)
{
    WarningLog log;
    build_window(false);
    ASSERT_EQ(log.messages().size(), 8u);
    for (const std::string &message : log.messages())
        EXPECT_EQ(message, "Couldn't find pixmap file: back2black.bmp");
    for (GtkWidget **picture : kPictures)
        EXPECT_EQ(gtk_image_get_storage_type(GTK_IMAGE(*picture)), GTK_IMAGE_EMPTY);
    // The rest of the window is complete.
    for (const Node &node : kTree)
        EXPECT_EQ(lookup_widget(window1, node.name), *node.widget) << node.name;
}
