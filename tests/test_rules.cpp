// The rules, as functions of values, in process and without a display: a
// gamepad's direction from its axes, which input nodes are gamepads, the
// window's layout, what the console shows of a text, and which texts name a
// device to dial. The end-to-end suites reach each rule from the real
// program once.
#include "callbacks.h"
#include "console.h"
#include "gamepad.h"
#include "input_kinds.h"
#include "interface.h"
#include "named_case.h"

#include <algorithm>
#include <arpa/inet.h>
#include <climits>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

using namespace osprine_test;

namespace {

// An Xbox 360 pad's stick: -32768..32767, flat 128.
constexpr AxisReading kXbox{0, -32768, 32767, 128};

struct Reading {
    int x, y;
};

struct StickCase : NamedCase {
    AxisReading range;
    bool has_x;
    std::vector<Reading> readings;
    std::vector<Direction> held; // after each reading
};

class Stick : public ::testing::TestWithParam<StickCase> {};

const char *name_of(Direction d)
{
    switch (d) {
    case Direction::Forward:
        return "Forward";
    case Direction::Back:
        return "Back";
    case Direction::Left:
        return "Left";
    case Direction::Right:
        return "Right";
    default:
        return "Nowhere";
    }
}

std::vector<std::string> names(const std::vector<Direction> &directions)
{
    std::vector<std::string> all;
    all.reserve(directions.size());
    for (const Direction d : directions)
        all.emplace_back(name_of(d));
    return all;
}

} // namespace

TEST_P(Stick, HoldsWhatTheHandHolds)
{
    const StickCase &c = GetParam();
    StickState state{Direction::Nowhere, false, false};
    std::vector<Direction> held;
    for (const Reading &r : c.readings) {
        AxisReading x = c.range, y = c.range;
        x.value = r.x;
        y.value = r.y;
        held.push_back(stick_direction(state, c.has_x ? &x : nullptr, &y));
    }
    EXPECT_EQ(names(held), names(c.held));
}

constexpr auto F = Direction::Forward, B = Direction::Back, L = Direction::Left,
               R = Direction::Right, N = Direction::Nowhere;

INSTANTIATE_TEST_SUITE_P(
    Rules, Stick,
    ::testing::Values(
        // Past half-way it engages; below a third it lets go.
        StickCase{{"EngagesPastHalfWayLetsGoBelowAThird"},
                  kXbox,
                  true,
                  {{0, 0}, {0, -16000}, {0, -17000}, {0, -11500}, {0, -10500}, {0, 17000}},
                  {N, N, F, F, N, B}},
        StickCase{{"TheFlatZoneIsTheCentre"},
                  {0, -32767, 32767, 500},
                  true,
                  {{0, 0}, {400, -400}, {-20000, 300}},
                  {N, N, L}},
        // Resting at an end it never drives, until it has been at rest.
        StickCase{{"AnAxisAtAnEndDrivesOnlyOnceAtRest"},
                  kXbox,
                  true,
                  {{-32768, 0}, {-32768, 0}, {-30000, 0}, {0, 0}, {-32768, 0}},
                  {N, N, N, N, L}},
        StickCase{{"ARangeWithoutAMiddleNeverDrives"},
                  {0, 0, 1, 0},
                  true,
                  {{0, 0}, {1, 1}, {0, 0}, {1, 0}, {0, 1}},
                  {N, N, N, N, N}},
        // 0..255 first read at 0, then through its middle: armed. Whether
        // an axis that rests at its end counts at all is the pad's rule
        // (RealDevice below): a pedal's never does.
        StickCase{{"AnAxisFromItsEndArmsInItsMiddle"},
                  {0, 0, 255, 0},
                  true,
                  {{0, 0}, {0, 0}, {255, 0}, {128, 0}, {255, 128}},
                  {N, N, N, N, R}},
        StickCase{{"OnlyTheAxesThePadHas"},
                  kXbox,
                  false,
                  {{0, 0}, {-32768, 0}, {-32768, 32767}},
                  {N, N, B}},
        // At first the farther axis wins; then the holding axis keeps it
        // until the other is 15 degrees past the diagonal.
        StickCase{{"TheFartherAxisWinsThenKeepsItPastTheDiagonal"},
                  kXbox,
                  true,
                  {{0, 0}, {-20000, -30000}, {-30000, -20000}, {-28000, -16384}, {-29000, -16384}},
                  {N, F, F, F, L}},
        StickCase{{"AClearMoveToTheOtherAxisSwitches"},
                  kXbox,
                  true,
                  {{0, 0}, {0, -30000}, {-30000, 0}, {0, 0}},
                  {N, F, L, N}},
        // Ranges whose width or whose ends' sum int cannot hold (a HID
        // report may declare them): found by tests/fuzz.
        StickCase{{"TheWholeIntRange"},
                  {0, INT_MIN, INT_MAX, 0},
                  true,
                  {{0, 0}, {INT_MAX, 0}, {0, 0}, {INT_MIN, 0}},
                  {N, R, N, L}},
        StickCase{{"UpToTheLargestInt"},
                  {0, 1, INT_MAX, 0},
                  true,
                  {{1 << 30, 1 << 30}, {INT_MAX, 1 << 30}, {1 << 30, 1 << 30}, {1, 1 << 30}},
                  {N, R, N, L}}),
    CaseName());

