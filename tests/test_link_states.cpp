// What the window shows of the link, in process against a real peer: while
// JOIN waits, once it has joined or failed, and when the link is lost. The
// console must stay exactly as it always was.
#include "callbacks.h"
#include "peer.h"
#include "window_fixture.h"

#include <memory>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace osprine_test;

namespace {

const std::string kTitle = "Osprine V1 (Linux)";

// Everything the window tells of the link.
struct Shown {
    std::string icon; // the stock id at the end of the entry; "" for none
    std::string text; // the icon's tooltip
    std::string entry_tooltip;
    std::string description; // the entry's, for assistive technology
    std::string title;
    bool join_sensitive = false;
    int pad_sensitive = 0; // how many of the nine buttons
    bool editable = false;
};

std::string taken(gchar *text)
{
    std::string copy = text != nullptr ? text : "";
    g_free(text);
    return copy;
}

Shown shown()
{
    Shown s;
    GtkEntry *entry = GTK_ENTRY(entry_ip);
    s.icon = entry_icon(entry, GTK_ENTRY_ICON_SECONDARY);
    s.text = taken(gtk_entry_get_icon_tooltip_text(entry, GTK_ENTRY_ICON_SECONDARY));
    s.entry_tooltip = taken(gtk_widget_get_tooltip_text(entry_ip));
    const gchar *description = atk_object_get_description(gtk_widget_get_accessible(entry_ip));
    s.description = description != nullptr ? description : "";
    s.title = gtk_window_get_title(GTK_WINDOW(window1));
    s.join_sensitive = gtk_widget_get_sensitive(button_join) != FALSE;
    for (GtkWidget *b :
         {button1, button2, button3, button4, button5, button6, button7, button8, button9})
        s.pad_sensitive += gtk_widget_get_sensitive(b) != FALSE ? 1 : 0;
    s.editable = gtk_editable_get_editable(GTK_EDITABLE(entry_ip)) != FALSE;
    return s;
}

// The state after JOIN: icon and text as given, the text everywhere it
// belongs, JOIN insensitive and the entry fixed for the rest of the run.
void expect_after_join(const Shown &s, const std::string &icon, const std::string &text,
                       const std::string &title)
{
    EXPECT_EQ(s.icon, icon);
    EXPECT_EQ(s.text, text);
    EXPECT_EQ(s.entry_tooltip, text);
    EXPECT_EQ(s.description, text);
    EXPECT_EQ(s.title, title);
    EXPECT_FALSE(s.join_sensitive);
    EXPECT_EQ(s.pad_sensitive, 9);
    EXPECT_FALSE(s.editable);
}

std::string join(const std::string &typed)
{
    gtk_entry_set_text(GTK_ENTRY(entry_ip), typed.c_str());
    return emit(button_join, "pressed");
}

std::string repeated(const std::string &text, int times)
{
    std::string all;
    for (int i = 0; i < times; i++)
        all += text;
    return all;
}

std::string joined(const std::string &reply)
{
    return "Joined " + address() + ". The device replied: " + reply;
}

// The reply as the window shows it: without its final line feed.
std::string shown_reply(const std::string &reply)
{
    return !reply.empty() && reply.back() == '\n' ? reply.substr(0, reply.size() - 1) : reply;
}

// The lost state keeps what the device had replied, if anything.
std::string lost(const std::string &reason, const std::string &reply = "")
{
    return "The link to " + address() + " was lost: " + reason + ". Start osprine again to join." +
           (reply.empty() ? "" : " The device had replied: " + shown_reply(reply));
}

std::string could_not(const std::string &typed, const std::string &reason)
{
    return "Could not join " + typed + ": " + reason + ". Start osprine again to join.";
}

struct Outcome : NamedCase {
    PeerScript script;
    std::string printed; // the reply as the console shows it
    std::string text;    // after "Joined ADDRESS. "
};

class Joined : public ::testing::TestWithParam<Outcome> {};

} // namespace

