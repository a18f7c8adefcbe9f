// The accessible actions of the pad and JOIN, through ATK in process, with
// the toolkit's accessibility module loaded: they drive as the pointer does.
#include "announce.h"
#include "drive.h"
#include "expected.h"
#include "peer.h"
#include "window_fixture.h"

#include <algorithm>
#include <gdk/gdkkeysyms.h>
#include <vector>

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

// An action asked for while the program was stopped comes without an
// event's time: it is carried out once the program goes on, and drives
// nothing until the window has caught up with what was kept meanwhile.
TEST(AccessibleActions, ActionsKeptWhileStoppedDriveNothing)
{
    build_window();
    gtk_widget_show(window1);
    ASSERT_TRUE(pump_until([] { return gtk_widget_get_mapped(window1); }));
    drive_suspend();
    drive_resume();
    EXPECT_EQ(act(button2, "press"), "");
    EXPECT_EQ(act(button2, "release"), "");
    EXPECT_EQ(act(button6, "click"), "");
    drive_caught_up();
    EXPECT_EQ(act(button2, "press"), std::string(kAdvance) + "\n");
    EXPECT_EQ(act(button2, "release"), std::string(kStop) + "\n");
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

namespace {

bool has_state(GtkWidget *widget, AtkStateType state)
{
    AtkStateSet *states = atk_object_ref_state_set(gtk_widget_get_accessible(widget));
    const bool has = atk_state_set_contains_state(states, state) != 0;
    g_object_unref(states);
    return has;
}

// What the announcement said each time it was shown, beside what the
// entry's description said then; and what ATK's announcement carried.
struct Heard {
    std::vector<std::string> shown, described, announced;
    std::vector<bool> armed;
};

void on_notice_state(AtkObject *notice, gchar *state, gboolean set, gpointer data)
{
    if (std::string(state) != "showing" || !set)
        return;
    auto *heard = static_cast<Heard *>(data);
    heard->shown.emplace_back(atk_object_get_name(notice));
    heard->described.emplace_back(atk_object_get_description(gtk_widget_get_accessible(entry_ip)));
}

void on_announcement(AtkObject * /*object*/, gchar *text, gpointer data)
{
    static_cast<Heard *>(data)->announced.emplace_back(text);
}

void on_armed(AtkObject * /*button*/, gchar *state, gboolean set, gpointer data)
{
    // GTK+ 2's bridge also says it for the pointer and the accessible
    // actions: a repeat tells nothing new.
    std::vector<bool> &armed = static_cast<Heard *>(data)->armed;
    if (std::string(state) == "armed" && (armed.empty() || armed.back() != (set != 0)))
        armed.push_back(set != 0);
}

void listen(Heard *heard)
{
    AtkObject *notice = gtk_widget_get_accessible(announcement());
    g_signal_connect(notice, "state-change", G_CALLBACK(on_notice_state), heard);
    if (g_signal_lookup("announcement", ATK_TYPE_OBJECT) != 0)
        g_signal_connect(notice, "announcement", G_CALLBACK(on_announcement), heard);
}

struct LinkChange : NamedCase {
    bool listening; // a device listens at the address
    PeerScript script;
    size_t states; // how many states the link goes through
};

class Announced : public ::testing::TestWithParam<LinkChange> {};

} // namespace

// Each state of the link is a notification shown anew with its text, the
// entry's description at that moment, whatever has the focus.
TEST_P(Announced, EveryStateOfTheLinkAsANotification)
{
    const LinkChange &c = GetParam();
    build_window();
    show_and_lay_out();
    AtkObject *notice = gtk_widget_get_accessible(announcement());
    EXPECT_EQ(atk_object_get_role(notice), ATK_ROLE_NOTIFICATION);
    EXPECT_FALSE(gtk_widget_get_visible(announcement())) << "shown before anything happened";
    Heard heard;
    listen(&heard);
    std::unique_ptr<Peer> peer;
    if (c.listening)
        peer = std::make_unique<Peer>(address(), c.script);
    gtk_entry_set_text(GTK_ENTRY(entry_ip), address().c_str());
    act(button_join, "press");
    // Every state is announced; the notification shows the newest once the
    // toolkit has told where the focus went, so that JOIN's outcome comes
    // last.
    const bool announces = g_signal_lookup("announcement", ATK_TYPE_OBJECT) != 0;
    ASSERT_TRUE(pump_until(
        [&] {
            return !heard.shown.empty() &&
                   (announces ? heard.announced.size() >= c.states &&
                                    heard.shown.back() == heard.announced.back()
                              : heard.shown.size() >= c.states);
        },
        5s))
        << heard.shown.size() << " shown, " << heard.announced.size() << " announced";
    pump_pending();
    EXPECT_EQ(heard.shown, heard.described);
    EXPECT_EQ(heard.shown.back(), atk_object_get_description(gtk_widget_get_accessible(entry_ip)));
    if (announces) {
        EXPECT_EQ(heard.announced.size(), c.states);
        EXPECT_EQ(heard.announced.front(), "Joining " + address() + "…");
        // Each one shown was announced, in the same order.
        auto next = heard.announced.begin();
        for (const std::string &text : heard.shown) {
            next = std::find(next, heard.announced.end(), text);
            EXPECT_NE(next, heard.announced.end()) << text << " was shown, never announced";
        }
    }
    // Shown, and out of sight: it takes no room.
    EXPECT_TRUE(gtk_widget_get_mapped(announcement()));
    EXPECT_LE(allocation(announcement()).width, 1);
    EXPECT_LE(allocation(announcement()).height, 1);
    AtkStateSet *states = atk_object_ref_state_set(notice);
    EXPECT_TRUE(atk_state_set_contains_state(states, ATK_STATE_SHOWING));
    g_object_unref(states);
}

INSTANTIATE_TEST_SUITE_P(
    Access, Announced,
    ::testing::Values(LinkChange{"Joined", true, {}, 2}, LinkChange{"Refused", false, {}, 2},
                      LinkChange{"Lost",
                                 true,
                                 {PeerScript::Mode::Answer, std::string(kReply), 0,
                                  PeerScript::After::Close},
                                 3}),
    ::testing::PrintToStringParamName());

namespace {

struct Naming : NamedCase {
    const char *language, *spoken;
};

class AddressField : public ::testing::TestWithParam<Naming> {};

} // namespace

TEST_P(AddressField, IsNamedInTheUsersLanguage)
{
    use_language(GetParam().language);
    build_window();
    EXPECT_STREQ(atk_object_get_name(gtk_widget_get_accessible(entry_ip)), GetParam().spoken);
}

INSTANTIATE_TEST_SUITE_P(Access, AddressField,
                         ::testing::Values(Naming{"English", "en", "Device address"},
                                           Naming{"German", "de", "Adresse des Geräts"},
                                           Naming{"French", "fr", "Adresse de l’appareil"}),
                         ::testing::PrintToStringParamName());

TEST(AccessibleNames, TabStopsAreTheFieldJoinTheDirectionsAndTheCentre)
{
    build_window();
    show_and_lay_out();
    for (GtkWidget *button : {button1, button3, button7, button9}) {
        EXPECT_FALSE(gtk_widget_get_can_focus(button)) << gtk_button_get_label(GTK_BUTTON(button));
        // Still in the window and clickable.
        EXPECT_TRUE(has_state(button, ATK_STATE_SENSITIVE));
        EXPECT_EQ(act(button, "click"), "");
    }
    for (GtkWidget *widget : {entry_ip, button_join, button2, button4, button5, button6, button8})
        EXPECT_TRUE(has_state(widget, ATK_STATE_FOCUSABLE)) << gtk_widget_get_name(widget);
}

#if GTK_CHECK_VERSION(3, 0, 0)
TEST(AccessibleNames, JoinShowsItsImage)
{
    build_window();
    show_and_lay_out();
    AtkObject *join = gtk_widget_get_accessible(button_join);
    ASSERT_TRUE(ATK_IS_IMAGE(join));
    gint width = -1, height = -1;
    atk_image_get_image_size(ATK_IMAGE(join), &width, &height);
    gint icon_width = 0, icon_height = 0;
    gtk_icon_size_lookup(GTK_ICON_SIZE_BUTTON, &icon_width, &icon_height);
    EXPECT_EQ(width, icon_width);
    EXPECT_EQ(height, icon_height);
}
#endif

namespace {

struct Hold : NamedCase {
    void (*press)();
    void (*release)();
};

constexpr Holder kKey{Source::Key, 111};
constexpr Holder kPad{Source::Gamepad, 1};

class HeldReported : public ::testing::TestWithParam<Hold> {};

} // namespace

// The held button is armed for assistive technology, and says when it
// starts and stops being so, whatever holds it.
TEST_P(HeldReported, WhileAnyInputHoldsIt)
{
    const Hold &h = GetParam();
    build_window();
    show_and_lay_out();
    Heard heard;
    g_signal_connect(gtk_widget_get_accessible(button2), "state-change", G_CALLBACK(on_armed),
                     &heard);
    EXPECT_FALSE(has_state(button2, ATK_STATE_ARMED));
    h.press();
    EXPECT_TRUE(has_state(button2, ATK_STATE_ARMED));
    EXPECT_TRUE(looks_pressed(button2));
    h.release();
    EXPECT_FALSE(has_state(button2, ATK_STATE_ARMED));
    EXPECT_EQ(heard.armed, (std::vector<bool>{true, false}));
}

INSTANTIATE_TEST_SUITE_P(
    Access, HeldReported,
    ::testing::Values(Hold{"Key", [] { drive_press(Direction::Forward, kKey); },
                           [] { drive_release(Direction::Forward, kKey); }},
                      Hold{"Gamepad", [] { drive_press(Direction::Forward, kPad); },
                           [] { drive_release(Direction::Forward, kPad); }},
                      Hold{"AccessibleAction", [] { act(button2, "press"); },
                           [] { act(button2, "release"); }}),
    ::testing::PrintToStringParamName());