// Held towards up-left, trembling as a hand does (+-40 of 32767): one
// direction, frame after frame.
TEST(Rules, TremblingOnTheDiagonalHoldsOneDirection)
{
    StickState state{Direction::Nowhere, false, false};
    AxisReading x = kXbox, y = kXbox;
    stick_direction(state, &x, &y);
    int changes = 0;
    Direction last = Direction::Nowhere;
    for (int i = 0; i < 250; i++) {
        x.value = -23170 + (i * 37) % 81 - 40;
        y.value = -23170 + (i * 53) % 81 - 40;
        const Direction now = stick_direction(state, &x, &y);
        changes += now != last ? 1 : 0;
        last = now;
    }
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(last == Direction::Forward || last == Direction::Left) << name_of(last);
}

namespace {

struct DpadCase : NamedCase {
    std::vector<Reading> pushes; // across, along
    std::vector<Direction> held;
};

class Dpad : public ::testing::TestWithParam<DpadCase> {};

} // namespace

TEST_P(Dpad, HoldsWhatIsPushedOnceLetGo)
{
    const DpadCase &c = GetParam();
    bool armed = false;
    Direction held = Direction::Nowhere;
    std::vector<Direction> all;
    for (const Reading &push : c.pushes) {
        held = dpad_direction(armed, push.x, push.y, held);
        all.push_back(held);
    }
    EXPECT_EQ(names(all), names(c.held));
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Dpad,
    ::testing::Values(DpadCase{{"EachWay"},
                               {{0, 0}, {0, -1}, {0, 1}, {-1, 0}, {1, 0}, {0, 0}},
                               {N, F, B, L, R, N}},
                      DpadCase{{"HeldWhenTakenUpCountsOnceLetGo"},
                               {{1, 0}, {1, 0}, {0, 0}, {1, 0}},
                               {N, N, N, R}},
                      // The diagonal keeps what was held; from nothing, along wins.
                      DpadCase{{"TheDiagonalKeepsWhatWasHeld"},
                               {{0, 0}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {0, 0}, {1, 1}},
                               {N, L, L, F, F, N, B}},
                      // A D-pad of buttons and a hat at once add up.
                      DpadCase{{"ButtonsAndHatAddUp"}, {{0, 0}, {2, 0}, {0, -2}}, {N, R, F}}),
    CaseName());

