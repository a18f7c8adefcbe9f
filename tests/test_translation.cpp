// The window's texts in the shipped languages, its help texts, and its icon.
#include "window_fixture.h"

#include <libintl.h>

using namespace osprine_test;

namespace {

// An aggregate with a base: the first string in each case below fills the base's name, which the
// test hands to use_language(), and the rest fill these fields in order. A new field must be added
// to all three cases at the same place.
struct Texts : NamedCase {
    const char *title;
    const char *join;
    // Pad labels in the order L/A, L, L/B, A, C, B, R/A, R, R/B.
    std::vector<std::string> labels;
    const char *forward_tooltip;
    // Only the part before the file name, with its closing blank, since the test appends
    // "back2black.bmp" to it.
    const char *missing_picture;
};

// Addresses of the global variables and not the widgets themselves, because the variables get
// their widgets only when the window is built. The order runs down each column of the pad and must
// match that of Texts::labels.
GtkWidget **const kPad[] = {&button1, &button4, &button7, &button2, &button5,
                            &button8, &button3, &button6, &button9};

class Translation : public ::testing::TestWithParam<Texts> {};

} // namespace

TEST_P(Translation, WindowShowsTheLanguagesTexts)
{
    // The language is set before the window is built, and the log is open by then too, so that it
    // catches what the building itself reports. Passing false leaves the backdrop unfound, which
    // brings out the warning checked below.
    const Texts &t = GetParam();
    use_language(t.name);
    WarningLog log;
    build_window(false);

    EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(window1)), t.title);
    EXPECT_STREQ(gtk_label_get_label(GTK_LABEL(label1)), t.join);
    std::vector<std::string> labels;
    for (GtkWidget **button : kPad)
        labels.emplace_back(gtk_button_get_label(GTK_BUTTON(*button)));
    EXPECT_EQ(labels, t.labels);

    // The toolkit returns a copy of the tooltip, which the test must free.
    gchar *tooltip = gtk_widget_get_tooltip_text(button2);
    EXPECT_STREQ(tooltip, t.forward_tooltip);
    g_free(tooltip);

    // Stops the test here if nothing was logged, since reading the first element of an empty
    // vector is undefined.
    ASSERT_FALSE(log.messages().empty());
    EXPECT_EQ(log.messages()[0], std::string(t.missing_picture) + "back2black.bmp");

    // Console texts stay as they are.
    WarningLog lookup;
    lookup_widget(window1, "nothing");
    // A log of its own, so the count of one covers this lookup and none of the picture warnings.
    // The wording is the same literal in all three cases.
    ASSERT_EQ(lookup.messages().size(), 1U);
    EXPECT_EQ(lookup.messages()[0], "Widget not found: nothing");
}

INSTANTIATE_TEST_SUITE_P(
    Languages, Translation,
    ::testing::Values(Texts{"de",
                            "Osprine V1 (Linux)",
                            "VERBINDEN",
                            {"L/V", "L", "L/Z", "V", "M", "Z", "R/V", "R", "R/Z"},
                            "Halten, um vorwärts zu fahren, oder die Pfeiltaste nach oben halten",
                            "Bilddatei nicht gefunden: "},
                      Texts{"fr",
                            "Osprine V1 (Linux) – Télécommande",
                            "REJOINDRE",
                            {"G/A", "G", "G/R", "A", "C", "R", "D/A", "D", "D/R"},
                            "Maintenir pour avancer, ou maintenir la flèche haut",
                            "Fichier image introuvable : "},
                      // No catalogue: the texts exactly as written.
                      Texts{"eo",
                            "Osprine V1 (Linux)",
                            "JOIN",
                            {"L/A", "L", "L/B", "A", "C", "B", "R/A", "R", "R/B"},
                            "Hold to drive forward, or hold the Up arrow key",
                            "Couldn't find pixmap file: "}),
    CaseName());

