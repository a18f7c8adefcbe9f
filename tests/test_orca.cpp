// What a blind user hears: Orca, Debian's screen reader, on the accessibility
// bus of a session of the test's own, its speech written to its debug log
// (no speech server), while the program is driven from the keyboard alone.
#include "end_to_end.h"

#include <X11/keysym.h>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <gtk/gtk.h>
#include <unistd.h>

using namespace osprine_test;

namespace {

// How long an utterance may take to come: long, for a busy machine; a test
// waits only as long as it takes.
constexpr std::chrono::milliseconds kUtteranceDeadline = 15s;

// The program's title, spoken as its window becomes active.
constexpr const char *kTitle = "Osprine V1 (Linux)";

// Run by Orca as it starts: no speech server (every utterance is still
// logged), and a debug log written line by line, so that the test can wait
// for each utterance as it comes.
constexpr const char *kCustomizations = R"(import orca.debug
import orca.settings
orca.settings.speechServerFactory = None
orca.settings.speechFactoryModules = []
log = orca.debug.debugFile
log.flush()
orca.debug.debugFile = open(log.name, 'a', buffering=1)
orca.debug.debugLevel = orca.debug.LEVEL_INFO
)";

// Where program is installed; "" where it is not.
std::string path_of(const std::string &program)
{
    std::string path = output_of("command -v " + program + " 2>/dev/null");
    while (!path.empty() && path.back() == '\n')
        path.pop_back();
    return path;
}

