// The core below the window, in process and without a display: what drive
// sends for every input and mode, the keys' holds, the queue of commands
// that wait for the device, the link to a device that stops reading, and
// the console's bound. The device is the other end of a real socket pair.
#include "console.h"
#include "console_capture.h"
#include "drive.h"
#include "expected.h"
#include "keys.h"
#include "link.h"
#include "named_case.h"
#include "peer.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace osprine_test;
using namespace std::chrono_literals;

namespace {

std::string tokens(std::initializer_list<std::string_view> list)
{
    std::string all;
    for (const std::string_view token : list)
        all += token;
    return all;
}

// A device at the other end of a socket pair, joined: drive's commands go to
// it; what the window would show of a held direction, and the gamepads'
// returns, are recorded.
class Core : public ::testing::Test {
  protected:
    void SetUp() override
    {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair_), 0);
        fcntl(pair_[1], F_SETFL, O_NONBLOCK);
        lost_reason().clear();
        link_begin(pair_[0], [](const char *reason) { lost_reason() = reason; });
        returns() = 0;
        shown().clear();
        buttons().clear();
        drive_set_front_end(&kRecorder);
        keys_set_button_action([](gpointer button, bool pressed) {
            buttons() += std::string(static_cast<const char *>(button)) + (pressed ? "+" : "-");
        });
        console_.take();
    }
    void TearDown() override
    {
        // Every mode left, nothing held: the next test starts stopped.
        drive_joined();
        drive_resume();
        drive_caught_up();
        drive_show();
        drive_end();
        keys_lost();
        keys_regained(KeysDown{});
        keys_set_button_action(nullptr);
        drive_set_front_end(nullptr);
        close(pair_[0]);
        close(pair_[1]);
    }

    // Everything the device has received since the last call.
    std::string wire()
    {
        pump();
        std::string bytes;
        char buf[65536];
        for (ssize_t n; (n = read(pair_[1], buf, sizeof buf)) > 0;)
            bytes.append(buf, static_cast<std::size_t>(n));
        return bytes;
    }

    static void pump()
    {
        while (g_main_context_iteration(nullptr, FALSE)) {}
    }

    // Runs the main loop for ms, as the program would while nothing happens.
    static void pump_for(int ms)
    {
        bool done = false;
        g_timeout_add(
            static_cast<guint>(ms),
            [](gpointer flag) -> gboolean {
                *static_cast<bool *>(flag) = true;
                return G_SOURCE_REMOVE;
            },
            &done);
        while (!done)
            g_main_context_iteration(nullptr, TRUE);
    }

    static std::string &lost_reason()
    {
        static std::string reason;
        return reason;
    }
    static int &returns()
    {
        static int count = 0;
        return count;
    }
    static std::string &shown()
    {
        static std::string text;
        return text;
    }
    static std::string &buttons()
    {
        static std::string text;
        return text;
    }

    static constexpr DriveFrontEnd kRecorder{
        [](Direction, Source, bool held) { shown() += held ? "held " : "free "; },
        [] { returns()++; }, nullptr, nullptr};

    int pair_[2] = {-1, -1};
    ConsoleCapture console_;
};

constexpr Holder kPointer{Source::Pointer, 0};
constexpr Holder kUpKey{Source::Key, 111};
constexpr Holder kPad{Source::Gamepad, 1};

// What happens, in order, and what reaches the device.
struct Step {
    enum class Kind { Press, Release, Hide, Show, Suspend, Resume, JoinBegins, Joined, End } kind;
    Direction direction = Direction::Nowhere;
    Holder by = kPointer;
    std::string sent{}; // what reaches the device after this step
};

struct DriveCase : NamedCase {
    std::vector<Step> steps;
    int returns; // how often gamepads came back
};

class Driving : public Core, public ::testing::WithParamInterface<DriveCase> {};

using K = Step::Kind;
constexpr Direction F = Direction::Forward, L = Direction::Left;