TEST_P(Joined, ShowsWhatTheDeviceSaid)
{
    const Outcome &o = GetParam();
    build_window();
    show_and_lay_out();
    Peer peer(address(), o.script);
    EXPECT_EQ(join(address()), header(address()) + reply_line(o.printed));
    expect_after_join(shown(), toolkit_icon_name(LinkIcon::Connect),
                      "Joined " + address() + ". " + o.text, kTitle + " – " + address());
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window1)), button5) << "the arrows do not drive";
}

INSTANTIATE_TEST_SUITE_P(
    LinkState, Joined,
    ::testing::Values(
        Outcome{"Reply", {}, std::string(kReply), "The device replied: Client <--- Server "},
        Outcome{"WindowsLineEnd",
                {PeerScript::Mode::Answer, "Ready\r\n"},
                "Ready\r\n",
                "The device replied: Ready"},
        Outcome{"Hostile",
                {PeerScript::Mode::Answer, "\x1b[2Jhi\x9b\n"},
                "\\033[2Jhi\\233\n",
                "The device replied: \\033[2Jhi\\233"},
        Outcome{"Empty",
                {PeerScript::Mode::Answer, "", 0, PeerScript::After::Close},
                "",
                "The device replied: "},
        Outcome{"Silent",
                {PeerScript::Mode::Silent},
                std::string(kGreeting),
                "The device sent no reply."},
        Outcome{"RightToLeftOverride",
                {PeerScript::Mode::Answer, "\xe2\x80\xaeReady"},
                "\\342\\200\\256Ready",
                "The device replied: \\342\\200\\256Ready"},
        // The console shows all the read got; the window as much as fits.
        Outcome{"KibibyteWithoutSpaces",
                {PeerScript::Mode::Answer, std::string(1024, 'x')},
                std::string(1023, 'x'),
                "The device replied: " + std::string(199, 'x') + "…"},
        Outcome{"TwoHundredLineFeeds",
                {PeerScript::Mode::Answer, std::string(200, '\n')},
                repeated("\\012", 199) + "\n",
                "The device replied: " + repeated("\\012", 49) + "\\01…"}),
    CaseName());

namespace {

struct Failure : NamedCase {
    // Why JOIN fails: nothing listens, nothing answers, no socket can be
    // made, or the text names no device.
    enum class How { Refused, NoAnswer, NoSocket, NotADevice } how;
    const char *typed;
    std::string reason;
};

class CouldNotJoin : public ::testing::TestWithParam<Failure> {};

} // namespace

TEST_P(CouldNotJoin, SaysWhyAndThatJoinWorksOnce)
{
    const Failure &f = GetParam();
    build_window();
    show_and_lay_out();
    const std::string typed = f.typed != nullptr ? f.typed : address();
    std::unique_ptr<Peer> backlog;
    if (f.how == Failure::How::NoAnswer)
        backlog = std::make_unique<Peer>(address(), PeerScript{PeerScript::Mode::FullBacklog});
    // Texts that name no device: were one dialled all the same, it would
    // reach no other machine, and 0.0.0.0 would reach this listener.
    std::unique_ptr<SharedListener> anywhere;
    if (f.how == Failure::How::NotADevice) {
        if (!isolate_network())
            GTEST_SKIP() << "cannot make a network of this test's own";
        anywhere = std::make_unique<SharedListener>("127.0.0.1");
    }
    if (f.how == Failure::How::NoSocket && testing_on_wayland())
        GTEST_SKIP() << "GTK 3 under Wayland needs a descriptor for every buffer it draws "
                        "into, and crashes when there is none";
    const std::string printed =
        f.how == Failure::How::NoSocket ? join_without_descriptors(typed) : join(typed);
    EXPECT_EQ(printed,
              header(typed) + (f.how == Failure::How::NoSocket ? "error. 1\n" : "") + kFailedJoin);
    expect_after_join(shown(), toolkit_icon_name(LinkIcon::Error), could_not(typed, f.reason),
                      kTitle);
    EXPECT_EQ(gtk_window_get_focus(GTK_WINDOW(window1)), button5);
    if (anywhere != nullptr) {
        EXPECT_FALSE(anywhere->connected()) << typed << " was dialled";
    }
}

