// The GTK 3 build on a Wayland compositor of its own, without X: keys come
// from wtype's virtual keyboard, the pointer from osprine-virtual-pointer,
// the focus moves by swaymsg, gamepads are the stand-in's nodes.
#include "client.h"
#include "expected.h"
#include "harness.h"
#include "peer.h"
#include "standin.h"

#include <csignal>
#include <cstdio>
#include <linux/input.h>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace osprine_test;

namespace {

// Keys through a new virtual keyboard. Each call makes one, and the
// compositor loses a key sent at once: a pause of 300 ms comes first.
void wtype(const std::string &arguments)
{
    output_of("wtype -s 300 " + arguments);
}

bool has_window(pid_t pid)
{
    return output_of("swaymsg -t get_tree").find("\"pid\": " + std::to_string(pid) + ",") !=
           std::string::npos;
}

void focus(pid_t pid)
{
    output_of("swaymsg '[pid=" + std::to_string(pid) + "] focus' >/dev/null");
}

class OnWayland : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(testing_on_wayland());
        // A keyboard that stays, as a desk has one: without any, the
        // compositor gives no window the focus.
        keyboard_ = fork();
        ASSERT_GE(keyboard_, 0);
        if (keyboard_ == 0) {
            execlp("wtype", "wtype", "-s", "600000", static_cast<char *>(nullptr));
            _exit(127);
        }
        // A job of its own, as a shell starts it, so that Ctrl-Z stops it.
        ClientOptions options = with_standin();
        options.own_process_group = true;
        client_ =
            std::make_unique<Client>(std::vector<std::string>{program_under_test()}, dir_, options);
        ASSERT_TRUE(wait_until([&] { return has_window(client_->pid()); }, kWindowDeadline))
            << "no window appeared";
        focus(client_->pid());
    }

    void TearDown() override
    {
        if (keyboard_ > 0) {
            kill(keyboard_, SIGKILL);
            waitpid(keyboard_, nullptr, 0);
        }
        if (client_ != nullptr && !stderr_may_hold_output_) {
            EXPECT_EQ(client_->err(), "") << "the program wrote to its standard error";
        }
    }

    // Types the address and Enter into the entry, which has the focus.
    void join(const Peer &peer)
    {
        wtype(peer.address() + " -k Return");
        ASSERT_TRUE(client_->wait_for_output("Receive Message")) << client_->out();
        ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size(), 5s));
    }

    // Holds key for `ms` milliseconds from a thread of its own.
    static std::thread hold(const char *key, int ms)
    {
        return std::thread([key, ms] {
            wtype(std::string("-P ") + key + " -s " + std::to_string(ms) + " -p " + key);
        });
    }

    static std::string stream(const Peer &peer) { return peer.received().substr(kGreeting.size()); }

    // A pointer of its own on the window's spot, where the window lies now
    // (its size follows the text's, as the design's 400 by 400 does);
    // press() and release() its button, and it goes away when it ends.
    class Pointer {
      public:
        Pointer(pid_t window, Spot spot)
        {
            const std::string rect = output_of(
                "swaymsg -t get_tree | python3 -c 'import json,sys\n"
                "def walk(n):\n"
                " if n.get(\"pid\") == " +
                std::to_string(window) +
                ":\n"
                "  r = n[\"rect\"]; print(r[\"x\"], r[\"y\"], r[\"width\"], r[\"height\"])\n"
                " for c in n.get(\"nodes\", []) + n.get(\"floating_nodes\", []): walk(c)\n"
                "walk(json.load(sys.stdin))'");
            int x = 0, y = 0, width = 0, height = 0;
            EXPECT_EQ(sscanf(rect.c_str(), "%d %d %d %d", &x, &y, &width, &height), 4) << rect;
            const std::string command = std::string(OSPRINE_VIRTUAL_POINTER) + " " +
                                        std::to_string(x + spot.x * width / 400) + " " +
                                        std::to_string(y + spot.y * height / 400) + " 1280 1024";
            pipe_ = popen(command.c_str(), "w");
            EXPECT_NE(pipe_, nullptr);
            // The window takes the new pointer up, and it moves.
            std::this_thread::sleep_for(600ms);
        }
        ~Pointer() { gone(); }
        Pointer(const Pointer &) = delete;
        Pointer &operator=(const Pointer &) = delete;

        void press() { say("press\n"); }
        void release() { say("release\n"); }
        // Unplugged, its button down if it is.
        void gone()
        {
            if (pipe_ != nullptr)
                pclose(pipe_);
            pipe_ = nullptr;
        }

      private:
        void say(const char *line)
        {
            if (pipe_ == nullptr)
                return;
            fputs(line, pipe_);
            fflush(pipe_);
        }
        FILE *pipe_ = nullptr;
    };

    void expect_console(const std::string &expected) const
    {
        wait_until([&] { return client_->out().size() >= expected.size(); }, 5s);
        EXPECT_EQ(client_->out(), expected);
    }

    pid_t keyboard_ = -1;
    TempDir dir_;
    std::unique_ptr<Client> client_;
    bool stderr_may_hold_output_ = false;
};

} // namespace