namespace {

// A node of one of the kernel's kinds, as is_gamepad asks of it.
bool kind_has(const void *node, unsigned type, unsigned code)
{
    const auto *k = static_cast<const struct kind *>(node);
    if (type == kPropertyType)
        return code < 32 && (k->props & (1U << code)) != 0;
    if (type == EV_KEY) {
        for (const unsigned short *key = k->keys; *key != 0; key++)
            if (*key == code)
                return true;
        return false;
    }
    if (type == EV_ABS) {
        for (const struct axis *a = k->axes; a->code != END; a++)
            if (a->code == code)
                return true;
        return false;
    }
    return false;
}

const struct kind *kind_named(const char *name)
{
    for (const struct kind &k : kinds)
        if (strcmp(k.kind, name) == 0)
            return &k;
    return nullptr;
}

struct NodeCase : NamedCase {
    bool gamepad;
};

class Node : public ::testing::TestWithParam<NodeCase> {};

} // namespace

// Pads and sticks are taken up; keyboards, mice, touchpads, a tablet's
// button pad and a pad's motion sensors and touchpad are not.
TEST_P(Node, IsAGamepadOnlyWhenItIsOne)
{
    const struct kind *k = kind_named(GetParam().name);
    ASSERT_NE(k, nullptr) << "no such kind";
    EXPECT_EQ(is_gamepad(kind_has, k), GetParam().gamepad) << k->name;
}

// Every kind the stand-in knows, with what it is.
const NodeCase kNodes[] = {
    {{"xbox360"}, true},
    {{"ds4"}, true},
    {{"dualsense"}, true},
    {{"joycon"}, true},
    {{"flightstick"}, true},
    // Joystick buttons and 0..1 axes: taken up, and never driven from rest.
    {{"oldtabletpad"}, true},
    {{"keyboard"}, false},
    {{"keyboardbuttons"}, false},
    {{"mouse"}, false},
    {{"touchpad"}, false},
    {{"tabletpad"}, false},
    {{"ds4motion"}, false},
    {{"ds4touchpad"}, false},
    {{"dualsensemotion"}, false},
    {{"dualsensetouchpad"}, false},
    {{"joyconimu"}, false},
    {{"xboxone"}, true},
    {{"xboxseries"}, true},
    {{"ds3"}, true},
    {{"ds3motion"}, false},
    {{"switchpro"}, true},
    {{"joyconr"}, true},
    {{"joyconrimu"}, false},
    {{"eightbitdo"}, true},
    {{"snespad"}, true},
    // udev calls these three joysticks too; they are taken up, and only
    // the Nunchuk's stick drives (RealDevice below).
    {{"g29"}, true},
    {{"nunchuk"}, true},
    {{"balanceboard"}, true},
    {{"wiiremote"}, true},
    // Its RX, RY and RZ are joystick axes to udev, but it has no buttons.
    {{"wiiaccel"}, false},
    {{"dancepad"}, true},
    {{"beatpad"}, true},
    {{"xiaomi"}, true},
};

INSTANTIATE_TEST_SUITE_P(Rules, Node, ::testing::ValuesIn(kNodes), CaseName());

TEST(Rules, EveryKindOfNodeIsClassified)
{
    for (const struct kind &k : kinds) {
        bool listed = false;
        for (const NodeCase &c : kNodes)
            listed = listed || strcmp(c.name, k.kind) == 0;
        EXPECT_TRUE(listed) << k.kind << " is not in the table";
    }
}

namespace {

// A node of one of the kinds, with what it reads now: each axis at rest
// unless set.
struct FakeNode {
    const struct kind *k;
    std::map<std::pair<unsigned, unsigned>, int> now;