// clang-format off
const DriveCase kDriveCases[] = {
    {{"ANewDirectionStopsTheHeldOneFirst"},
     {{K::Press, F, kPointer, tokens({kAdvance})}, {K::Press, L, kUpKey, tokens({kStop, tokens({kLeft})})},
      {K::Release, F, kPointer}, {K::Release, L, kUpKey, tokens({kStop})}}, 0},
    {{"TheNewestHolderOfADirectionHoldsIt"},
     {{K::Press, F, kPointer, tokens({kAdvance})}, {K::Press, F, kUpKey}, {K::Release, F, kPointer},
      {K::Release, F, kUpKey, tokens({kStop})}}, 0},
    {{"HiddenLetsGoAndPadsWaitUntilShown"},
     {{K::Press, F, kPad, tokens({kAdvance})}, {K::Hide, F, kPad, tokens({kStop})}, {K::Press, L, kPad},
      {K::Show}, {K::Press, L, kPad, tokens({kLeft})}, {K::Release, L, kPad, tokens({kStop})}}, 1},
    {{"SuspendedLetsGoAndPadsWaitUntilResumed"},
     {{K::Press, F, kPad, tokens({kAdvance})}, {K::Suspend, F, kPad, tokens({kStop})}, {K::Press, L, kPad},
      {K::Resume}, {K::Press, L, kPad, tokens({kLeft})}, {K::Release, L, kPad, tokens({kStop})}}, 1},
    {{"HiddenAndSuspendedPadsWaitForBoth"},
     {{K::Hide}, {K::Suspend}, {K::Show}, {K::Press, L, kPad}, {K::Resume},
      {K::Press, L, kPad, tokens({kLeft})}, {K::Release, L, kPad, tokens({kStop})}}, 1},
    {{"SuspendedAndHiddenPadsWaitForBoth"},
     {{K::Suspend}, {K::Hide}, {K::Resume}, {K::Press, L, kPad}, {K::Show},
      {K::Press, L, kPad, tokens({kLeft})}, {K::Release, L, kPad, tokens({kStop})}}, 1},
    {{"ShownTwiceComesBackOnce"},
     {{K::Hide}, {K::Show}, {K::Show}, {K::Resume}}, 1},
    {{"WhileJoinWaitsNothingDrives"},
     {{K::Press, F, kPointer, tokens({kAdvance})}, {K::JoinBegins, F, kPointer, tokens({kStop})},
      {K::Press, L, kUpKey}, {K::Press, L, kPad}, {K::Joined}, {K::Press, L, kUpKey, tokens({kLeft})},
      {K::Release, L, kUpKey, tokens({kStop})}}, 0},
    {{"KeysAndThePointerDriveWhileHidden"},
     {{K::Hide}, {K::Press, F, kPointer, tokens({kAdvance})}, {K::Release, F, kPointer, tokens({kStop})}}, 0},
    {{"TheEndLetsGoForGood"},
     {{K::Press, F, kUpKey, tokens({kAdvance})}, {K::End, F, kUpKey, tokens({kStop})},
      {K::Release, F, kUpKey}}, 0},
};
// clang-format on

} // namespace

TEST_P(Driving, SendsWhatIsHeldAndLetsGoInEveryMode)
{
    std::string expected_console;
    for (const Step &step : GetParam().steps) {
        switch (step.kind) {
        case K::Press:
            drive_press(step.direction, step.by);
            break;
        case K::Release:
            drive_release(step.direction, step.by);
            break;
        case K::Hide:
            drive_hide();
            break;
        case K::Show:
            drive_show();
            break;
        case K::Suspend:
            drive_suspend();
            break;
        case K::Resume:
            drive_resume();
            break;
        case K::JoinBegins:
            drive_join_begins();
            break;
        case K::Joined:
            drive_joined();
            break;
        case K::End:
            drive_end();
            break;
        }
        EXPECT_EQ(wire(), step.sent) << "after step " << &step - GetParam().steps.data();
        for (const std::string &token : decode_stream(step.sent))
            expected_console += token + "\n";
    }
    EXPECT_EQ(returns(), GetParam().returns);
    EXPECT_EQ(console_.take(), expected_console);
    EXPECT_EQ(drive_held(), Direction::Nowhere);
}

INSTANTIATE_TEST_SUITE_P(Drive, Driving, ::testing::ValuesIn(kDriveCases), CaseName());

// A held key or pad shows on its button only after its command went out.
TEST_F(Core, TheWindowShowsAHoldAfterItsCommandIsOut)
{
    static std::string order;
    static int device = -1;
    device = pair_[1];
    order.clear();
    static constexpr DriveFrontEnd kOrder{
        [](Direction, Source, bool held) {
            char buf[64];
            const ssize_t n = read(device, buf, sizeof buf);
            order += std::string(held ? "held after " : "free after ") +
                     std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0) + ";";
        },
        nullptr, nullptr, nullptr};
    drive_set_front_end(&kOrder);
    drive_press(F, kUpKey);
    drive_release(F, kUpKey);
    EXPECT_EQ(order, "held after SIGNAL_ADVANCE;free after SIGNAL_STOP;");
}

