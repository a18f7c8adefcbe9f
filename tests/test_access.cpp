// The accessible actions of the pad and JOIN, through ATK in process, with
// the toolkit's accessibility module loaded: they drive as the pointer does.
#include "expected.h"
#include "peer.h"
#include "window_fixture.h"

using namespace osprine_test;

namespace {

AtkAction *actions_of(GtkWidget *widget)
{
    AtkObject *accessible = gtk_widget_get_accessible(widget);
    EXPECT_TRUE(ATK_IS_ACTION(accessible)) << "the accessibility module is not loaded";
    return ATK_ACTION(accessible);
}

int action_index(GtkWidget *widget, const std::string &name)
{
    AtkAction *action = actions_of(widget);
    for (int i = 0; i < atk_action_get_n_actions(action); i++)
        if (name == atk_action_get_name(action, i))
            return i;
    ADD_FAILURE() << "no action " << name;
    return -1;
}

// Does the named action, as an assistive technology would; what it printed.
std::string act(GtkWidget *widget, const char *name)
{
    AtkAction *actions = actions_of(widget);
    const int index = action_index(widget, name);
    // Only the action itself is captured: a failure's text must not land in
    // what the test compares.
    Capture out(1);
    const gboolean done = atk_action_do_action(actions, index);
    // The toolkit carries the action out when idle.
    pump_pending();
    std::string printed = out.take();
    EXPECT_TRUE(done) << "action " << name << " was refused";
    return printed;
}

const char *description(GtkWidget *widget, const char *name)
{
    return atk_action_get_description(actions_of(widget), action_index(widget, name));
}

} // namespace

TEST(AccessibleActions, PressReleaseAndClickDriveAsThePointerDoes)
{
    build_window();
    gtk_widget_show(window1);
    ASSERT_TRUE(pump_until([] { return gtk_widget_get_mapped(window1); }));

    struct Step {
        GtkWidget **button;
        const char *action;
        std::string printed;
    };
    const Step steps[] = {
        {&button2, "press", std::string(kAdvance) + "\n"},
        {&button2, "release", std::string(kStop) + "\n"},
        {&button2, "click", tap_lines(kAdvance)},
        // A release with nothing pressed stops nothing.
        {&button8, "release", ""},
        {&button8, "press", std::string(kDown) + "\n"},
        // Another direction lets go of the first.
        {&button4, "press", std::string(kStop) + "\n" + std::string(kLeft) + "\n"},
        {&button8, "release", ""},
        {&button4, "release", std::string(kStop) + "\n"},
        {&button6, "click", tap_lines(kRight)},
        {&button5, "press", ""},
        {&button5, "release", ""},
        {&button1, "click", ""},
        {&button9, "press", ""},
        {&button9, "release", ""},
    };
    for (const Step &step : steps)
        EXPECT_EQ(act(*step.button, step.action), step.printed)
            << gtk_widget_get_name(*step.button) << " " << step.action;
}

TEST(AccessibleActions, PressOrClickOnJoinJoinsOnce)
{
    build_window();
    gtk_widget_show(window1);
    ASSERT_TRUE(pump_until([] { return gtk_widget_get_mapped(window1); }));
    Peer peer(address());
    gtk_entry_set_text(GTK_ENTRY(entry_ip), address().c_str());
    EXPECT_EQ(act(button_join, "press"), header(address()) + reply_line(kReply));
    // JOIN works once: it is insensitive from now on, and its actions refused.
    EXPECT_FALSE(gtk_widget_get_sensitive(button_join));
    for (const char *name : {"press", "release", "click"}) {
        Capture out(1);
        const gboolean done =
            atk_action_do_action(actions_of(button_join), action_index(button_join, name));
        pump_pending();
        EXPECT_EQ(out.take(), "") << name;
        EXPECT_FALSE(done) << name;
    }
    EXPECT_EQ(peer.received(), kGreeting);
}

TEST(AccessibleActions, AreDescribedInTheUsersLanguage)
{
    use_language("de");
    build_window();
    EXPECT_STREQ(description(button2, "press"), "Fährt vorwärts los");
    EXPECT_STREQ(description(button2, "release"), "Hält an");
    EXPECT_STREQ(description(button2, "click"), "Fährt kurz vorwärts");
    EXPECT_STREQ(description(button6, "press"), "Fährt nach rechts los");
    EXPECT_STREQ(description(button_join, "click"), "Verbindet mit der eingegebenen Adresse");
}