INSTANTIATE_TEST_SUITE_P(
    LinkState, CouldNotJoin,
    ::testing::Values(
        Failure{"Refused", Failure::How::Refused, nullptr, "Connection refused"},
        Failure{"NoAnswer", Failure::How::NoAnswer, nullptr, "no answer within 5 seconds"},
        Failure{"NoSocket", Failure::How::NoSocket, nullptr, "Too many open files"},
        Failure{"NotAnAddress", Failure::How::NotADevice, "127.1", "not an IPv4 address"},
        // Addresses, but of no single device.
        Failure{"ThisMachine", Failure::How::NotADevice, "0.0.0.0",
                "it stands for this network, not for a device"},
        Failure{"ThisNetwork", Failure::How::NotADevice, "0.1.2.3",
                "it stands for this network, not for a device"},
        Failure{"Multicast", Failure::How::NotADevice, "224.0.0.1",
                "it is a multicast address, not a device's"},
        Failure{"LastMulticast", Failure::How::NotADevice, "239.255.255.250",
                "it is a multicast address, not a device's"},
        Failure{"Reserved", Failure::How::NotADevice, "240.0.0.1",
                "it is a reserved or broadcast address, not a device's"},
        Failure{"Broadcast", Failure::How::NotADevice, "255.255.255.255",
                "it is a reserved or broadcast address, not a device's"}),
    CaseName());

// A pasted page of text that names no device: the entry keeps what an
// address can need, and what the window shows of it (escaped, as on the
// console) is cut as a long reply is.
TEST(LinkState, APastedPageIsCutInTheEntryAndInWhatTheWindowShows)
{
    build_window();
    show_and_lay_out();
    const std::string page(1 << 20, '\x01');
    EXPECT_EQ(join(page), header(repeated("\\001", kAddressMostCharacters)) + kFailedJoin);
    const std::string shown_address = repeated("\\001", 49) + "\\00…";
    expect_after_join(shown(), toolkit_icon_name(LinkIcon::Error),
                      could_not(shown_address, "not an IPv4 address"), kTitle);
}

// Seen from a thread of the test while JOIN blocks the window's own: the
// window already says what it is doing, and takes no input.
TEST(LinkState, WhileJoiningTheWindowIsBusyAndTakesNoInput)
{
    build_window();
    show_and_lay_out();
    Peer peer(address(), {PeerScript::Mode::Silent});
    Shown during;
    GdkCursorType cursor = GDK_X_CURSOR;
    std::thread look([&] {
        // The greeting is there: JOIN waits for the reply.
        if (!peer.wait_for_bytes(kGreeting.size(), 5s))
            return;
        during = shown();
        GdkCursor *c = gdk_window_get_cursor(gtk_widget_get_window(window1));
        if (c != nullptr)
            cursor = gdk_cursor_get_cursor_type(c);
    });
    join(address());
    look.join();
    const std::string text = "Joining " + address() + "…";
    EXPECT_EQ(during.icon, toolkit_icon_name(LinkIcon::Joining));
    EXPECT_EQ(during.text, text);
    EXPECT_EQ(during.entry_tooltip, text);
    EXPECT_EQ(during.description, text);
    EXPECT_EQ(during.title, kTitle);
    EXPECT_FALSE(during.join_sensitive);
    EXPECT_FALSE(during.editable);
    // Under Wayland the toolkit knows its cursors by name only.
    if (testing_on_wayland())
        EXPECT_NE(cursor, GDK_X_CURSOR);
    else
        EXPECT_EQ(cursor, GDK_WATCH);
    EXPECT_EQ(during.pad_sensitive, 0);
    // Afterwards the cursor is the window's own again.
    EXPECT_EQ(gdk_window_get_cursor(gtk_widget_get_window(window1)), nullptr);
}

namespace {

struct Loss : NamedCase {
    PeerScript script;
    bool hold; // A is held when the link goes
    std::string reason;
};

class LinkLost : public ::testing::TestWithParam<Loss> {};

} // namespace