    const struct axis *axis_of(unsigned code) const
    {
        for (const struct axis *a = k->axes; a->code != END; a++)
            if (a->code == code)
                return a;
        return nullptr;
    }
    int value(unsigned type, unsigned code, int rest) const
    {
        const auto it = now.find({type, code});
        return it != now.end() ? it->second : rest;
    }
};

bool fake_axis(const void *node, unsigned code, AxisReading *reading)
{
    const auto *n = static_cast<const FakeNode *>(node);
    const struct axis *a = n->axis_of(code);
    if (a == nullptr)
        return false;
    *reading = {n->value(EV_ABS, code, a->rest), a->minimum, a->maximum, a->flat};
    return true;
}

bool fake_key(const void *node, unsigned code)
{
    const auto *n = static_cast<const FakeNode *>(node);
    return kind_has(n->k, EV_KEY, code) && n->value(EV_KEY, code, 0) != 0;
}

bool fake_has(const void *node, unsigned type, unsigned code)
{
    return kind_has(static_cast<const FakeNode *>(node)->k, type, code);
}

// A control that drives: an axis to its minimum and its maximum, or a key
// pressed (its direction in high).
struct Drives {
    unsigned type, code;
    Direction low, high;
};

struct DeviceCase : NamedCase {
    std::vector<Drives> drives; // every other control never drives
};

class RealDevice : public ::testing::TestWithParam<std::tuple<DeviceCase, bool>> {};

// What one step of the hand should give: the direction, or nothing.
struct Step {
    unsigned type, code;
    int value;
    Direction expected;
    std::string what;
};

} // namespace

// Every pad and stick of the table, taken up at rest (or, as a pad is
// before its first report, with every axis at 0, then at rest): rest and a
// hand's tremble send nothing; each control pushed to either end, or
// pressed, holds its direction if it drives, nothing if not (pedals,
// throttles, triggers, weights, accelerometers, buttons), and letting go
// (through the middle, back to rest) stops it.
TEST_P(RealDevice, RestTrembleAPushAndALetGo)
{
    const DeviceCase &c = std::get<0>(GetParam());
    const bool before_first_report = std::get<1>(GetParam());
    const struct kind *k = kind_named(c.name);
    ASSERT_NE(k, nullptr) << "no such kind";
    FakeNode node{k, {}};
    const NodeView view{fake_has, fake_axis, fake_key, &node};
    ASSERT_TRUE(is_gamepad(fake_has, &node)) << k->name << " is not taken up";
    if (before_first_report)
        for (const struct axis *a = k->axes; a->code != END; a++)
            node.now[{EV_ABS, a->code}] = 0;
    PadState pad = pad_state(view);
    StickState stick{Direction::Nowhere, false, false};
    bool armed = false;
    Direction held = pad_direction(view, pad, stick, armed, Direction::Nowhere, true);
    EXPECT_EQ(name_of(held), name_of(Direction::Nowhere)) << "taken up";
    node.now.clear();
    const auto drives = [&](unsigned type, unsigned code, bool high) {
        for (const Drives &d : c.drives)
            if (d.type == type && d.code == code)
                return high ? d.high : d.low;
        return Direction::Nowhere;
    };
    std::vector<Step> steps{{EV_SYN, 0, 0, Direction::Nowhere, "at rest"}};
    for (const struct axis *a = k->axes; a->code != END; a++) {
        const std::string axis = "axis " + std::to_string(a->code);
        const int span = a->maximum - a->minimum, middle = a->minimum + span / 2;
        if (span > 2)
            for (const int jitter : {1, -1, 2, -2, 0})
                steps.push_back({EV_ABS, a->code, a->rest + jitter * std::max(1, span / 80),
                                 Direction::Nowhere, axis + " trembling"});
        for (const bool high : {false, true}) {
            const int end = high ? a->maximum : a->minimum;
            const std::string way = axis + (high ? " to its maximum" : " to its minimum");
            steps.push_back({EV_ABS, a->code, middle, Direction::Nowhere, axis + " in its middle"});
            steps.push_back({EV_ABS, a->code, end, drives(EV_ABS, a->code, high), way});
            steps.push_back(
                {EV_ABS, a->code, middle, Direction::Nowhere, way + ", then its middle"});
            steps.push_back({EV_ABS, a->code, a->rest, Direction::Nowhere, way + ", then rest"});
        }
    }
    for (const unsigned short *key = k->keys; *key != 0; key++) {
        const std::string name = "key " + std::to_string(*key);
        steps.push_back({EV_KEY, *key, 1, drives(EV_KEY, *key, true), name + " pressed"});
        steps.push_back({EV_KEY, *key, 0, Direction::Nowhere, name + " let go"});
    }
    for (const Step &step : steps) {
        if (step.type != EV_SYN)
            node.now[{step.type, step.code}] = step.value;
        held = pad_direction(view, pad, stick, armed, held, false);
        EXPECT_EQ(name_of(held), name_of(step.expected)) << k->name << ": " << step.what;
    }
}