// Enter joins; a held arrow key drives once, however often the toolkit
// repeats it, and stops when let go.
TEST_F(OnWayland, EnterJoinsAndAHeldArrowDrivesUntilLetGo)
{
    Peer peer(address());
    join(peer);
    std::thread held = hold("Up", 1500);
    EXPECT_TRUE(peer.wait_for_bytes(kGreeting.size() + kAdvance.size(), 5s)) << stream(peer);
    held.join();
    EXPECT_TRUE(peer.wait_for_bytes(kGreeting.size() + kAdvance.size() + kStop.size(), 5s));
    EXPECT_EQ(stream(peer), tap_bytes(kAdvance));
    expect_console(header(address()) + reply_line(kReply) + tap_lines(kAdvance));
}

// Space on C (where JOIN leaves the focus) while Up holds takes nothing from
// Up: its release still stops.
TEST_F(OnWayland, SpaceBesideAHeldArrowTakesNothingFromIt)
{
    Peer peer(address());
    join(peer);
    wtype("-P Up -s 400 -P space -s 400 -p Up -s 400 -p space");
    EXPECT_TRUE(peer.wait_for_bytes(kGreeting.size() + tap_bytes(kAdvance).size(), 5s))
        << stream(peer);
    EXPECT_EQ(stream(peer), tap_bytes(kAdvance));
    expect_console(header(address()) + reply_line(kReply) + tap_lines(kAdvance));
}

// Under Wayland no program learns that it was minimised: losing the focus
// stands for it. A held key lets go, and a gamepad drives nothing until the
// window has the focus again and the pad was let go.
TEST_F(OnWayland, LosingTheFocusLetsGoAndKeepsGamepadsOff)
{
    Peer peer(address());
    join(peer);
    Node pad("xbox360");
    ASSERT_TRUE(pad.taken_up(client_->pid()));
    Client other({program_under_test()}, dir_);
    ASSERT_TRUE(wait_until([&] { return has_window(other.pid()); }, kWindowDeadline));

    focus(client_->pid());
    std::thread held = hold("Up", 3000);
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size() + kAdvance.size(), 5s)) << stream(peer);
    focus(other.pid());
    EXPECT_TRUE(peer.wait_for_bytes(kGreeting.size() + kAdvance.size() + kStop.size(), 2s))
        << "the held key still drives without the focus";
    held.join();

    pad.frame({{EV_ABS, ABS_HAT0X, -1}});
    std::this_thread::sleep_for(300ms);
    focus(client_->pid());
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(stream(peer), tap_bytes(kAdvance)) << "the pad drove without the focus";
    // Let go and pressed again, it drives.
    pad.frame({{EV_ABS, ABS_HAT0X, 0}});
    pad.frame({{EV_ABS, ABS_HAT0X, -1}});
    EXPECT_TRUE(
        peer.wait_for_bytes(kGreeting.size() + tap_bytes(kAdvance).size() + kLeft.size(), 5s))
        << stream(peer);
    pad.frame({{EV_ABS, ABS_HAT0X, 0}});
    EXPECT_TRUE(peer.wait_for_bytes(
        kGreeting.size() + tap_bytes(kAdvance).size() + tap_bytes(kLeft).size(), 5s));
    EXPECT_EQ(stream(peer), tap_bytes(kAdvance) + tap_bytes(kLeft));
}

// Keys given while JOIN waits reach nothing once it is over.
TEST_F(OnWayland, KeysGivenWhileJoinWaitsAreDropped)
{
    Peer peer(address(), {PeerScript::Mode::Silent});
    Peer later(address(2));
    wtype(peer.address() + " -k Return");
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size(), 5s));
    wtype("-k Tab -k Up -k Up -P Down -s 200 -p Down");
    ASSERT_TRUE(client_->wait_for_output("Receive Message", 10s)) << client_->out();
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(stream(peer), "");
    // The keys count again now.
    std::thread held = hold("Left", 300);
    held.join();
    EXPECT_TRUE(peer.wait_for_bytes(kGreeting.size() + kLeft.size() + kStop.size(), 5s));
    EXPECT_EQ(stream(peer), tap_bytes(kLeft));
}

