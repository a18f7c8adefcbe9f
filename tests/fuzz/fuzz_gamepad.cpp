// The pad rules for any node and any stream of events, followed as the
// program follows a pad (src/gamepad.cpp): only a gamepad is taken up, by
// is_gamepad's documented marks; the D-pad drives only once seen let go,
// and drives what a plain sum of its controls gives; a pad with no stick
// drives nothing else; a report that changes nothing changes no direction;
// and a pad let go holds nothing. Input layout: gamepad_input.h.
#include "gamepad.h"
#include "gamepad_input.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <linux/input.h>
#include <vector>

namespace {

// Reads the input front to back. Once it runs out every read gives zero, so an input cut at any
// byte still yields a whole node and whole events.
struct Bytes {
    const std::uint8_t *at;
    std::size_t left;
    bool empty() const { return left == 0; }
    std::uint8_t u8()
    {
        if (left == 0)
            return 0;
        left--;
        return *at++;
    }
    std::uint32_t u32()
    {
        // Least significant byte first: 01 02 00 00 reads as 513, and ff ff ff ff as -1 through
        // i32. One byte is taken per round, which fixes the order.
        std::uint32_t value = 0;
        for (int i = 0; i < 4; i++)
            value |= std::uint32_t{u8()} << (8 * i);
        return value;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
};

// Nothing here is in order by construction: minimum may lie above maximum, and value outside both.
struct Axis {
    unsigned code;
    int minimum, maximum, flat, value;
};

struct Capability {
    unsigned type, code;
};

// keys and key_values run in parallel, one value per key, and read_node lets no code in twice, so
// a lookup by code has one answer.
struct FuzzNode {
    std::vector<unsigned> keys;
    std::vector<int> key_values;
    std::vector<Axis> axes;
    std::uint32_t props = 0;
    Capability extra{~0U, 0}; // one more capability (none: ~0), for is_gamepad's checks