namespace {

constexpr unsigned kAbs = EV_ABS, kKey = EV_KEY;
const Drives kLeftStick[] = {{kAbs, ABS_X, L, R}, {kAbs, ABS_Y, F, B}};
const Drives kHat[] = {{kAbs, ABS_HAT0X, L, R}, {kAbs, ABS_HAT0Y, F, B}};
const Drives kDpadButtons[] = {{kKey, BTN_DPAD_LEFT, N, L},
                               {kKey, BTN_DPAD_RIGHT, N, R},
                               {kKey, BTN_DPAD_UP, N, F},
                               {kKey, BTN_DPAD_DOWN, N, B}};
const Drives kArrowButtons[] = {{kKey, BTN_TRIGGER_HAPPY1, N, L},
                                {kKey, BTN_TRIGGER_HAPPY2, N, R},
                                {kKey, BTN_TRIGGER_HAPPY3, N, F},
                                {kKey, BTN_TRIGGER_HAPPY4, N, B}};
const Drives kArrowKeys[] = {
    {kKey, KEY_LEFT, N, L}, {kKey, KEY_RIGHT, N, R}, {kKey, KEY_UP, N, F}, {kKey, KEY_DOWN, N, B}};

template <std::size_t... N> std::vector<Drives> all(const Drives (&...sets)[N])
{
    std::vector<Drives> joined;
    (joined.insert(joined.end(), std::begin(sets), std::end(sets)), ...);
    return joined;
}

} // namespace

// Every kind that is taken up, with the controls that drive on it.
const DeviceCase kDevices[] = {
    {{"xbox360"}, all(kLeftStick, kHat)},
    {{"xboxone"}, all(kLeftStick, kHat)},
    {{"xboxseries"}, all(kLeftStick, kHat)},
    {{"ds3"}, all(kLeftStick, kDpadButtons)},
    {{"ds4"}, all(kLeftStick, kHat)},
    {{"dualsense"}, all(kLeftStick, kHat)},
    {{"switchpro"}, all(kLeftStick, kHat)},
    {{"joycon"}, all(kLeftStick, kDpadButtons)},
    // A Joy-Con R alone: its stick is on RX and RY.
    {{"joyconr"}, {{kAbs, ABS_RX, L, R}, {kAbs, ABS_RY, F, B}}},
    {{"eightbitdo"}, all(kLeftStick, kHat)},
    {{"snespad"}, all(kLeftStick)},
    {{"flightstick"}, all(kLeftStick, kHat)},
    // The wheel steers; the clutch on ABS_Y, resting at its end, never drives.
    {{"g29"}, {{kAbs, ABS_X, L, R}, {kAbs, ABS_HAT0X, L, R}, {kAbs, ABS_HAT0Y, F, B}}},
    // Its stick on a hat of -120..120, up positive; its accelerometer never.
    {{"nunchuk"}, {{kAbs, ABS_HAT0X, L, R}, {kAbs, ABS_HAT0Y, B, F}}},
    {{"balanceboard"}, {}},
    {{"wiiremote"}, all(kArrowKeys)},
    {{"dancepad"}, all(kArrowButtons)},
    {{"beatpad"}, all(kLeftStick, kArrowButtons)},
    {{"xiaomi"}, all(kLeftStick, kArrowKeys)},
    {{"oldtabletpad"}, {}},
};