// Noticed without any press; the pad still prints.
TEST_P(LinkLost, ShowsWithoutAnyPress)
{
    const Loss &l = GetParam();
    build_window();
    show_and_lay_out();
    Peer peer(address(), l.script);
    EXPECT_EQ(join(address()), header(address()) + reply_line(l.script.reply));
    std::string printed;
    if (l.hold)
        printed = emit(button2, "pressed");
    EXPECT_TRUE(
        pump_until([] { return shown().icon == toolkit_icon_name(LinkIcon::Disconnect); }, 5s))
        << shown().text;
    expect_after_join(shown(), toolkit_icon_name(LinkIcon::Disconnect),
                      lost(l.reason, l.script.reply), kTitle + " – " + address());
    if (l.hold)
        printed += emit(button2, "released");
    printed += tap(button4);
    EXPECT_EQ(printed, (l.hold ? tap_lines(kAdvance) : "") + tap_lines(kLeft));
}

INSTANTIATE_TEST_SUITE_P(
    LinkState, LinkLost,
    ::testing::Values(
        Loss{"ClosedAfterTheReply",
             {PeerScript::Mode::Answer, std::string(kReply), 0, PeerScript::After::Close},
             false,
             "the device closed it"},
        // A device that serves one client at a time tells the next why.
        Loss{"BusyAndClosed",
             {PeerScript::Mode::Answer, "Busy\n", 0, PeerScript::After::Close},
             false,
             "the device closed it"},
        Loss{"ResetAfterTheReply",
             {PeerScript::Mode::Answer, std::string(kReply), 0, PeerScript::After::Reset},
             false,
             "Connection reset by peer"},
        Loss{"ResetWhileADirectionIsHeld",
             {PeerScript::Mode::Answer, std::string(kReply), 0, PeerScript::After::Stay, "",
              kGreeting.size() + kAdvance.size()},
             true,
             "Connection reset by peer"}),
    CaseName());

// What a device sends after its reply is read and dropped: never printed,
// never a stall, and the link stays joined.
TEST(LinkState, AMebibyteAfterTheReplyChangesNothing)
{
    build_window();
    show_and_lay_out();
    Peer peer(address(), {PeerScript::Mode::Answer, std::string(kReply), 0, PeerScript::After::Stay,
                          std::string(std::size_t{1} << 20, 'x')});
    EXPECT_EQ(join(address()), header(address()) + reply_line(kReply));
    // Long enough for all of it to have come and gone.
    pump_until([] { return false; }, 1500ms);
    expect_after_join(shown(), toolkit_icon_name(LinkIcon::Connect),
                      joined(std::string(kReply).substr(0, 19)), kTitle + " – " + address());
    std::string printed = tap(button2);
    EXPECT_EQ(printed, tap_lines(kAdvance));
    EXPECT_TRUE(peer.wait_for_bytes(kGreeting.size() + tap_bytes(kAdvance).size(), 5s));
    EXPECT_EQ(peer.received(), std::string(kGreeting) + tap_bytes(kAdvance));
}

namespace {

struct Language : NamedCase {
    const char *text; // of a JOIN of "127.1"
};

class StateLanguage : public ::testing::TestWithParam<Language> {};

} // namespace

// The window's texts are translated; the console is not.
TEST_P(StateLanguage, TheStateIsToldInTheUsersLanguage)
{
    use_language(GetParam().name);
    build_window();
    EXPECT_EQ(join("127.1"), header("127.1") + kFailedJoin);
    EXPECT_EQ(shown().text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    LinkState, StateLanguage,
    ::testing::Values(Language{"de", "Verbindung mit 127.1 fehlgeschlagen: keine IPv4-Adresse. "
                                     "Starten Sie osprine neu, um sich zu verbinden."},
                      Language{"fr", "Impossible de rejoindre 127.1 : ce n’est pas une adresse "
                                     "IPv4. Relancez osprine pour rejoindre."},
                      Language{"eo", "Could not join 127.1: not an IPv4 address. Start osprine "
                                     "again to join."}),
    CaseName());