class Orca : public EndToEnd {
  protected:
    void SetUp() override
    {
        const std::string orca = path_of("orca"), bus = path_of("dbus-daemon");
        if (orca.empty() || bus.empty())
            GTEST_SKIP() << "Orca cannot run here: the screen reader test needs Debian's orca "
                         << "and dbus packages (scripts/deps test)";
        // A session bus of the test's own, on which the accessibility bus
        // starts when Orca asks for it; Orca's settings in a home of its own.
        setenv("HOME", home_.path().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", home_.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home_.path() + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home_.path() + "/data").c_str(), 1);
        bus_ = std::make_unique<Client>(
            std::vector<std::string>{bus, "--session", "--nofork", "--print-address=1"}, bus_dir_);
        ASSERT_TRUE(wait_until([&] { return bus_->out().find('\n') != std::string::npos; }, 10s))
            << "the session bus did not start: " << bus_->err();
        const std::string address = bus_->out().substr(0, bus_->out().find('\n'));
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

        prefs_.write("orca-customizations.py", kCustomizations);
        log_ = orca_dir_.path() + "/debug.log";
        orca_ = std::make_unique<Client>(
            std::vector<std::string>{orca, "-u", prefs_.path(), "--debug-file", log_}, orca_dir_,
            Client::Options{{"G_DEBUG="}});
        // Orca ends at once where it cannot run (beside another Orca).
        wait_until(
            [&] {
                return spoken().find("Screen reader on.") != std::string::npos ||
                       orca_->wait_exit(0ms) != -1;
            },
            kWindowDeadline);
        if (spoken().find("Screen reader on.") == std::string::npos)
            GTEST_SKIP() << "Orca could not run here (is another Orca running as this user?): "
                         << orca_->out() << orca_->err();
        button_ = push_button();
        ASSERT_FALSE(button_.empty()) << "the accessibility libraries did not name a push button";
#if !GTK_CHECK_VERSION(3, 0, 0)
        // GTK+ 2's accessibility module and its bridge to the bus, as a
        // desktop with a screen reader loads them; GTK 3 has both built in.
        const Client::Options options{{ "GTK_MODULES=gail:atk-bridge" }};
#else
        const Client::Options options{};
#endif
        // The window takes the focus once the program is on the bus: a screen
        // reader hears it become active, as a window manager gives it the focus.
        x_.focus_elsewhere();
        start({program_under_test()}, kWindowDeadline, options);
        ASSERT_TRUE(wait_until([&] { return orca_saw_the_program(); }, 10s))
            << "the program did not show itself on the accessibility bus";
        x_.focus();
    }

    // Whether Orca's log names the program as an application on the bus, in
    // the words of Orca 43 (Debian 12) or of Orca 48 (Debian 13).
    bool orca_saw_the_program() const
    {
        const std::string log = read_file(log_);
        const std::pair<const char *, const char *> kWordings[] = {{"[application | ", "]"},
                                                                   {"[application: '", "']"}};
        return std::any_of(std::begin(kWordings), std::end(kWordings), [&](const auto &w) {
            return log.find(w.first + application() + w.second) != std::string::npos;
        });
    }

    // The program's name on the accessibility bus.
    static std::string application()
    {
        const std::string program = program_under_test();
        return program.substr(program.rfind('/') + 1);
    }

    // What tests/atspi_button.py prints for args, run with the Python that
    // Orca runs on, which has the bus's binding.
    static std::string atspi_button(const std::string &args)
    {
        const std::string orca = read_file(path_of("orca"));
        const std::string python = orca.substr(2, orca.find('\n') - 2);
        const std::string script = OSPRINE_ATSPI_BUTTON;
        return output_of(python + " " + script + " " + args + " 2>/dev/null");
    }

    // The states of the pad's button labelled label, as a screen reader reads
    // them over the bus, after the accessible action, if one is named.
    static std::string button_states(const std::string &label, const std::string &action = "")
    {
        return atspi_button(application() + " " + label + (action.empty() ? "" : " " + action));
    }

    // What Orca calls a push button: "push button" in Orca 43, "button" in
    // Orca 48, which takes its role names from AT-SPI rather than from ATK.
    static std::string push_button()
    {
        std::string name = atspi_button("--role");
        while (!name.empty() && name.back() == '\n')
            name.pop_back();
        return name;
    }

    static bool armed(const std::string &label)
    {
        return (" " + button_states(label) + " ").find(" armed ") != std::string::npos;
    }

    // Every utterance so far, one a line. Orca logs each as 'text' and the
    // voice's settings, {'name': value...}.
    std::string spoken() const
    {
        std::string said;
        const std::string log = read_file(log_);
        const std::string marker = "SPEECH OUTPUT: '";
        for (std::size_t at = log.find(marker); at != std::string::npos;
             at = log.find(marker, at + 1)) {
            const std::size_t start = at + marker.size();
            std::string line = log.substr(start, log.find('\n', start) - start);
            const std::size_t voice = line.rfind("{'");
            if (voice != std::string::npos) {
                line.erase(voice);
                while (!line.empty() && line.back() == ' ')
                    line.pop_back();
                if (!line.empty() && line.back() == '\'')
                    line.pop_back();
            }
            said += line + "\n";
        }
        return said;
    }

    // The ways Orca may say text, whose placeholders are filled in: {address},
    // the test's own; {button}, Orca's word for a push button; and
    // {notification}, which begins a notification: Orca 43 speaks the role
    // and the text as one utterance, Orca 48 the role alone and then the text.
    std::vector<std::string> ways_of_saying(const std::string &text) const
    {
        const std::vector<std::pair<std::string, std::vector<std::string>>> placeholders{
            {"{address}", {address()}},
            {"{button}", {button_}},
            {"{notification}", {"notification ", "notification\n"}}};
        std::vector<std::string> ways{text};
        for (const auto &[placeholder, values] : placeholders) {
            std::vector<std::string> filled;
            for (const std::string &way : ways)
                for (const std::string &value : values) {
                    std::string said = way;
                    for (std::size_t at = said.find(placeholder); at != std::string::npos;
                         at = said.find(placeholder, at + value.size()))
                        said.replace(at, placeholder.size(), value);
                    if (std::find(filled.begin(), filled.end(), said) == filled.end())
                        filled.push_back(said);
                }
            ways = filled;
        }
        return ways;
    }

    // Waits until each of texts has been spoken after what was heard before,
    // in any order; from then on, only what follows counts.
    void expect_heard(const std::vector<std::string> &texts)
    {
        std::size_t last = heard_;
        for (const std::string &text : texts) {
            const std::vector<std::string> ways = ways_of_saying(text);
            std::size_t at = std::string::npos, size = 0;
            const bool found = wait_until(
                [&] {
                    const std::string said = spoken();
                    for (const std::string &way : ways) {
                        at = said.find(way, heard_);
                        size = way.size();
                        if (at != std::string::npos)
                            return true;
                    }
                    return false;
                },
                kUtteranceDeadline);
            EXPECT_TRUE(found) << "Orca did not say \"" << ways.front() << "\"; it said:\n"
                               << spoken().substr(heard_);
            if (found)
                last = std::max(last, at + size);
        }
        heard_ = last;
    }

    TempDir home_, bus_dir_, orca_dir_, prefs_;
    std::string log_, button_;
    std::size_t heard_ = 0;
    std::unique_ptr<Client> bus_, orca_;
};

// A keyboard user's step, and what Orca says after it.
struct Step {
    std::function<void(Orca &)> act; // null: none, only listen
    std::vector<std::string> heard;
};

struct Session : NamedCase {
    bool device_listens;
    std::vector<Step> steps;
};

class Hears : public Orca, public ::testing::WithParamInterface<Session> {
  public:
    void type(const std::string &text) { x_.type(text); }
    void key(KeySym key) { x_.key(key); }
    void key_down(KeySym key) { x_.key_down(key); }
    void key_up(KeySym key) { x_.key_up(key); }
    void device_dies() { peer_.reset(); }