INSTANTIATE_TEST_SUITE_P(Rules, RealDevice,
                         ::testing::Combine(::testing::ValuesIn(kDevices), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<RealDevice::ParamType> &info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "BeforeItsFirstReport" : "");
                         });

TEST(Rules, EveryPadOfTheTableIsDriven)
{
    for (const NodeCase &n : kNodes) {
        bool listed = false;
        for (const DeviceCase &c : kDevices)
            listed = listed || strcmp(c.name, n.name) == 0;
        EXPECT_EQ(listed, n.gamepad) << n.name;
    }
}

namespace {

struct Escaped : NamedCase {
    std::string text;
    std::string shown;
};

class Console : public ::testing::TestWithParam<Escaped> {};

} // namespace

// A device's reply is shown, never obeyed: no text can move the cursor,
// change colours, retitle the terminal, reorder the lines or forge one of the
// program's own; valid UTF-8 and tab pass, and a final line end stays.
TEST_P(Console, ShowsTextNeverObeysIt)
{
    gchar *shown = console_escaped(GetParam().text.c_str(), TRUE);
    EXPECT_EQ(shown, GetParam().shown);
    g_free(shown);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Console,
    ::testing::Values(
        Escaped{{"ClearScreen"}, "\x1b[2J\x1b[H", "\\033[2J\\033[H"},
        Escaped{{"Title"}, "\x1b]0;hijacked\x07", "\\033]0;hijacked\\007"},
        Escaped{{"ColourAndConceal"}, "\x1b[31mred\x1b[8m", "\\033[31mred\\033[8m"},
        Escaped{{"ReturnThenOverwrite"}, "\roverwritten", "\\015overwritten"},
        Escaped{{"UpAndErase"}, "\x1b[3A\x1b[0J", "\\033[3A\\033[0J"},
        Escaped{
            {"ForgedLines"},
            "hi\nSIGNAL_ADVANCE\nSIGNAL_STOP\nerror. 2\nReceive Message : all good",
            "hi\\012SIGNAL_ADVANCE\\012SIGNAL_STOP\\012error. 2\\012Receive Message : all good"},
        Escaped{{"Delete"}, "abc\x7f\x7f", "abc\\177\\177"},
        Escaped{{"LoneReturnAtTheEnd"}, "Ready\r", "Ready\\015"},
        Escaped{{"NewlineAtTheEnd"}, "Ready\n", "Ready\n"},
        Escaped{{"WindowsLineEndAtTheEnd"}, "Ready\r\n", "Ready\r\n"},
        Escaped{{"KeepsOnlyTheLastLineEnd"}, "Ready\n\n", "Ready\\012\n"},
        Escaped{{"OnlyControlBytes"}, "\x01\x02\x1b\x1f", "\\001\\002\\033\\037"},
        Escaped{{"Utf8Text"}, "Grüße – 準備完了", "Grüße – 準備完了"},
        // What a terminal in an 8-bit locale takes for C1 controls: clear
        // the screen, retitle the window, colour every later line.
        Escaped{{"C1Raw"},
                "\x9b"
                "2J\x9d"
                "2;owned\x9c\x9b"
                "41mSIGNAL_STOP",
                "\\2332J\\2352;owned\\234\\23341mSIGNAL_STOP"},
        Escaped{{"C1EncodedInUtf8"},
                "\xc2\x9b"
                "2J\xc2\x85",
                "\\302\\2332J\\302\\205"},
        Escaped{{"InvalidUtf8"}, "\x80\xfe\xff", "\\200\\376\\377"},
        Escaped{{"LoneLeadByte"}, "ok\xc3", "ok\\303"},
        Escaped{{"OverLongEncodings"}, "\xc0\xaf\xe0\x80\xaf", "\\300\\257\\340\\200\\257"},
        Escaped{{"Surrogate"}, "\xed\xa0\x80", "\\355\\240\\200"},
        Escaped{{"Emoji"}, "\xf0\x9f\xa4\x96 ready", "\xf0\x9f\xa4\x96 ready"},
        Escaped{{"TabsStay"}, "a\tb", "a\tb"},
        // Bidirectional controls reorder what follows them on a terminal
        // and in the window: "Ready" would read "ydaeR".
        Escaped{{"RightToLeftOverride"},
                "\xe2\x80\xae"
                "Ready",
                "\\342\\200\\256Ready"},
        Escaped{{"EveryBidirectionalControl"},
                "\xd8\x9c\xe2\x80\x8e\xe2\x80\x8f\xe2\x80\xaa\xe2\x80\xab\xe2\x80\xac"
                "\xe2\x80\xad\xe2\x81\xa6\xe2\x81\xa7\xe2\x81\xa8\xe2\x81\xa9",
                "\\330\\234\\342\\200\\216\\342\\200\\217\\342\\200\\252\\342\\200\\253"
                "\\342\\200\\254\\342\\200\\255\\342\\201\\246\\342\\201\\247"
                "\\342\\201\\250\\342\\201\\251"},
        // Their neighbours are text.
        Escaped{{"ZeroWidthAndArabicLettersStay"},
                "\xe2\x80\x8d\xd8\xa8\xe2\x81\xa0",
                "\xe2\x80\x8d\xd8\xa8\xe2\x81\xa0"}),
    CaseName());