    const Axis *axis(unsigned code) const
    {
        for (const Axis &a : axes)
            if (a.code == code)
                return &a;
        return nullptr;
    }
    int key_index(unsigned code) const
    {
        for (std::size_t i = 0; i < keys.size(); i++)
            if (keys[i] == code)
                return static_cast<int>(i);
        return -1;
    }
    bool has(unsigned type, unsigned code) const
    {
        // Only this method sees the extra capability. axis, key_index and down go on reading the
        // node as it was read in.
        if (type == extra.type && code == extra.code)
            return true;
        // kPropertyType stands in the place of an event type to ask about props. The bound on code
        // comes first because shifting a 32-bit value by 32 or more is undefined.
        if (type == kPropertyType)
            return code < 32 && (props >> code & 1) != 0;
        if (type == EV_KEY)
            return key_index(code) >= 0;
        return type == EV_ABS && axis(code) != nullptr;
    }
    bool down(unsigned code) const
    {
        const int i = key_index(code);
        // A key the node lacks counts as up, and any value but zero as down.
        return i >= 0 && key_values[static_cast<std::size_t>(i)] != 0;
    }
};

bool node_has(const void *node, unsigned type, unsigned code)
{
    return static_cast<const FuzzNode *>(node)->has(type, code);
}

bool node_axis(const void *node, unsigned code, AxisReading *reading)
{
    const Axis *a = static_cast<const FuzzNode *>(node)->axis(code);
    if (a == nullptr)
        return false;
    *reading = {a->value, a->minimum, a->maximum, a->flat};
    return true;
}

bool node_key(const void *node, unsigned code)
{
    return static_cast<const FuzzNode *>(node)->down(code);
}

[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "gamepad rules: %s\n", what);
    std::abort();
}

FuzzNode read_node(Bytes &in)
{
    FuzzNode node;
    // A count larger than the input left is harmless: the missing entries read as code 0, which is
    // added at most once. A repeated code uses up its bytes but adds nothing.
    for (unsigned n = in.u8(); n > 0; n--) {
        const unsigned code = (in.u8() | unsigned{in.u8()} << 8) % KEY_CNT;
        if (node.key_index(code) < 0)
            node.keys.push_back(code);
    }
    // Sized only now, when the repeated codes are gone; every key starts up.
    node.key_values.assign(node.keys.size(), 0);
    for (unsigned n = in.u8(); n > 0; n--) {
        // Braces evaluate left to right, so the bytes are read as code, minimum, maximum, flat,
        // value. Parentheses would not promise that order.
        Axis a{in.u8() % unsigned{ABS_CNT}, in.i32(), in.i32(), in.i32(), in.i32()};
        if (node.axis(a.code) == nullptr)
            node.axes.push_back(a);
    }
    node.props = in.u32();
    return node;
}

// What udev's input_id marks as another kind of device, and what a gamepad
// needs, as gamepad.h and udev's test_pointers put it.
const Capability kOtherDevices[] = {
    {kPropertyType, INPUT_PROP_ACCELEROMETER},
    {kPropertyType, INPUT_PROP_DIRECT},
    {kPropertyType, INPUT_PROP_POINTER},
    {kPropertyType, INPUT_PROP_BUTTONPAD},
    {kPropertyType, INPUT_PROP_POINTING_STICK},
    {EV_KEY, BTN_STYLUS},
    {EV_KEY, BTN_TOOL_PEN},
    {EV_KEY, BTN_TOOL_FINGER},
    {EV_KEY, BTN_TOUCH},
    {EV_ABS, ABS_PRESSURE},
    {EV_ABS, ABS_MT_POSITION_X},
};

bool has_key_between(const FuzzNode &node, unsigned first, unsigned last)
{
    return std::any_of(node.keys.begin(), node.keys.end(),
                       [&](unsigned code) { return code >= first && code <= last; });
}

bool has_four(const FuzzNode &node, const unsigned (&codes)[4])
{
    return std::all_of(std::begin(codes), std::end(codes),
                       [&](unsigned code) { return node.has(EV_KEY, code); });
}

// The order left, right, up, down matters here and in the buttons below: reference_dpad subtracts
// entry 0 from 1 and entry 2 from 3.
constexpr unsigned kArrowKeys[4] = {KEY_LEFT, KEY_RIGHT, KEY_UP, KEY_DOWN};
constexpr unsigned kArrowButtons[4] = {BTN_TRIGGER_HAPPY1, BTN_TRIGGER_HAPPY2, BTN_TRIGGER_HAPPY3,
                                       BTN_TRIGGER_HAPPY4};

void check_is_gamepad(FuzzNode &node)
{
    // The checks ask what must hold of a node that was taken up; a refused one returns here
    // unchecked.
    if (!is_gamepad(node_has, &node))
        return;
    const bool buttons = has_key_between(node, BTN_JOYSTICK, BTN_DIGI - 1) ||
                         has_key_between(node, BTN_TRIGGER_HAPPY1, BTN_TRIGGER_HAPPY40) ||
                         has_key_between(node, BTN_DPAD_UP, BTN_DPAD_RIGHT);
    if (!buttons)
        fail("a gamepad without a joystick or gamepad button");
    const bool drives = (node.has(EV_ABS, ABS_X) && node.has(EV_ABS, ABS_Y)) ||
                        (node.has(EV_ABS, ABS_HAT0X) && node.has(EV_ABS, ABS_HAT0Y)) ||
                        (node.has(EV_ABS, ABS_RX) && node.has(EV_ABS, ABS_RY)) ||
                        has_key_between(node, BTN_DPAD_UP, BTN_DPAD_RIGHT) ||
                        has_four(node, kArrowButtons) || has_four(node, kArrowKeys);
    if (!drives)
        fail("a gamepad with nothing that may drive");
    for (const Capability &mark : kOtherDevices) {
        // Each mark is put on the accepted node alone, for one call. That one addition must turn
        // the answer to no, and it is taken off again so that marks do not add up.
        node.extra = mark;
        const bool still = is_gamepad(node_has, &node);
        node.extra = {~0U, 0};
        if (still)
            fail("a gamepad with the mark of another kind of device");
    }
}

// pad_controls as gamepad.h describes it, but for the arrow buttons, whose
// rule is the drivers' (src/gamepad.cpp).
PadControls reference_controls(const FuzzNode &node, bool arrow_buttons)
{
    const Axis *hx = node.axis(ABS_HAT0X), *hy = node.axis(ABS_HAT0Y);
    const auto spans = [](const Axis *a, long long low, long long high) {
        return a->minimum == low && a->maximum == high;
    };
    // Centred to within one unit, since a signed range has one more value below zero: -128 to 127
    // sums to -1 and passes, 0 to 255 does not. The sum is a long long because two ints could
    // overflow.
    const auto centred = [](const Axis *a) {
        const long long sum = static_cast<long long>(a->minimum) + a->maximum;
        return a->minimum < 0 && a->maximum > 0 && sum >= -1 && sum <= 1;
    };
    PadControls c{kNoAxis, kNoAxis, false, arrow_buttons, has_four(node, kArrowKeys)};
    c.hat = hx != nullptr && hy != nullptr && spans(hx, -1, 1) && spans(hy, -1, 1);
    // One of the two axes is enough, and this choice comes before the others. The hat axes serve
    // as a stick only when their range is not that of a hat.
    if (node.has(EV_ABS, ABS_X) || node.has(EV_ABS, ABS_Y)) {
        c.stick_x = ABS_X;
        c.stick_y = ABS_Y;
    } else if (hx != nullptr && hy != nullptr && !c.hat && centred(hx) && centred(hy)) {
        c.stick_x = ABS_HAT0X;
        c.stick_y = ABS_HAT0Y;
    } else if (hx == nullptr && hy == nullptr) {
        // Set even when the node has neither axis, which is why has_stick looks the axes up. A
        // node with a true hat and no X or Y keeps kNoAxis for both.
        c.stick_x = ABS_RX;
        c.stick_y = ABS_RY;
    }
    return c;
}

int sign(long long value)
{
    return (value > 0) - (value < 0);
}

Direction push(int across, int along)
{
    // Across wins if both are set; reference_dpad passes one of them as zero to get each way
    // apart.
    if (across != 0)
        return across < 0 ? Direction::Left : Direction::Right;
    if (along != 0)
        return along < 0 ? Direction::Forward : Direction::Back;
    return Direction::Nowhere;
}

// The pad as the program keeps it, with the reference's own view of its
// D-pad.
struct Pad {
    FuzzNode node;
    NodeView view;
    PadControls controls;
    PadState state;
    StickState stick{};
    bool dpad_armed = false;
    // pending marks events that no report has closed yet, reported that some have been read, and
    // taking is false while the pad is hidden.
    bool reported = false, pending = false, taking = true;
    Direction held = Direction::Nowhere;
    bool reference_armed = false;