// The two null entries in the table mean different things. A null tooltip is compared, and
// EXPECT_STREQ accepts it only if the widget has none; a null description is skipped, so JOIN's is
// left unchecked.
TEST(Help, JoinAndDirectionsHaveTooltipsAndEveryPadButtonADescription)
{
    build_window();
    struct Help {
        GtkWidget **widget;
        const char *tooltip; // null: none
        const char *description;
    };
    const Help help[] = {
        {&button_join,
         "Connect to the typed address on port 9000; Enter in the address does the same", nullptr},
        {&button1, nullptr, "Not in use"},
        {&button4, "Hold to drive left, or hold the Left arrow key",
         "Drives left while held down and stops when let go; or hold the Left arrow key"},
        {&button7, nullptr, "Not in use"},
        {&button2, "Hold to drive forward, or hold the Up arrow key",
         "Drives forward while held down and stops when let go; or hold the Up arrow key"},
        {&button5, nullptr,
         "Drives nothing; hold the Up, Down, Left or Right arrow key to drive that way"},
        {&button8, "Hold to drive back, or hold the Down arrow key",
         "Drives back while held down and stops when let go; or hold the Down arrow key"},
        {&button3, nullptr, "Not in use"},
        {&button6, "Hold to drive right, or hold the Right arrow key",
         "Drives right while held down and stops when let go; or hold the Right arrow key"},
        {&button9, nullptr, "Not in use"},
    };
    for (const Help &h : help) {
        SCOPED_TRACE(gtk_button_get_label(GTK_BUTTON(*h.widget)));
        gchar *tooltip = gtk_widget_get_tooltip_text(*h.widget);
        EXPECT_STREQ(tooltip, h.tooltip);
        g_free(tooltip);
        if (h.description) {
            // Unlike the tooltip, the accessible object and its description stay the toolkit's
            // own, so nothing is freed here.
            EXPECT_STREQ(atk_object_get_description(gtk_widget_get_accessible(*h.widget)),
                         h.description);
        }
    }
}

TEST(Help, WindowIconComesFromTheShippedThemeInTheSizesWindowManagersShow)
{
    build_window();
    // Reads the widths in the list's own order, so the comparisons below fix the order as well as
    // the sizes. The list belongs to the caller but the pictures in it do not: only the list is
    // freed.
    const auto sizes = [] {
        GList *icons = gtk_window_get_icon_list(GTK_WINDOW(window1));
        std::vector<int> found;
        for (GList *icon = icons; icon != nullptr; icon = icon->next) {
            auto *pixbuf = static_cast<GdkPixbuf *>(icon->data);
            EXPECT_EQ(gdk_pixbuf_get_width(pixbuf), gdk_pixbuf_get_height(pixbuf));
            found.push_back(gdk_pixbuf_get_width(pixbuf));
        }
        g_list_free(icons);
        return found;
    };
    // A title bar's and a window list's at once under GTK+ 2, where they
    // cost the window nothing before it shows; the others, and under GTK 3
    // all, once the window is drawn.
    const std::vector<int> at_start =
        GTK_CHECK_VERSION(3, 0, 0) ? std::vector<int>{} : std::vector<int>{16, 24};
    EXPECT_EQ(sizes(), at_start);
    show_and_lay_out();
    // Ends as soon as the list has grown, from none or from two, so the late sizes must arrive
    // together for the next check to hold. A wait that runs out is not reported here; that check
    // then fails and shows the sizes found.
    pump_until([&] { return sizes().size() > at_start.size(); });
    EXPECT_EQ(sizes(), (std::vector<int>{16, 24, 32, 48}));
    GtkIconInfo *icon = gtk_icon_theme_lookup_icon(gtk_icon_theme_get_default(), OSPRINE_APP_ID, 48,
                                                   static_cast<GtkIconLookupFlags>(0));
    ASSERT_NE(icon, nullptr);
    // The path must lie in the build's own share directory: an icon of the same name installed
    // elsewhere on the machine would not do.
    EXPECT_EQ(std::string(gtk_icon_info_get_filename(icon)),
              OSPRINE_BUILD_SHARE "/icons/hicolor/48x48/apps/" OSPRINE_APP_ID ".png");
    toolkit_icon_info_free(icon);
}