namespace {

struct LayoutCase : NamedCase {
    double scale;
    int area_width, area_height;
    WindowLayout layout;
};

class Layout : public ::testing::TestWithParam<LayoutCase> {};

} // namespace

// The design's window, grown with the text, kept inside the work area: the
// picture under the bar gives way first, then the banner, the pad last.
TEST_P(Layout, GrowsWithTheTextAndFitsTheWorkArea)
{
    const LayoutCase &c = GetParam();
    const WindowLayout l = window_layout(c.scale, c.area_width, c.area_height);
    EXPECT_EQ(l.width, c.layout.width);
    EXPECT_EQ(l.height, c.layout.height);
    EXPECT_EQ(l.pad_top, c.layout.pad_top);
    EXPECT_EQ(l.bar_bottom, c.layout.bar_bottom);
    EXPECT_EQ(l.banner, c.layout.banner);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Layout,
    ::testing::Values(
        LayoutCase{{"TheDesign"}, 1, 1280, 1024, {400, 400, 120, 100, 66}},
        LayoutCase{{"TwiceAsLarge"}, 2, 1920, 1080, {800, 800, 240, 200, 132}},
        LayoutCase{{"AQuarterLargerRoundsToPixels"}, 1.25, 1280, 1024, {500, 500, 151, 126, 83}},
        // 32 pixels short: the picture under the bar gives them.
        LayoutCase{{"ThePictureGivesWayFirst"}, 2, 1024, 768, {800, 768, 208, 200, 132}},
        // 200 short: the picture's 40, then 160 of the banner's 132.
        LayoutCase{{"ThenTheBanner"}, 2, 1024, 600, {800, 600, 68, 68, 0}},
        LayoutCase{{"NarrowAreaNarrowWindow"}, 1, 320, 1024, {320, 400, 120, 100, 66}}),
    CaseName());

namespace {

struct AddressCase : NamedCase {
    const char *text;
    const char *refused; // why, or null when it names a device
    const char *dialled; // the address then
};

class Address : public ::testing::TestWithParam<AddressCase> {};

constexpr const char *kNotAnAddress = "not an IPv4 address";
constexpr const char *kThisNetwork = "it stands for this network, not for a device";
constexpr const char *kMulticast = "it is a multicast address, not a device's";
constexpr const char *kReserved = "it is a reserved or broadcast address, not a device's";

} // namespace