// An ending signal lets go first.
TEST_F(OnWayland, TerminatedWhileAKeyHoldsItStopsFirst)
{
    Peer peer(address());
    join(peer);
    std::thread held = hold("Up", 2000);
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size() + kAdvance.size(), 5s)) << stream(peer);
    kill(client_->pid(), SIGTERM);
    const int status = client_->wait_exit(5s);
    held.join();
    ASSERT_NE(status, -1);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_TRUE(peer.wait_for_close(5s));
    EXPECT_EQ(stream(peer), tap_bytes(kAdvance));
    expect_console(header(address()) + reply_line(kReply) + tap_lines(kAdvance));
}

// The compositor goes (a log-out, a crash): what is held stops first, and
// the toolkit's words say why the program ended.
TEST_F(OnWayland, LosingTheCompositorWhileAKeyHoldsStopsTheDevice)
{
    stderr_may_hold_output_ = true;
    Peer peer(address());
    join(peer);
    std::thread held = hold("Up", 2000);
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size() + kAdvance.size(), 5s)) << stream(peer);
    kill_x_server();
    const int status = client_->wait_exit(5s);
    held.join();
    ASSERT_NE(status, -1) << "the program outlived its compositor";
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_TRUE(peer.wait_for_close(5s));
    EXPECT_EQ(stream(peer), tap_bytes(kAdvance)) << client_->err();
    // Whichever of reading, flushing and dispatching found it first.
    EXPECT_NE(client_->err().find("display: Broken pipe"), std::string::npos) << client_->err();
    expect_console(header(address()) + reply_line(kReply) + tap_lines(kAdvance));
}

// A pointer that goes away with its button down (unplugged, the seat's
// last): the toolkit gives no release, and the hold it made lets go at once.
// The next press, of another pointer, drives.
TEST_F(OnWayland, APointerThatGoesAwayHoldingLetsGo)
{
    Peer peer(address());
    join(peer);
    {
        Pointer mouse(client_->pid(), kA);
        mouse.press();
        ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size() + kAdvance.size(), 5s)) << stream(peer);
        mouse.gone();
        EXPECT_TRUE(peer.wait_for_bytes(kGreeting.size() + tap_bytes(kAdvance).size(), 1s))
            << "the hold outlived its pointer: " << stream(peer);
    }
    Pointer another(client_->pid(), kA);
    another.press();
    std::this_thread::sleep_for(300ms);
    another.release();
    EXPECT_TRUE(peer.wait_for_bytes(kGreeting.size() + 2 * tap_bytes(kAdvance).size(), 5s));
    EXPECT_EQ(stream(peer), tap_bytes(kAdvance) + tap_bytes(kAdvance));
}

// A key tapped while the program is stopped (Ctrl-Z) is kept by the
// compositor and read once it goes on: it drives nothing. The next one does.
TEST_F(OnWayland, AKeyTappedWhileStoppedDrivesNothing)
{
    Peer peer(address());
    join(peer);
    kill(client_->pid(), SIGTSTP);
    ASSERT_TRUE(wait_until([&] { return is_stopped(client_->pid()); }, 5s)) << "did not stop";
    wtype("-P Up -s 200 -p Up");
    std::this_thread::sleep_for(1s);
    kill(client_->pid(), SIGCONT);
    ASSERT_TRUE(wait_until([&] { return !is_stopped(client_->pid()); }, 5s));
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(stream(peer), "") << "the key tapped while stopped drove";
    std::thread held = hold("Up", 300);
    held.join();
    EXPECT_TRUE(peer.wait_for_bytes(kGreeting.size() + tap_bytes(kAdvance).size(), 5s));
    EXPECT_EQ(stream(peer), tap_bytes(kAdvance));
}

// A key held down in another window as this one gets the focus: the
// compositor lists it as down, and neither it nor its release drives here.
TEST_F(OnWayland, AKeyPressedInAnotherWindowDrivesNothingHere)
{
    Peer peer(address());
    join(peer);
    Client other({program_under_test()}, dir_);
    ASSERT_TRUE(wait_until([&] { return has_window(other.pid()); }, kWindowDeadline));
    focus(other.pid());
    std::thread held = hold("Up", 2500);
    std::this_thread::sleep_for(1s);
    focus(client_->pid());
    held.join();
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(stream(peer), "") << "a key pressed elsewhere drove";
    hold("Up", 300).join();
    EXPECT_TRUE(peer.wait_for_bytes(kGreeting.size() + tap_bytes(kAdvance).size(), 5s));
    EXPECT_EQ(stream(peer), tap_bytes(kAdvance));
}