// The window hears of each command once, and of none that the end sends.
TEST_F(Core, TheFrontEndIsToldOfEachCommand)
{
    static std::string told;
    told.clear();
    static constexpr DriveFrontEnd kTold{
        nullptr, nullptr,
        [](Direction direction) { told += direction == Direction::Nowhere ? "stop " : "motion "; },
        nullptr};
    drive_set_front_end(&kTold);
    drive_press(F, kPointer);
    drive_press(F, kUpKey);
    drive_press(L, kUpKey);
    drive_release(L, kUpKey);
    drive_press(F, kPad);
    drive_end();
    EXPECT_EQ(told, "motion stop motion stop motion ");
}

namespace {

// A key's press or release, and where it lands.
struct KeyStep {
    enum class Kind { Down, Up, Lost, RegainedAllUp, RegainedWithDown } kind;
    guint16 code = 0;
    KeyTarget target{Direction::Nowhere, nullptr};
};

struct KeyCase : NamedCase {
    std::vector<KeyStep> steps;
    std::string sent;
    std::string buttons; // what the buttons that drive nothing did
};

class KeyHolds : public Core, public ::testing::WithParamInterface<KeyCase> {};

using KS = KeyStep::Kind;
// The keymap with only code's key down.
KeysDown only_down(guint16 code)
{
    KeysDown keys{};
    keys.bits[code / 8] = static_cast<guint8>(1U << (code % 8));
    return keys;
}
constexpr guint16 kUp = 111, kLeftKey = 113, kSpace = 65, kLetter = 38;
const KeyTarget kForward{Direction::Forward, nullptr}, kLeftward{Direction::Left, nullptr},
    kBack{Direction::Back, nullptr}, kOnC{Direction::Nowhere, const_cast<char *>("C")},
    kNoTarget{Direction::Nowhere, nullptr};

// clang-format off
const KeyCase kKeyCases[] = {
    {{"SpaceOnCWhileAnArrowHoldsThenArrowUpFirst"},
     {{KS::Down, kUp, kForward}, {KS::Down, kSpace, kOnC}, {KS::Up, kUp}, {KS::Up, kSpace}},
     tokens({kAdvance, kStop}), "C+C-"},
    {{"SpaceOnCWhileAnArrowHoldsThenSpaceUpFirst"},
     {{KS::Down, kUp, kForward}, {KS::Down, kSpace, kOnC}, {KS::Up, kSpace}, {KS::Up, kUp}},
     tokens({kAdvance, kStop}), "C+C-"},
    {{"ALetterTakesNothingFromTheArrow"},
     {{KS::Down, kUp, kForward}, {KS::Down, kLetter, kNoTarget}, {KS::Up, kLetter},
      {KS::Down, kLetter, kNoTarget}, {KS::Up, kUp}, {KS::Up, kLetter}},
     tokens({kAdvance, kStop}), ""},
    {{"SpaceOnADirectionWhileAnArrowHoldsThenArrowUpFirst"},
     {{KS::Down, kUp, kForward}, {KS::Down, kSpace, kBack}, {KS::Up, kUp}, {KS::Up, kSpace}},
     tokens({kAdvance, kStop, kDown, kStop}), ""},
    {{"SpaceOnADirectionWhileAnArrowHoldsThenSpaceUpFirst"},
     {{KS::Down, kUp, kForward}, {KS::Down, kSpace, kBack}, {KS::Up, kSpace}, {KS::Up, kUp}},
     tokens({kAdvance, kStop, kDown, kStop}), ""},
    {{"SpaceOnTheHeldDirectionGoesOnWithoutANewMotion"},
     {{KS::Down, kUp, kForward}, {KS::Down, kSpace, kForward}, {KS::Up, kUp}, {KS::Up, kSpace}},
     tokens({kAdvance, kStop}), ""},
    {{"RepeatsPressNothing"},
     {{KS::Down, kUp, kForward}, {KS::Down, kUp, kForward}, {KS::Down, kUp, kForward},
      {KS::Up, kUp}, {KS::Up, kUp}},
     tokens({kAdvance, kStop}), ""},
    {{"TwoArrowsTheOlderLetsGoFirst"},
     {{KS::Down, kUp, kForward}, {KS::Down, kLeftKey, kLeftward}, {KS::Up, kUp},
      {KS::Up, kLeftKey}},
     tokens({kAdvance, kStop, kLeft, kStop}), ""},
    {{"LostLetsGoAndRepeatsPressNothingUntilPressedAgain"},
     {{KS::Down, kUp, kForward}, {KS::Down, kSpace, kOnC}, {KS::Lost}, {KS::Down, kUp, kForward},
      {KS::Up, kUp}, {KS::Down, kUp, kForward}, {KS::Up, kUp}, {KS::Up, kSpace}},
     tokens({kAdvance, kStop, kAdvance, kStop}), "C+C-"},
    {{"RegainedWithTheKeyStillDownItsRepeatsPressNothing"},
     {{KS::Down, kUp, kForward}, {KS::Lost}, {KS::RegainedWithDown, kUp}, {KS::Down, kUp, kForward},
      {KS::Up, kUp}},
     tokens({kAdvance, kStop}), ""},
    {{"AKeyThatWentDownElsewhereIsSpentUntilPressedAgain"},
     {{KS::RegainedWithDown, kUp}, {KS::Down, kUp, kForward}, {KS::Up, kUp},
      {KS::Down, kUp, kForward}, {KS::Up, kUp}},
     tokens({kAdvance, kStop}), ""},
    {{"RegainedAfterTheKeyCameUpElsewhereItsNextPressDrives"},
     {{KS::Down, kUp, kForward}, {KS::Lost}, {KS::RegainedAllUp}, {KS::Down, kUp, kForward},
      {KS::Up, kUp}},
     tokens({kAdvance, kStop, kAdvance, kStop}), ""},
};
// clang-format on

} // namespace