    // view points at this object's own node, so a Pad must not be copied or moved. Members are
    // initialised in the order they are declared: node has to come before view, and view before
    // state, which reads the node through it.
    explicit Pad(const FuzzNode &n)
        : node(n), view{node_has, node_axis, node_key, &node}, state(pad_state(view))
    {
        controls = reference_controls(node, state.controls.arrow_buttons);
        const PadControls &c = state.controls;
        if (c.stick_x != controls.stick_x || c.stick_y != controls.stick_y ||
            c.hat != controls.hat || c.arrow_keys != controls.arrow_keys)
            fail("pad_controls differs from what gamepad.h says");
    }

    int key(unsigned code) const { return node.down(code) ? 1 : 0; }
    long long hat(unsigned code) const
    {
        // An axis event can set any int, so the value is widened before key presses are added to
        // it.
        const Axis *a = node.axis(code);
        return a != nullptr ? a->value : 0;
    }
    bool has_stick() const
    {
        return (controls.stick_x != kNoAxis && node.axis(controls.stick_x) != nullptr) ||
               (controls.stick_y != kNoAxis && node.axis(controls.stick_y) != nullptr);
    }

    void disarm()
    {
        // Both armed flags are cleared together, or the reference and the program would disagree
        // from the next reading on. held is left alone.
        stick = {Direction::Nowhere, false, false};
        dpad_armed = false;
        reference_armed = false;
    }

    // What the D-pad holds by the reference, Nowhere while it is not armed.
    Direction reference_dpad()
    {
        // Opposite controls cancel, even across kinds: the right button with the hat at -1 gives
        // 0, which counts as at rest.
        long long across = key(BTN_DPAD_RIGHT) - key(BTN_DPAD_LEFT);
        long long along = key(BTN_DPAD_DOWN) - key(BTN_DPAD_UP);
        if (controls.hat) {
            across += hat(ABS_HAT0X);
            along += hat(ABS_HAT0Y);
        }
        if (controls.arrow_buttons) {
            across += key(kArrowButtons[1]) - key(kArrowButtons[0]);
            along += key(kArrowButtons[3]) - key(kArrowButtons[2]);
        }
        if (controls.arrow_keys) {
            across += key(kArrowKeys[1]) - key(kArrowKeys[0]);
            along += key(kArrowKeys[3]) - key(kArrowKeys[2]);
        }
        // One reading at rest arms the D-pad, and it stays armed until disarm.
        reference_armed = reference_armed || (sign(across) == 0 && sign(along) == 0);
        if (!reference_armed)
            return Direction::Nowhere;
        const Direction sideways = push(sign(across), 0), lengthways = push(0, sign(along));
        // On a diagonal a sideways direction already held is kept, otherwise lengthways wins.
        // Right and up together stay Right if Right was held, but give Forward from Nowhere.
        if (sideways != Direction::Nowhere && lengthways != Direction::Nowhere)
            return held == sideways ? sideways : lengthways;
        return sideways != Direction::Nowhere ? sideways : lengthways;
    }