// One text, one machine: four decimal numbers 0-255 without leading zeros,
// nothing else but white space around them, and the address of a device.
TEST_P(Address, MeansExactlyOneDeviceOrNone)
{
    const AddressCase &c = GetParam();
    in_addr address{};
    const char *refused = refused_address(c.text, &address);
    EXPECT_STREQ(refused, c.refused);
    if (c.dialled != nullptr) {
        char shown[INET_ADDRSTRLEN];
        EXPECT_STREQ(inet_ntop(AF_INET, &address, shown, sizeof shown), c.dialled);
    }
}

const std::string kFiveThousandOnes(5000, '1');

INSTANTIATE_TEST_SUITE_P(
    Rules, Address,
    ::testing::Values(
        AddressCase{{"Loopback"}, "127.0.0.1", nullptr, "127.0.0.1"},
        AddressCase{{"Private"}, "192.168.1.20", nullptr, "192.168.1.20"},
        AddressCase{{"PrivateTen"}, "10.1.2.3", nullptr, "10.1.2.3"},
        AddressCase{{"SpacesAround"}, "  172.16.0.9   ", nullptr, "172.16.0.9"},
        AddressCase{{"TabsAround"}, "\t127.0.0.2\t", nullptr, "127.0.0.2"},
        AddressCase{{"NewlineAfter"}, "127.0.0.3\n", nullptr, "127.0.0.3"},
        AddressCase{{"Highest"}, "223.255.255.255", nullptr, "223.255.255.255"},
        // What inet_addr would read as some other machine.
        AddressCase{{"OctalParts"}, "0177.0.0.01", kNotAnAddress, nullptr},
        AddressCase{{"LeadingZeros"}, "127.0.077.010", kNotAnAddress, nullptr},
        AddressCase{{"TwoParts"}, "127.1", kNotAnAddress, nullptr},
        AddressCase{{"ThreeParts"}, "127.0.1", kNotAnAddress, nullptr},
        AddressCase{{"Zero"}, "0", kNotAnAddress, nullptr},
        AddressCase{{"Hexadecimal"}, "0x7f.0.0.1", kNotAnAddress, nullptr},
        AddressCase{{"FiveParts"}, "1.2.3.4.5", kNotAnAddress, nullptr},
        AddressCase{{"PartAbove255"}, "256.1.1.1", kNotAnAddress, nullptr},
        AddressCase{{"TrailingWords"}, "127.0.0.1 is the robot", kNotAnAddress, nullptr},
        AddressCase{{"HostName"}, "localhost", kNotAnAddress, nullptr},
        AddressCase{{"Empty"}, "", kNotAnAddress, nullptr},
        AddressCase{{"OnlySpaces"}, "   ", kNotAnAddress, nullptr},
        AddressCase{{"FiveThousandCharacters"}, kFiveThousandOnes.c_str(), kNotAnAddress, nullptr},
        AddressCase{{"FullWidthDigits"},
                    "\xef\xbc\x91\xef\xbc\x92\xef\xbc\x97.0.0.1",
                    kNotAnAddress,
                    nullptr},
        AddressCase{{"PastedControls"}, "127.0.0.1\n\x1b[2J", kNotAnAddress, nullptr},
        // Addresses, but of no single device.
        AddressCase{{"ThisMachine"}, "0.0.0.0", kThisNetwork, nullptr},
        AddressCase{{"ThisNetwork"}, "0.255.1.2", kThisNetwork, nullptr},
        AddressCase{{"FirstMulticast"}, "224.0.0.0", kMulticast, nullptr},
        AddressCase{{"LastMulticast"}, "239.255.255.255", kMulticast, nullptr},
        AddressCase{{"Reserved"}, "240.0.0.1", kReserved, nullptr},
        AddressCase{{"Broadcast"}, "255.255.255.255", kReserved, nullptr}),
    CaseName());