TEST_P(KeyHolds, EveryMotionGetsItsStopAndTheStreamAlternates)
{
    for (const KeyStep &step : GetParam().steps) {
        switch (step.kind) {
        case KS::Down:
            key_down(step.code, step.target);
            break;
        case KS::Up:
            key_up(step.code);
            break;
        case KS::Lost:
            keys_lost();
            break;
        case KS::RegainedAllUp:
            keys_regained(KeysDown{});
            break;
        case KS::RegainedWithDown:
            keys_regained(only_down(step.code));
            keys_found_down(only_down(step.code));
            break;
        }
    }
    EXPECT_EQ(wire(), GetParam().sent);
    EXPECT_EQ(drive_held(), Direction::Nowhere) << "a motion nobody holds";
    EXPECT_EQ(buttons(), GetParam().buttons);
}

INSTANTIATE_TEST_SUITE_P(Keys, KeyHolds, ::testing::ValuesIn(kKeyCases), CaseName());

namespace {

// What is queued, and what of the first token goes out.
struct QueueStep {
    enum class Kind { Motion, Stop, Sent } kind;
    std::size_t sent = 0;
};

struct QueueCase : NamedCase {
    std::vector<QueueStep> steps;
    std::string waiting; // what then waits to go out, in order
};

class Queue : public ::testing::TestWithParam<QueueCase> {};

using QS = QueueStep::Kind;

// clang-format off
const QueueCase kQueueCases[] = {
    {{"AMotionNotBegunIsDroppedWithItsStop"},
     {{QS::Motion}, {QS::Stop}}, ""},
    {{"AMotionBegunGoesOutWholeThenItsStop"},
     {{QS::Motion}, {QS::Sent, 3}, {QS::Stop}}, "NAL_ADVANCESIGNAL_STOP"},
    {{"AStopBegunGoesOutFirst"},
     {{QS::Stop}, {QS::Sent, 7}, {QS::Motion}}, "STOPSIGNAL_ADVANCE"},
    {{"ALaterMotionWaitingIsDroppedWithItsStop"},
     {{QS::Motion}, {QS::Sent, 1}, {QS::Stop}, {QS::Motion}, {QS::Stop}},
     "IGNAL_ADVANCESIGNAL_STOP"},
    {{"ManyTapsWhileTheFirstGoesOutKeepOnlyItsStop"},
     {{QS::Motion}, {QS::Sent, 1}, {QS::Stop}, {QS::Motion}, {QS::Stop}, {QS::Motion},
      {QS::Stop}, {QS::Motion}}, "IGNAL_ADVANCESIGNAL_STOPSIGNAL_ADVANCE"},
    {{"WholeTokensLeaveTheQueue"},
     {{QS::Motion}, {QS::Sent, 14}, {QS::Stop}, {QS::Sent, 11}}, ""},
};
// clang-format on

} // namespace