    void follow()
    {
        const bool taken_up = !reported;
        // Read before held changes below, so that both sides settle a diagonal from the same
        // earlier direction.
        const Direction dpad = reference_dpad();
        const Direction wanted = pad_direction(view, state, stick, dpad_armed, held, taken_up);
        if (static_cast<unsigned>(wanted) > static_cast<unsigned>(Direction::Right))
            fail("no such direction");
        // A D-pad that holds a way overrides whatever the stick says.
        if (dpad != Direction::Nowhere && wanted != dpad)
            fail("the D-pad holds one way, the rules another");
        if (dpad == Direction::Nowhere && !has_stick() && wanted != Direction::Nowhere)
            fail("a pad without a stick drives with its D-pad at rest or not armed");
        const Direction next = taking ? wanted : Direction::Nowhere;
        // The same reading again, as a report that changed nothing gives.
        PadState state_again = state;
        // The second call works on copies and gets the new direction as the held one, so the
        // answer must also stand when fed back in.
        StickState stick_again = stick;
        bool armed_again = dpad_armed;
        if (pad_direction(view, state_again, stick_again, armed_again, next, taken_up) != wanted)
            fail("a report that changed nothing changed the direction");
        held = next;
    }

    void read_pending()
    {
        reported = reported || pending;
        pending = false;
    }

    void report()
    {
        reported = true;
        pending = false;
        follow();
    }

    void rearm()
    {
        // Disarming comes before the new reading, so a D-pad still pressed from before drives
        // nothing until it is seen at rest.
        read_pending();
        disarm();
        follow();
    }

    // Every key up, every axis in its middle; true when that middle is near
    // enough to the centre that a stick must let go there.
    bool let_go()
    {
        for (int &value : node.key_values)
            value = 0;
        bool centred = true;
        for (Axis &a : node.axes) {
            const long long span = static_cast<long long>(a.maximum) - a.minimum;
            // A range that is upside down has no middle, so its value stays.
            if (span < 0)
                continue;
            a.value = static_cast<int>(a.minimum + span / 2);
            // An odd span has no whole middle: 0 to 3 rests at 1, not 1.5, a third of the way to
            // the end. With so few steps and no flat zone, a stick axis is not required to let go.
            // 0 to 255 rests at 127, which is near enough.
            if (span % 2 != 0 && span < 5 && a.flat < 1)
                centred = centred && a.code != controls.stick_x && a.code != controls.stick_y;
        }
        pending = true;
        return centred;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Bytes in{data, size};
    FuzzNode node = read_node(in);
    check_is_gamepad(node);
    // Any other node is never taken up, and so never drives.
    if (!is_gamepad(node_has, &node))
        return 0;
    Pad pad(node);
    pad.disarm();
    pad.follow();
    // Each round takes at least one byte, so the loop ends with the input; the last event may be
    // filled up with zeros.
    while (!in.empty()) {
        switch (in.u8() % kOperations) {
        case kKeyEvent: {
            // Both bytes are read even when the node has no keys, so the layout of what follows
            // does not depend on the node. The index wraps: 7 with 3 keys is key 1.
            const std::size_t i = in.u8(), value = in.u8();
            if (!pad.node.keys.empty())
                pad.node.key_values[i % pad.node.keys.size()] = static_cast<int>(value);
            pad.pending = true;
            break;
        }
        case kAxisEvent: {
            const std::size_t i = in.u8();
            const int value = in.i32();
            if (!pad.node.axes.empty())
                pad.node.axes[i % pad.node.axes.size()].value = value;
            pad.pending = true;
            break;
        }
        case kReport:
            pad.report();
            break;
        case kReturn:
            pad.rearm();
            break;
        case kSkipped:
            // Unlike a report, this marks the pad as reported only if an event was waiting.
            pad.read_pending();
            pad.follow();
            break;
        case kLetGo: {
            const bool must_let_go = pad.let_go();
            pad.report();
            if (must_let_go && pad.held != Direction::Nowhere)
                fail("a pad let go still holds a direction");
            break;
        }
        case kHideOrShow:
            // Hiding drops the held direction at once, while later events still change the node.
            // Showing goes through rearm, so a press made meanwhile does not drive the D-pad.
            pad.taking = !pad.taking;
            if (pad.taking)
                pad.rearm();
            else
                pad.held = Direction::Nowhere;
            break;
        default:
            break;
        }
    }
    return 0;
}