  protected:
    std::unique_ptr<Peer> peer_;
};

const Step kStart{nullptr, {std::string(kTitle) + " frame", "Device address text"}};
const Step kTabToJoin{[](Orca &o) {
                          auto &h = static_cast<Hears &>(o);
                          h.type(address());
                          h.key(XK_Tab);
                      },
                      {"JOIN {button}"}};
// After JOIN the focus is on the pad's centre, which says how to drive.
const std::string kCentre = "C {button}";
const std::string kHowToDrive =
    "Drives nothing; hold the Up, Down, Left or Right arrow key to drive that way";

} // namespace

TEST_P(Hears, WhatTheKeyboardDoes)
{
    if (GetParam().device_listens)
        peer_ = std::make_unique<Peer>(address());
    for (const Step &step : GetParam().steps) {
        if (step.act)
            step.act(*this);
        expect_heard(step.heard);
        if (HasFailure())
            return;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orca, Hears,
    ::testing::Values(
        Session{"SpaceOnJoinTheReply",
                true,
                {kStart,
                 kTabToJoin,
                 {[](Orca &o) { static_cast<Hears &>(o).key(XK_space); },
                  {"{notification}Joined {address}. The device replied: Client <--- Server",
                   kCentre, kHowToDrive}}}},
        Session{"SpaceOnJoinWhyNot",
                false,
                {kStart,
                 kTabToJoin,
                 {[](Orca &o) { static_cast<Hears &>(o).key(XK_space); },
                  {"{notification}Could not join {address}: Connection refused. Start osprine "
                   "again to join.",
                   kCentre}}}},
        Session{"TheLostLink",
                true,
                {kStart,
                 {[](Orca &o) {
                      auto &h = static_cast<Hears &>(o);
                      h.type(address());
                      h.key(XK_Return);
                  },
                  {"{notification}Joined {address}."}},
                 {[](Orca &o) { static_cast<Hears &>(o).device_dies(); },
                  {"{notification}The link to {address} was lost: the device closed it. Start "
                   "osprine again to join. The device had replied: Client <--- Server"}}}},
        Session{"TheKeysThatDrive",
                false,
                {kStart,
                 {[](Orca &o) {
                      auto &h = static_cast<Hears &>(o);
                      h.key(XK_Tab);
                      h.key(XK_Tab);
                  },
                  {"A {button}",
                   "Drives forward while held down and stops when let go; or hold the Up arrow "
                   "key"}},
                 {[](Orca &o) { static_cast<Hears &>(o).key(XK_Tab); },
                  {"L {button}", "hold the Left arrow key"}}}},
        Session{
            "HoldingADirection",
            false,
            {kStart,
             kTabToJoin,
             {[](Orca &o) { static_cast<Hears &>(o).key_down(XK_Up); },
              {"{notification}Driving forward"}},
             {[](Orca &o) { static_cast<Hears &>(o).key_up(XK_Up); }, {"{notification}Stopped"}}}}),
    ::testing::PrintToStringParamName());

namespace {

struct Holding : NamedCase {
    void (*hold)(Orca &);
    void (*let_go)(Orca &);
};

class Armed : public Orca, public ::testing::WithParamInterface<Holding> {
  public:
    XDriver &x() { return x_; }
    static std::string act(const std::string &action) { return button_states("A", action); }
};

} // namespace

// Forward's button reads as armed over the bus while any input holds it,
// and no longer once let go.
TEST_P(Armed, WhileAnyInputHoldsADirection)
{
    expect_heard(kStart.heard);
    ASSERT_FALSE(armed("A")) << button_states("A");
    GetParam().hold(*this);
    EXPECT_TRUE(wait_until([&] { return armed("A"); }, 5s)) << button_states("A");
    GetParam().let_go(*this);
    EXPECT_TRUE(wait_until([&] { return !armed("A"); }, 5s)) << button_states("A");
}

INSTANTIATE_TEST_SUITE_P(
    Orca, Armed,
    ::testing::Values(Holding{"Pointer",
                              [](Orca &o) { static_cast<Armed &>(o).x().press(kA.x, kA.y); },
                              [](Orca &o) { static_cast<Armed &>(o).x().release(); }},
                      Holding{"UpKey",
                              [](Orca &o) {
                                  static_cast<Armed &>(o).x().key(XK_Tab);
                                  static_cast<Armed &>(o).x().key_down(XK_Up);
                              },
                              [](Orca &o) { static_cast<Armed &>(o).x().key_up(XK_Up); }},
                      Holding{"AccessibleAction",
                              [](Orca &o) { static_cast<Armed &>(o).act("press"); },
                              [](Orca &o) { static_cast<Armed &>(o).act("release"); }}),
    ::testing::PrintToStringParamName());