TEST_P(Queue, KeepsTokensWholeAndNoMotionOutlivesItsStop)
{
    CommandQueue queue;
    for (const QueueStep &step : GetParam().steps) {
        switch (step.kind) {
        case QS::Motion:
            queue.motion(OSPRINE_TOKEN_ADVANCE);
            break;
        case QS::Stop:
            queue.stop(OSPRINE_TOKEN_STOP);
            break;
        case QS::Sent:
            queue.sent(step.sent);
            break;
        }
    }
    std::string waiting;
    while (!queue.empty()) {
        std::size_t length = 0;
        const char *bytes = queue.next(&length);
        waiting.append(bytes, length);
        queue.sent(length);
    }
    EXPECT_EQ(waiting, GetParam().waiting);
}

INSTANTIATE_TEST_SUITE_P(Link, Queue, ::testing::ValuesIn(kQueueCases), CaseName());

namespace {

// Fills the socket's buffers towards the device, which reads nothing, so
// that the next token cannot go out whole.
class StalledDevice : public Core {
  protected:
    void SetUp() override
    {
        Core::SetUp();
        const int small = 4096;
        setsockopt(pair_[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        setsockopt(pair_[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }

    // Taps A far more often than the socket holds, the device reading nothing.
    static void tap_until_full()
    {
        for (int taps = 0; taps < 5000; taps++) {
            drive_press(F, kPointer);
            drive_release(F, kPointer);
        }
    }

    // Taps until a motion finds the socket full, the device reading only
    // what lets a waiting stop out: that motion's stop takes it back, and
    // nothing waits while the socket stays full.
    void fill_until_a_motion_waits()
    {
        for (int taps = 0; taps < 5000; taps++) {
            drive_press(F, kPointer);
            const bool motion_waits = !link_flush_now();
            drive_release(F, kPointer);
            if (motion_waits)
                return;
            char some[16];
            while (!link_flush_now() && read(pair_[1], some, sizeof some) > 0)
                pump();
        }
        FAIL() << "the socket never filled";
    }

    // Runs the main loop until the link is lost or until deadline; a wake-up
    // of the test's own ends a wait that nothing else times.
    static void wait_until_lost(std::chrono::steady_clock::time_point deadline)
    {
        const guint wake = g_timeout_add(
            50, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
        while (lost_reason().empty() && std::chrono::steady_clock::now() < deadline)
            g_main_context_iteration(nullptr, TRUE);
        g_source_remove(wake);
    }

    // The device reads again: what it gets ends in the motion held now, and
    // the release sends that motion's stop alone.
    void expect_the_held_motion_then_its_stop(const char *why)
    {
        std::vector<std::string> got = read_tokens();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back(), kAdvance) << why;
        drive_release(F, kPointer);
        got = read_tokens();
        ASSERT_EQ(got.size(), 1U);
        EXPECT_EQ(got[0], kStop);
    }

    // The tokens the device reads once it reads again.
    std::vector<std::string> read_tokens()
    {
        std::string bytes;
        for (int i = 0; i < 100; i++) {
            const std::string more = wire();
            if (more.empty() && i > 3)
                break;
            bytes += more;
        }
        return decode_stream(bytes);
    }
};

// Whole tokens, motion and stop in turn, ending stopped.
void expect_whole_alternating(const std::vector<std::string> &got)
{
    ASSERT_FALSE(got.empty());
    for (std::size_t i = 0; i < got.size(); i++)
        ASSERT_EQ(got[i], i % 2 == 0 ? kAdvance : kStop) << "token " << i << " of " << got.size();
    EXPECT_EQ(got.size() % 2, 0U) << "the last motion has no stop";
}

} // namespace

TEST_F(StalledDevice, NeverBlocksAndSendsOnlyWholeTokensOnceTheDeviceReadsAgain)
{
    // Had a tap waited for the device, it would wait for ever.
    tap_until_full();
    drive_press(F, kPointer);
    drive_release(F, kPointer);
    expect_whole_alternating(read_tokens());
    EXPECT_EQ(lost_reason(), "");
}

TEST_F(StalledDevice, AHeldDirectionsStopWaitsBehindItsMotion)
{
    tap_until_full();
    drive_press(F, kPointer);
    drive_release(F, kPointer);
    drive_press(F, kPointer);
    expect_the_held_motion_then_its_stop("the motion held now");
}

TEST_F(StalledDevice, TakingNothingForTwoSecondsLosesTheLinkAndNothingMoreGoesOut)
{
    // The device takes nothing from here on, at the latest.
    const auto stalled = std::chrono::steady_clock::now();
    tap_until_full();
    drive_press(F, kPointer);
    wait_until_lost(std::chrono::steady_clock::now() + std::chrono::seconds(10));
    EXPECT_EQ(lost_reason(), "the device took nothing for 2 seconds");
    // Never before the limit.
    EXPECT_GE(std::chrono::steady_clock::now() - stalled, std::chrono::milliseconds(kLinkStallMs));
    EXPECT_FALSE(link_is_up());
    // What waited was dropped, and the link ended: what comes now stays here.
    wire();
    drive_release(F, kPointer);
    drive_press(F, kPointer);
    drive_release(F, kPointer);
    EXPECT_EQ(wire(), "");
}

// A device that stops reading, reads a little, and stops again: the second
// stall is timed like the first, however the wait for it began. The first
// stall's last motion was dropped with its stop, so that nothing waited
// while the socket stayed full; the hold after the pause waits behind that.
TEST_F(StalledDevice, EveryWaitIsTimedAcrossStallsAndPauses)
{
    fill_until_a_motion_waits();
    pump_for(kLinkStallMs + 300);
    EXPECT_EQ(lost_reason(), "") << "nothing waited during the pause";
    char some[256];
    ASSERT_GT(read(pair_[1], some, sizeof some), 0);
    pump_for(100);
    fill_until_a_motion_waits();
    pump_for(kLinkStallMs + 300);
    ASSERT_EQ(lost_reason(), "");
    const auto held = std::chrono::steady_clock::now();
    drive_press(F, kPointer);
    wait_until_lost(held + std::chrono::milliseconds(kLinkStallMs + 1500));
    EXPECT_EQ(lost_reason(), "the device took nothing for 2 seconds");
    EXPECT_GE(std::chrono::steady_clock::now() - held, std::chrono::milliseconds(kLinkStallMs));
}

// A device that reads again before the limit gets all that waits at once,
// in order: nothing stays behind for the next command to push out.
TEST_F(StalledDevice, ADeviceThatReadsAgainGetsAllThatWaitsAtOnce)
{
    fill_until_a_motion_waits();
    pump_for(kLinkStallMs + 300);
    drive_press(F, kPointer);
    pump_for(200);
    expect_the_held_motion_then_its_stop("the held motion went out as the device read");
    EXPECT_EQ(lost_reason(), "");
}

// Each line is kept until the console takes it, up to a bound: beyond it
// lines are dropped and counted, and once the console reads again one line
// says how many it missed.
TEST(Console, NobodyReadingKeepsAtMostTheBoundAndSaysWhatWasLost)
{
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[1]);

    // Twice the bound, far more than the pipe holds.
    constexpr int kLines = 2 * static_cast<int>(kConsoleBacklogBytes) / 16;
    for (int i = 0; i < kLines; i++)
        console_printf("line %09d\n", i); // 15 bytes
    // The console reads again, until it has read everything.
    std::string text;
    fcntl(pipe_fds[0], F_SETFL, O_NONBLOCK);
    const auto read_until = [&](const std::string &ending) {
        char buf[65536];
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            const ssize_t n = read(pipe_fds[0], buf, sizeof buf);
            if (n > 0)
                text.append(buf, static_cast<std::size_t>(n));
            else if (text.size() >= ending.size() &&
                     text.compare(text.size() - ending.size(), ending.size(), ending) == 0)
                return;
            else
                g_usleep(1000);
        }
    };
    read_until("them]\n");
    console_printf("after\n");
    read_until("after\n");
    dup2(saved, STDOUT_FILENO);
    close(saved);
    close(pipe_fds[0]);

    // The lines in order up to the gap, the note, and what came after it.
    std::size_t at = 0;
    int line = 0;
    for (; at < text.size() && text.compare(at, 5, "line ") == 0; line++) {
        char expected[32];
        snprintf(expected, sizeof expected, "line %09d\n", line);
        ASSERT_EQ(text.compare(at, 15, expected), 0) << "at line " << line;
        at += 15;
    }
    EXPECT_LT(line, kLines) << "nothing was dropped";
    EXPECT_LE(static_cast<std::size_t>(line) * 15, kConsoleBacklogBytes + std::size_t{65536} * 4)
        << "more than the bound was kept";
    const std::string rest = text.substr(at);
    const std::string note = "[osprine: " + std::to_string(kLines - line) +
                             " lines not shown: the console did not read them]\n";
    EXPECT_EQ(rest, note + "after\n");
}
