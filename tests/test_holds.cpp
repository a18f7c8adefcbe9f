// The holds as a state machine, in process and without a display: what a
// person holds (keys by code and what each first meant, the pointer on a pad
// button, gamepads' controls), the program's modes, and a device at the
// other end of a real socket pair that reads or stalls while time passes.
// Random sequences go in through the entry points the window's handlers
// use; after every step the device's bytes, drive's hold, what the window
// shows and hears and the buttons are compared with a model of the rules
// that drive.h, keys.h and gamepad.h state. RapidCheck shrinks a failing
// sequence and prints its seed. The finer rules stay below as a table, each
// the shortest sequence that shows it, most of them as RapidCheck shrank a
// failure to them, and written as it prints a sequence.
#include "console.h"
#include "console_capture.h"
#include "drive.h"
#include "gamepad.h"
#include "input_kinds.h"
#include "keys.h"
#include "link.h"
#include "named_case.h"
#include "osprine_protocol.h"
#include "osprine_reader.h"

#include <rapidcheck.h>
#include <rapidcheck/gtest.h>
#include <rapidcheck/state.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace osprine_test;

namespace {

constexpr Direction N = Direction::Nowhere, F = Direction::Forward, B = Direction::Back,
                    L = Direction::Left, R = Direction::Right;

// The tokens as the protocol names them, not as drive's table has them.
const char *token_of(Direction d)
{
    switch (d) {
    case Direction::Forward:
        return OSPRINE_TOKEN_ADVANCE;
    case Direction::Back:
        return OSPRINE_TOKEN_DOWN;
    case Direction::Left:
        return OSPRINE_TOKEN_LEFT;
    case Direction::Right:
        return OSPRINE_TOKEN_RIGHT;
    case Direction::Nowhere:
        break;
    }
    return OSPRINE_TOKEN_STOP;
}

const char *name_of(Direction d)
{
    switch (d) {
    case Direction::Forward:
        return "F";
    case Direction::Back:
        return "B";
    case Direction::Left:
        return "L";
    case Direction::Right:
        return "R";
    case Direction::Nowhere:
        break;
    }
    return "N";
}

int across_of(Direction d)
{
    return d == L ? -1 : d == R ? 1 : 0;
}

int along_of(Direction d)
{
    return d == F ? -1 : d == B ? 1 : 0;
}

// Keys by their X hardware codes (evdev's plus 8), as a PC keyboard sends
// them: the arrows drive; Space and Enter press the focused button; a
// letter and a modifier hold nothing.
constexpr guint16 kUpKey = 111, kDownKey = 116, kLeftKey = 113, kRightKey = 114, kSpace = 65,
                  kReturn = 36, kLetter = 38, kShift = 50;

struct KeyInfo {
    guint16 code;
    const char *name;
    Direction drives;
    bool activates;
};

constexpr KeyInfo kKeys[] = {
    {kUpKey, "kUpKey", F, false},     {kDownKey, "kDownKey", B, false},
    {kLeftKey, "kLeftKey", L, false}, {kRightKey, "kRightKey", R, false},
    {kSpace, "kSpace", N, true},      {kReturn, "kReturn", N, true},
    {kLetter, "kLetter", N, false},   {kShift, "kShift", N, false},
};
constexpr int kKeyCount = static_cast<int>(sizeof kKeys / sizeof kKeys[0]);

const KeyInfo &key_info(guint16 code)
{
    for (const KeyInfo &k : kKeys)
        if (k.code == code)
            return k;
    return kKeys[kKeyCount - 1];
}

// Space or Enter on the pad's middle button, which drives nothing.
struct OnC {};
constexpr OnC kOnC{};
char kButtonC[] = "C";

// Pads of three kinds of tests/real_devices.h: a hat and a stick centred on
// 0, a D-pad of buttons, and a hat with sticks of 0..255 that read 0 until
// the pad's first report.
enum class Pad { Xbox360, JoyCon, Ds4 };
constexpr const char *kPadKinds[] = {"xbox360", "joycon", "ds4"};
constexpr const char *kPadNames[] = {"Pad::Xbox360", "Pad::JoyCon", "Pad::Ds4"};
constexpr int kSlots = 2;

const struct kind *kind_of(Pad pad)
{
    for (const struct kind &k : kinds)
        if (strcmp(k.kind, kPadKinds[static_cast<int>(pad)]) == 0)
            return &k;
    return nullptr;
}

const struct axis *axis_of(const struct kind *k, unsigned code)
{
    for (const struct axis *a = k->axes; a->code != END; a++)
        if (a->code == code)
            return a;
    return nullptr;
}

bool kind_has(const struct kind *k, unsigned type, unsigned code)
{
    if (type == kPropertyType)
        return code < 32 && (k->props & (1U << code)) != 0;
    if (type == EV_KEY) {
        for (const unsigned short *key = k->keys; *key != 0; key++)
            if (*key == code)
                return true;
        return false;
    }
    return type == EV_ABS && axis_of(k, code) != nullptr;
}

// One thing that happens: an input, a mode, the device or the clock.
enum class Act {
    KeyDown,
    KeyUp,
    KeysLost,
    KeysRegained,
    PointerPress,
    PointerRelease,
    PointerGone,
    AccessPress,
    AccessRelease,
    PadPlug,
    PadDpad,
    PadStick,
    PadUnplug,
    Hide,
    Show,
    Suspend,
    Resume,
    CaughtUp,
    JoinBegins,
    Joined,
    DeviceStalls,
    DeviceReads,
    DeviceReadsSome,
    TimePasses,
    End,
};

struct Op {
    Act act;
    guint16 code = 0;        // a key's
    Direction direction = N; // a key's target, the pointer's button, a push
    bool on_c = false;       // a key's target is the button that drives nothing
    int slot = 0;            // a pad's
    Pad pad = Pad::Xbox360;
    Direction stick = N;     // a pad's stick as it is plugged in
    unsigned still_down = 0; // bit i: kKeys[i] is still down when the keyboard is back
    int amount = 0;          // bytes the device reads, or milliseconds
};

// What the table below is written with, and how RapidCheck shows a step.
Op down(guint16 code)
{
    return {Act::KeyDown, code, key_info(code).drives};
}
Op down(guint16 code, Direction button)
{
    return {Act::KeyDown, code, button};
}
Op down(guint16 code, OnC /*button*/)
{
    Op op{Act::KeyDown, code};
    op.on_c = true;
    return op;
}
Op up(guint16 code)
{
    return {Act::KeyUp, code};
}
Op lost()
{
    return {Act::KeysLost};
}
Op regained(std::initializer_list<guint16> still_down)
{
    Op op{Act::KeysRegained};
    for (const guint16 code : still_down)
        for (int i = 0; i < kKeyCount; i++)
            if (kKeys[i].code == code)
                op.still_down |= 1U << i;
    return op;
}
Op pointer_press(Direction d)
{
    return {Act::PointerPress, 0, d};
}
Op pointer_release()
{
    return {Act::PointerRelease};
}
Op pointer_gone()
{
    return {Act::PointerGone};
}
Op access_press(Direction d)
{
    return {Act::AccessPress, 0, d};
}
Op access_release(Direction d)
{
    return {Act::AccessRelease, 0, d};
}
Op plug(int slot, Pad pad, Direction dpad = N, Direction stick = N)
{
    Op op{Act::PadPlug, 0, dpad};
    op.slot = slot;
    op.pad = pad;
    op.stick = stick;
    return op;
}
Op dpad(int slot, Direction d)
{
    Op op{Act::PadDpad, 0, d};
    op.slot = slot;
    return op;
}
Op stick(int slot, Direction d)
{
    Op op{Act::PadStick, 0, d};
    op.slot = slot;
    return op;
}
Op unplug(int slot)
{
    Op op{Act::PadUnplug};
    op.slot = slot;
    return op;
}
Op hide()
{
    return {Act::Hide};
}
Op show()
{
    return {Act::Show};
}
Op suspend()
{
    return {Act::Suspend};
}
Op resume()
{
    return {Act::Resume};
}
Op caught_up()
{
    return {Act::CaughtUp};
}
Op join_begins()
{
    return {Act::JoinBegins};
}
Op joined()
{
    return {Act::Joined};
}
Op device_stalls()
{
    return {Act::DeviceStalls};
}
Op device_reads()
{
    return {Act::DeviceReads};
}
Op device_reads_some(int bytes)
{
    Op op{Act::DeviceReadsSome};
    op.amount = bytes;
    return op;
}
Op time_passes(int ms)
{
    Op op{Act::TimePasses};
    op.amount = ms;
    return op;
}
Op end()
{
    return {Act::End};
}

std::ostream &operator<<(std::ostream &os, const Op &op)
{
    switch (op.act) {
    case Act::KeyDown: {
        const KeyInfo &k = key_info(op.code);
        os << "down(" << k.name;
        if (op.on_c)
            os << ", kOnC";
        else if (k.activates)
            os << ", " << name_of(op.direction);
        return os << ")";
    }
    case Act::KeyUp:
        return os << "up(" << key_info(op.code).name << ")";
    case Act::KeysLost:
        return os << "lost()";
    case Act::KeysRegained: {
        os << "regained({";
        const char *comma = "";
        for (int i = 0; i < kKeyCount; i++)
            if ((op.still_down & (1U << i)) != 0) {
                os << comma << kKeys[i].name;
                comma = ", ";
            }
        return os << "})";
    }
    case Act::PointerPress:
        return os << "pointer_press(" << name_of(op.direction) << ")";
    case Act::PointerRelease:
        return os << "pointer_release()";
    case Act::PointerGone:
        return os << "pointer_gone()";
    case Act::AccessPress:
        return os << "access_press(" << name_of(op.direction) << ")";
    case Act::AccessRelease:
        return os << "access_release(" << name_of(op.direction) << ")";
    case Act::PadPlug:
        return os << "plug(" << op.slot << ", " << kPadNames[static_cast<int>(op.pad)] << ", "
                  << name_of(op.direction) << ", " << name_of(op.stick) << ")";
    case Act::PadDpad:
        return os << "dpad(" << op.slot << ", " << name_of(op.direction) << ")";
    case Act::PadStick:
        return os << "stick(" << op.slot << ", " << name_of(op.direction) << ")";
    case Act::PadUnplug:
        return os << "unplug(" << op.slot << ")";
    case Act::Hide:
        return os << "hide()";
    case Act::Show:
        return os << "show()";
    case Act::Suspend:
        return os << "suspend()";
    case Act::Resume:
        return os << "resume()";
    case Act::CaughtUp:
        return os << "caught_up()";
    case Act::JoinBegins:
        return os << "join_begins()";
    case Act::Joined:
        return os << "joined()";
    case Act::DeviceStalls:
        return os << "device_stalls()";
    case Act::DeviceReads:
        return os << "device_reads()";
    case Act::DeviceReadsSome:
        return os << "device_reads_some(" << op.amount << ")";
    case Act::TimePasses:
        return os << "time_passes(" << op.amount << ")";
    case Act::End:
        return os << "end()";
    }
    return os;
}

// The model: what the person holds and what the rules make of it.

struct Who {
    Source source;
    std::uintptr_t which;
    bool operator==(const Who &other) const
    {
        return source == other.source && which == other.which;
    }
};

constexpr Who kByPointer{Source::Pointer, 0};

Who by_key(guint16 code)
{
    return {Source::Key, code};
}

Who by_pad(std::uintptr_t id)
{
    return {Source::Gamepad, id};
}

// A key down: what it first meant, and whether it still holds that (a key
// that was down when the keyboard went elsewhere holds nothing until it
// comes up).
struct KeyModel {
    guint16 code;
    Direction drives;
    bool on_c;
    bool holds;
};

enum class AxisRest { Unknown, Middle, End };

// A pad: what the hand pushes on its D-pad and its stick, and what the pad
// rules have seen of it.
struct PadModel {
    bool plugged = false;
    Pad pad = Pad::Xbox360;
    std::uintptr_t id = 0;
    Direction dpad = N, stick = N;
    bool dpad_armed = false, x_armed = false, y_armed = false;
    AxisRest x_rest = AxisRest::Unknown, y_rest = AxisRest::Unknown;
    bool reported = false; // a report of its own has been read
    bool pending = false;  // it moved while nobody read it (JOIN's wait)
    Direction holds = N;   // what it holds, as far as it knows
};

struct Model {
    // What drive holds and who holds it.
    Direction held = N;
    Who holder = kByPointer;
    // Every token drive prints, in order; what the window is told of; what
    // the button that drives nothing did.
    std::vector<std::string> stream;
    std::vector<Direction> told;
    std::string buttons;
    bool hidden = false, suspended = false, joining = false, ended = false;
    // From going on after a stop until the window has read what was kept
    // for it meanwhile: an assistive technology's actions are stale.
    bool catching_up = false;
    std::vector<KeyModel> keys;
    Direction pointer = N; // the pad button under the pressed pointer
    // The button forgot the pointer's press: a mode cut the hold. Its
    // release then lets go of nothing.
    bool pointer_forgotten = false;
    PadModel pads[kSlots];
    std::uintptr_t plugs = 0;

    void stop(bool tell)
    {
        stream.emplace_back(OSPRINE_TOKEN_STOP);
        if (tell)
            told.push_back(N);
    }

    bool takes_gamepads() const { return !hidden && !suspended; }

    // drive.h: whatever held another direction lets go first; the same
    // direction pressed by something else goes on, the newest holding it.
    // JOIN's wait drives nothing, and gamepads nothing while hidden or
    // stopped.
    void press(Direction d, Who by)
    {
        if (joining || (by.source == Source::Gamepad && !takes_gamepads()))
            return;
        if (held == d) {
            holder = by;
            return;
        }
        if (held != N)
            stop(true);
        stream.emplace_back(token_of(d));
        told.push_back(d);
        held = d;
        holder = by;
    }

    void release(Direction d, Who by)
    {
        if (held != N && held == d && holder == by) {
            held = N;
            stop(true);
        }
    }

    void let_go(bool tell)
    {
        if (held == N)
            return;
        held = N;
        stop(tell);
    }

    // A mode lets go of what is held; a pad button the pointer held
    // forgets the press.
    void cut()
    {
        if (held != N && holder.source == Source::Pointer && pointer == held)
            pointer_forgotten = true;
        let_go(true);
    }

    KeyModel *key(guint16 code)
    {
        for (KeyModel &k : keys)
            if (k.code == code)
                return &k;
        return nullptr;
    }

    void key_lets_go(KeyModel &k)
    {
        if (!k.holds)
            return;
        k.holds = false;
        if (k.drives != N)
            release(k.drives, by_key(k.code));
        else if (k.on_c)
            buttons += "C-";
    }

    void forget_key(guint16 code)
    {
        for (auto it = keys.begin(); it != keys.end(); ++it)
            if (it->code == code) {
                keys.erase(it);
                return;
            }
    }

    // gamepad.h: the D-pad counts once it has been seen let go; a stick's
    // axis once read near its centre, and only if it rests there. Where an
    // axis rests is learnt from its first reading that is the pad's own: as
    // the pad is taken up, a 0 at an end of its range may still be the
    // input core's.
    static void learn(AxisRest &rest, const struct axis *a, int push, bool taken_up)
    {
        if (rest != AxisRest::Unknown)
            return;
        const int value = push < 0 ? a->minimum : push > 0 ? a->maximum : a->rest;
        if (taken_up && value == 0 && (a->minimum == 0 || a->maximum == 0))
            return;
        rest = push != 0 ? AxisRest::End : AxisRest::Middle;
    }

    static Direction wants(PadModel &p)
    {
        const bool taken_up = !p.reported;
        p.dpad_armed = p.dpad_armed || p.dpad == N;
        const Direction on_dpad = p.dpad_armed ? p.dpad : N;
        const struct kind *k = kind_of(p.pad);
        const int across = across_of(p.stick), along = along_of(p.stick);
        learn(p.x_rest, axis_of(k, ABS_X), across, taken_up);
        learn(p.y_rest, axis_of(k, ABS_Y), along, taken_up);
        p.x_armed = p.x_rest == AxisRest::Middle && (p.x_armed || across == 0);
        p.y_armed = p.y_rest == AxisRest::Middle && (p.y_armed || along == 0);
        const bool pushed = (across != 0 && p.x_armed) || (along != 0 && p.y_armed);
        return on_dpad != N ? on_dpad : pushed ? p.stick : N;
    }

    void follow(PadModel &p)
    {
        const Direction wanted = wants(p);
        const Direction now = takes_gamepads() ? wanted : N;
        if (now == p.holds)
            return;
        const Direction old = p.holds;
        p.holds = now;
        if (old != N)
            release(old, by_pad(p.id));
        if (now != N)
            press(now, by_pad(p.id));
    }

    static void read_pending(PadModel &p)
    {
        if (p.pending)
            p.reported = true;
        p.pending = false;
    }

    // The window back or the program going on: each pad arms from what it
    // holds now.
    void pads_return()
    {
        for (PadModel &p : pads)
            if (p.plugged) {
                read_pending(p);
                p.dpad_armed = p.x_armed = p.y_armed = false;
                follow(p);
            }
    }

    void pad_moved(PadModel &p)
    {
        if (joining) {
            p.pending = true;
            return;
        }
        p.reported = true;
        follow(p);
    }

    void apply(const Op &op)
    {
        switch (op.act) {
        case Act::KeyDown:
            // A key already down repeats, and presses nothing.
            if (key(op.code) != nullptr)
                return;
            keys.push_back({op.code, op.direction, op.on_c, true});
            if (op.direction != N)
                press(op.direction, by_key(op.code));
            else if (op.on_c)
                buttons += "C+";
            return;
        case Act::KeyUp:
            if (KeyModel *k = key(op.code)) {
                key_lets_go(*k);
                forget_key(op.code);
            }
            return;
        case Act::KeysLost:
            for (KeyModel &k : keys)
                key_lets_go(k);
            return;
        case Act::KeysRegained:
            // Keys that came up elsewhere are forgotten; keys that went
            // down elsewhere hold nothing until pressed again here.
            for (int i = 0; i < kKeyCount; i++) {
                KeyModel *k = key(kKeys[i].code);
                const bool is_down = (op.still_down & (1U << i)) != 0;
                if (k != nullptr && !is_down) {
                    key_lets_go(*k);
                    forget_key(kKeys[i].code);
                } else if (k == nullptr && is_down) {
                    keys.push_back({kKeys[i].code, N, false, false});
                }
            }
            return;
        case Act::PointerPress:
            pointer = op.direction;
            press(op.direction, kByPointer);
            return;
        case Act::PointerRelease:
            if (!pointer_forgotten)
                release(pointer, kByPointer);
            pointer = N;
            pointer_forgotten = false;
            return;
        case Act::PointerGone:
            // Gone, perhaps with its button down: whatever the pointer (or
            // an assistive technology) holds lets go.
            if (holder.source == Source::Pointer)
                release(held, kByPointer);
            pointer = N;
            pointer_forgotten = false;
            return;
        case Act::AccessPress:
            if (!catching_up)
                press(op.direction, kByPointer);
            return;
        case Act::AccessRelease:
            release(op.direction, kByPointer);
            return;
        case Act::PadPlug: {
            PadModel &p = pads[op.slot];
            p = PadModel{};
            p.plugged = true;
            p.pad = op.pad;
            p.id = ++plugs;
            p.dpad = op.direction;
            p.stick = op.stick;
            follow(p);
            return;
        }
        case Act::PadDpad:
            if (pads[op.slot].dpad != op.direction) {
                pads[op.slot].dpad = op.direction;
                pad_moved(pads[op.slot]);
            }
            return;
        case Act::PadStick:
            if (pads[op.slot].stick != op.direction) {
                pads[op.slot].stick = op.direction;
                pad_moved(pads[op.slot]);
            }
            return;
        case Act::PadUnplug: {
            PadModel &p = pads[op.slot];
            if (p.holds != N)
                release(p.holds, by_pad(p.id));
            p = PadModel{};
            return;
        }
        case Act::Hide:
            hidden = true;
            cut();
            return;
        case Act::Show:
            if (!hidden)
                return;
            hidden = false;
            if (!suspended)
                pads_return();
            return;
        case Act::Suspend:
            suspended = true;
            cut();
            return;
        case Act::Resume:
            if (!suspended)
                return;
            suspended = false;
            catching_up = true;
            if (!hidden)
                pads_return();
            return;
        case Act::CaughtUp:
            catching_up = false;
            return;
        case Act::JoinBegins:
            joining = true;
            cut();
            return;
        case Act::Joined:
            // What the pads did meanwhile is read without acting on it;
            // then each holds what it holds now.
            joining = false;
            for (PadModel &p : pads)
                if (p.plugged) {
                    read_pending(p);
                    follow(p);
                }
            return;
        case Act::End:
            // For good, and touching nothing of the window.
            let_go(false);
            ended = true;
            return;
        case Act::DeviceStalls:
        case Act::DeviceReads:
        case Act::DeviceReadsSome:
        case Act::TimePasses:
            return;
        }
    }
};

bool is_device_or_clock(Act act)
{
    return act == Act::DeviceStalls || act == Act::DeviceReads || act == Act::DeviceReadsSome ||
           act == Act::TimePasses;
}

// Whether op can happen now: a pointer is pressed once before it is let go,
// pads come and go while the program reads them, and once it has ended only
// the device and the clock go on.
bool can_happen(const Model &m, const Op &op)
{
    if (m.ended && !is_device_or_clock(op.act))
        return false;
    if (op.slot < 0 || op.slot >= kSlots)
        return false;
    switch (op.act) {
    case Act::PointerPress:
        return m.pointer == N && op.direction != N;
    case Act::PointerRelease:
        return m.pointer != N;
    case Act::PadPlug:
        return !m.joining && !m.pads[op.slot].plugged;
    case Act::PadDpad:
    case Act::PadStick:
        return m.pads[op.slot].plugged;
    case Act::PadUnplug:
        return !m.joining && m.pads[op.slot].plugged;
    default:
        return true;
    }
}

// The program: the core, its front end and its pads as the window and
// gamepad.cpp hold them, and the device.

gint64 clock_us = gint64{1} << 40;

gint64 test_clock()
{
    return clock_us;
}

KeysDown keys_down_of(unsigned still_down)
{
    KeysDown now{};
    for (int i = 0; i < kKeyCount; i++)
        if ((still_down & (1U << i)) != 0)
            now.bits[kKeys[i].code / 8] |= 1U << (kKeys[i].code % 8);
    return now;
}

// A pad as gamepad.cpp keeps one, reading a node of its kind held in memory.
struct RigPad {
    bool plugged = false;
    const struct kind *k = nullptr;
    std::map<std::pair<unsigned, unsigned>, int> now;
    Direction dpad = N, stick = N;
    PadState state{};
    StickState stick_state{N, false, false};
    bool dpad_armed = false, reported = false, pending = false;
    Direction held = N;
    std::uintptr_t id = 0;
};

bool rig_pad_has(const void *node, unsigned type, unsigned code)
{
    return kind_has(static_cast<const RigPad *>(node)->k, type, code);
}

bool rig_pad_axis(const void *node, unsigned code, AxisReading *reading)
{
    const auto *pad = static_cast<const RigPad *>(node);
    const struct axis *a = axis_of(pad->k, code);
    if (a == nullptr)
        return false;
    const auto it = pad->now.find({EV_ABS, code});
    *reading = {it != pad->now.end() ? it->second : a->rest, a->minimum, a->maximum, a->flat};
    return true;
}

bool rig_pad_key(const void *node, unsigned code)
{
    const auto *pad = static_cast<const RigPad *>(node);
    const auto it = pad->now.find({EV_KEY, code});
    return kind_has(pad->k, EV_KEY, code) && it != pad->now.end() && it->second != 0;
}

void set_dpad(RigPad &pad, Direction d)
{
    pad.dpad = d;
    if (kind_has(pad.k, EV_ABS, ABS_HAT0X)) {
        pad.now[{EV_ABS, ABS_HAT0X}] = across_of(d);
        pad.now[{EV_ABS, ABS_HAT0Y}] = along_of(d);
        return;
    }
    pad.now[{EV_KEY, BTN_DPAD_LEFT}] = d == L;
    pad.now[{EV_KEY, BTN_DPAD_RIGHT}] = d == R;
    pad.now[{EV_KEY, BTN_DPAD_UP}] = d == F;
    pad.now[{EV_KEY, BTN_DPAD_DOWN}] = d == B;
}

void set_stick(RigPad &pad, Direction d)
{
    pad.stick = d;
    const auto place = [&](unsigned code, int push) {
        const struct axis *a = axis_of(pad.k, code);
        pad.now[{EV_ABS, code}] = push < 0 ? a->minimum : push > 0 ? a->maximum : a->rest;
    };
    place(ABS_X, across_of(d));
    place(ABS_Y, along_of(d));
}

// Runs what the main loop has ready, as the program would between events;
// false when it is never done (a source that is always ready: the program
// would spin).
bool pump()
{
    for (int i = 0; i < 10000; i++)
        if (!g_main_context_iteration(nullptr, FALSE))
            return true;
    return false;
}

const std::string kStallReason =
    "the device took nothing for " + std::to_string(kLinkStallMs / 1000) + " seconds";

class Rig;
Rig *active = nullptr;

class Rig {
  public:
    Rig()
    {
        // Each sequence's time starts an hour after the last one's.
        clock_us += gint64{3600} * G_USEC_PER_SEC;
        socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair_);
        // A device that stops reading fills these within a few tokens.
        const int small = 4096;
        setsockopt(pair_[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        setsockopt(pair_[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        fcntl(pair_[1], F_SETFL, O_NONBLOCK);
        osprine_reader_init(&reader_, 0);
        active = this;
        link_set_clock(test_clock);
        link_begin(pair_[0], [](const char *reason) { active->on_lost(reason); });
        drive_set_front_end(&kFrontEnd);
        keys_set_button_action([](gpointer button, bool pressed) {
            active->buttons_ +=
                std::string(static_cast<const char *>(button)) + (pressed ? "+" : "-");
        });
    }

    ~Rig()
    {
        // Every mode left and nothing held, unseen: the next sequence starts
        // stopped.
        drive_set_front_end(nullptr);
        keys_set_button_action([](gpointer, bool) {});
        drive_joined();
        drive_resume();
        drive_caught_up();
        drive_show();
        drive_end();
        keys_lost();
        keys_regained(KeysDown{});
        keys_set_button_action(nullptr);
        link_set_clock(nullptr);
        close(pair_[0]);
        close(pair_[1]);
        active = nullptr;
    }

    Rig(const Rig &) = delete;
    Rig &operator=(const Rig &) = delete;

    // Does op, lets the device read if it reads, and compares what the
    // program did with the model after op; what differs, or "".
    std::string step(const Op &op, const Model &after)
    {
        model_ = after;
        steps_++;
        pads_drove_ = pads_drove_ || after.holder.source == Source::Gamepad;
        const bool was_lost = lost_;
        const std::size_t stream_before = stream_seen_;
        const std::size_t bytes_before = bytes_;
        run(op);
        if (reading_) {
            drain();
            last_drain_ms_ = now_ms_;
        }
        if (bytes_ != bytes_before || after.stream.size() != stream_before)
            last_activity_ms_ = now_ms_;
        stream_seen_ = after.stream.size();
        if (!problem_.empty())
            return problem_;
        std::ostringstream why;
        if (lost_ && !was_lost) {
            if (lost_reason_ != kStallReason)
                why << "the link was lost (" << lost_reason_ << ") though the device never left";
            else if (now_ms_ - last_drain_ms_ < kLinkStallMs)
                why << "the link was lost " << now_ms_ - last_drain_ms_
                    << " ms after the device last read everything";
        }
        if (link_is_up() == lost_)
            why << "link_is_up() is " << link_is_up() << " after the link was "
                << (lost_ ? "lost" : "kept") << "; ";
        if (drive_held() != after.held)
            why << "drive_held() is " << name_of(drive_held()) << ", the model holds "
                << name_of(after.held) << "; ";
        if (buttons_ != after.buttons)
            why << "the button that drives nothing did \"" << buttons_ << "\", not \""
                << after.buttons << "\"; ";
        if (told_ != after.told)
            why << "the window was told of " << told_.size() << " commands, not "
                << after.told.size() << "; ";
        if (!after.ended)
            for (const Direction d : {F, B, L, R})
                if (shown_[static_cast<int>(d)] != (after.held == d))
                    why << "the window shows " << name_of(d)
                        << (shown_[static_cast<int>(d)] ? " held" : " free") << "; ";
        if (reading_ && !lost_)
            why << wire_ends_as_held();
        if (op.act == Act::TimePasses && !reading_ && !lost_ &&
            now_ms_ - last_activity_ms_ >= kLinkStallMs) {
            // The stall rule has run: had anything waited all this time
            // for a device that took nothing, the link would be lost. The
            // link is asked as the program asks it before it stops.
            int queued = 0;
            ioctl(pair_[1], FIONREAD, &queued);
            if (!link_flush_now())
                why << "commands waited " << now_ms_ - last_activity_ms_
                    << " ms for a device that took nothing, and the link stayed up; ";
            int after_flush = 0;
            ioctl(pair_[1], FIONREAD, &after_flush);
            if (after_flush != queued)
                last_activity_ms_ = now_ms_;
        }
        return why.str();
    }

    // The device reads all there is; the wire and the console must end as
    // the model does.
    std::string finish()
    {
        reading_ = true;
        drain();
        if (!problem_.empty())
            return problem_;
        std::string why = lost_ ? "" : wire_ends_as_held();
        std::string expected;
        for (const std::string &token : model_.stream)
            expected += token + "\n";
        const std::string console = console_.take();
        if (console != expected)
            why += "the console printed\n" + console + "where the model prints\n" + expected;
        return why;
    }

    std::size_t steps() const { return steps_; }
    bool link_lost() const { return lost_; }
    bool pads_drove() const { return pads_drove_; }

  private:
    static const DriveFrontEnd kFrontEnd;

    void run(const Op &op)
    {
        switch (op.act) {
        case Act::KeyDown:
            key_down(op.code, {op.direction, op.on_c ? kButtonC : nullptr});
            break;
        case Act::KeyUp:
            key_up(op.code);
            break;
        case Act::KeysLost:
            keys_lost();
            break;
        case Act::KeysRegained:
            keys_regained(keys_down_of(op.still_down));
            keys_found_down(keys_down_of(op.still_down));
            break;
        case Act::PointerPress:
            pointer_ = op.direction;
            drive_press(op.direction, {Source::Pointer, 0});
            break;
        case Act::PointerRelease:
            // A button that forgot the press sends no release.
            if (!pointer_forgotten_)
                drive_release(pointer_, {Source::Pointer, 0});
            pointer_ = N;
            pointer_forgotten_ = false;
            break;
        case Act::PointerGone: {
            // As the window lets go of a pointer that went away.
            const Direction held = drive_held();
            drive_release(held, {Source::Pointer, 0});
            pointer_ = N;
            pointer_forgotten_ = false;
            break;
        }
        case Act::AccessPress:
            // An action without an event, as the window takes one: none
            // while it catches up after a stop.
            if (!drive_catching_up())
                drive_press(op.direction, {Source::Pointer, 0});
            break;
        case Act::AccessRelease:
            drive_release(op.direction, {Source::Pointer, 0});
            break;
        case Act::PadPlug:
            plug_pad(op);
            break;
        case Act::PadDpad:
        case Act::PadStick:
            move_pad(op);
            break;
        case Act::PadUnplug:
            // Unplugged: the pad lets go of what it held, and is forgotten.
            hold(pads_[op.slot], N);
            pads_[op.slot] = RigPad{};
            break;
        case Act::Hide:
            drive_hide();
            break;
        case Act::Show:
            drive_show();
            break;
        case Act::Suspend:
            drive_suspend();
            break;
        case Act::Resume:
            drive_resume();
            break;
        case Act::CaughtUp:
            drive_caught_up();
            break;
        case Act::JoinBegins:
            joining_ = true;
            drive_join_begins();
            break;
        case Act::Joined:
            joining_ = false;
            drive_joined();
            for (RigPad &pad : pads_)
                if (pad.plugged) {
                    read_pending(pad);
                    follow(pad);
                }
            break;
        case Act::DeviceStalls:
            reading_ = false;
            break;
        case Act::DeviceReads:
            reading_ = true;
            break;
        case Act::DeviceReadsSome: {
            char buf[256];
            const ssize_t n = read(pair_[1], buf, std::min<std::size_t>(sizeof buf, op.amount));
            if (n > 0)
                take(buf, static_cast<std::size_t>(n));
            break;
        }
        case Act::TimePasses:
            clock_us += gint64{op.amount} * 1000;
            now_ms_ += op.amount;
            link_check_stall();
            break;
        case Act::End:
            drive_end();
            break;
        }
        if (!pump() && problem_.empty())
            problem_ = "the main loop never went idle";
    }

    // gamepad.cpp's own steps, on the pad rules of gamepad.h.
    static void hold(RigPad &pad, Direction wanted)
    {
        if (wanted == pad.held)
            return;
        const Direction old = pad.held;
        pad.held = wanted;
        const Holder by{Source::Gamepad, pad.id};
        if (old != N)
            drive_release(old, by);
        if (wanted != N)
            drive_press(wanted, by);
    }

    static void follow(RigPad &pad)
    {
        const NodeView view{rig_pad_has, rig_pad_axis, rig_pad_key, &pad};
        const Direction wanted = pad_direction(view, pad.state, pad.stick_state, pad.dpad_armed,
                                               pad.held, !pad.reported);
        hold(pad, drive_takes_gamepads() ? wanted : N);
    }

    static void disarm(RigPad &pad)
    {
        pad.stick_state = {N, false, false};
        pad.dpad_armed = false;
    }

    static void read_pending(RigPad &pad)
    {
        if (pad.pending)
            pad.reported = true;
        pad.pending = false;
    }

    void pads_return()
    {
        for (RigPad &pad : pads_)
            if (pad.plugged) {
                read_pending(pad);
                disarm(pad);
                follow(pad);
            }
    }

    void plug_pad(const Op &op)
    {
        RigPad &pad = pads_[op.slot];
        pad = RigPad{};
        pad.plugged = true;
        pad.k = kind_of(op.pad);
        pad.id = ++plugs_;
        set_dpad(pad, op.direction);
        set_stick(pad, op.stick);
        const NodeView view{rig_pad_has, rig_pad_axis, rig_pad_key, &pad};
        pad.state = pad_state(view);
        disarm(pad);
        follow(pad);
    }

    void move_pad(const Op &op)
    {
        RigPad &pad = pads_[op.slot];
        if ((op.act == Act::PadDpad ? pad.dpad : pad.stick) == op.direction)
            return;
        if (op.act == Act::PadDpad)
            set_dpad(pad, op.direction);
        else
            set_stick(pad, op.direction);
        // During JOIN's wait nobody reads the pads.
        if (joining_) {
            pad.pending = true;
            return;
        }
        pad.reported = true;
        follow(pad);
    }

    void on_lost(const char *reason)
    {
        lost_ = true;
        lost_reason_ = reason;
        // What the system already holds for the device may still reach it.
        int queued = 0;
        ioctl(pair_[1], FIONREAD, &queued);
        bytes_at_loss_ = bytes_ + static_cast<std::size_t>(queued);
    }

    void drain()
    {
        for (;;) {
            if (!pump() && problem_.empty())
                problem_ = "the main loop never went idle";
            char buf[65536];
            const ssize_t n = read(pair_[1], buf, sizeof buf);
            if (n <= 0)
                return;
            take(buf, static_cast<std::size_t>(n));
        }
    }

    // What the device reads, as its reader splits it: whole tokens, motion
    // and stop in turn, each motion one the model pressed and stops only
    // after motions; a motion and its stop may go unsent together.
    void take(const char *bytes, std::size_t n)
    {
        bytes_ += n;
        if (lost_ && bytes_ > bytes_at_loss_ && problem_.empty())
            problem_ = "the device got " + std::to_string(bytes_ - bytes_at_loss_) +
                       " bytes sent after the link was lost";
        for (std::size_t i = 0; i < n && problem_.empty(); i++) {
            const osprine_event event =
                osprine_reader_feed_byte(&reader_, static_cast<unsigned char>(bytes[i]));
            if (reader_.skipped != 0)
                problem_ = "the device got bytes that begin no token";
            else if (event != OSPRINE_NOTHING)
                match(osprine_event_token(event));
        }
    }

    void match(const std::string &token)
    {
        const bool is_stop = token == OSPRINE_TOKEN_STOP;
        const std::vector<std::string> &stream = model_.stream;
        if (is_stop != (wire_ % 2 == 1)) {
            problem_ = "the device got " + token +
                       (is_stop ? " with no motion before it" : " before the last motion's stop");
            return;
        }
        std::size_t at = matched_;
        while (at < stream.size() && stream[at] != token)
            at += 2;
        if (at >= stream.size()) {
            problem_ = "the device got " + token + " (token " + std::to_string(wire_) +
                       "), which nothing held: the model printed only " + printed(stream);
            return;
        }
        matched_ = at + 1;
        wire_++;
        last_ = token;
    }

    // Once the device has read all, the wire ends as the model does: with
    // the motion it holds, or stopped.
    std::string wire_ends_as_held() const
    {
        if (reader_.pending != 0)
            return "the device has read all but a token is cut short; ";
        const std::vector<std::string> &stream = model_.stream;
        const bool moving = wire_ % 2 == 1, held = stream.size() % 2 == 1;
        if (moving == held && (!moving || stream.back() == last_))
            return "";
        return "the device has read all and the wire ends " +
               (moving ? "moving with " + last_ : std::string("stopped")) +
               " while the model holds " + name_of(model_.held) + " (the model printed " +
               printed(stream) + "); ";
    }

    static std::string printed(const std::vector<std::string> &stream)
    {
        std::string all;
        for (const std::string &token : stream)
            all += token + " ";
        return all.empty() ? "nothing" : all;
    }

    int pair_[2] = {-1, -1};
    // What the reset at the end prints is no part of a sequence.
    ConsoleCapture console_{ConsoleCapture::Rest::Dropped};
    osprine_reader reader_{};
    Model model_;
    std::string problem_;
    std::size_t wire_ = 0, matched_ = 0, stream_seen_ = 0;
    std::string last_; // the device's last token
    std::size_t bytes_ = 0, bytes_at_loss_ = 0;
    bool reading_ = true, lost_ = false, joining_ = false;
    std::string lost_reason_;
    gint64 now_ms_ = 0, last_drain_ms_ = 0, last_activity_ms_ = 0;
    std::string buttons_;
    std::vector<Direction> told_;
    bool shown_[5] = {};
    Direction pointer_ = N;
    bool pointer_forgotten_ = false;
    RigPad pads_[kSlots];
    std::uintptr_t plugs_ = 0;
    std::size_t steps_ = 0;
    bool pads_drove_ = false;
};

// What the window shows and hears, its pads' return, and a pointer hold
// cut by a mode, whose button forgets the press.
const DriveFrontEnd Rig::kFrontEnd{
    [](Direction d, Source, bool held) { active->shown_[static_cast<int>(d)] = held; },
    [] { active->pads_return(); }, [](Direction d) { active->told_.push_back(d); },
    [](Direction d) {
        if (active->pointer_ == d)
            active->pointer_forgotten_ = true;
    }};

// RapidCheck's step: the model's rule and the program's run, compared.
class Step : public rc::state::Command<Model, Rig> {
  public:
    explicit Step(Op op) : op_(op) {}
    void checkPreconditions(const Model &m) const override { RC_PRE(can_happen(m, op_)); }
    void apply(Model &m) const override { m.apply(op_); }
    void run(const Model &before, Rig &rig) const override
    {
        Model after = before;
        after.apply(op_);
        const std::string problem = rig.step(op_, after);
        if (!problem.empty())
            RC_FAIL(problem);
    }
    void show(std::ostream &os) const override { os << op_ << ","; }

  private:
    Op op_;
};

Direction any_direction()
{
    return *rc::gen::element(F, B, L, R);
}

Direction push_or_let_go()
{
    return *rc::gen::element(N, N, N, F, B, L, R);
}

// Every input and event, weighted towards keys and pads; each drawn so that
// it can happen in the model's state.
Op any_op(const Model &m)
{
    if (m.ended) {
        switch (*rc::gen::inRange(0, 4)) {
        case 0:
            return device_stalls();
        case 1:
            return device_reads();
        case 2:
            return device_reads_some(*rc::gen::inRange(1, 64));
        default:
            return time_passes(*rc::gen::element(100, 1000, 2100));
        }
    }
    int pick = *rc::gen::inRange(0, 107);
    const auto within = [&pick](int weight) {
        pick -= weight;
        return pick < 0;
    };
    if (within(22)) {
        const KeyInfo &k = kKeys[*rc::gen::inRange(0, kKeyCount)];
        if (!k.activates)
            return down(k.code);
        if (*rc::gen::inRange(0, 5) == 0)
            return down(k.code, kOnC);
        return down(k.code, any_direction());
    }
    if (within(16)) {
        if (!m.keys.empty() && *rc::gen::inRange(0, 4) != 0)
            return up(m.keys[*rc::gen::inRange<std::size_t>(0, m.keys.size())].code);
        return up(kKeys[*rc::gen::inRange(0, kKeyCount)].code);
    }
    if (within(3))
        return lost();
    if (within(3)) {
        Op op = lost();
        op.act = Act::KeysRegained;
        op.still_down = *rc::gen::inRange(0U, 1U << kKeyCount);
        return op;
    }
    if (within(8))
        return m.pointer == N                 ? pointer_press(any_direction())
               : *rc::gen::inRange(0, 4) == 0 ? pointer_gone()
                                              : pointer_release();
    if (within(5))
        return *rc::gen::inRange(0, 2) == 0 ? access_press(any_direction())
                                            : access_release(any_direction());
    if (within(18)) {
        const int slot = *rc::gen::inRange(0, kSlots);
        const PadModel &p = m.pads[slot];
        if (!p.plugged) {
            if (m.joining)
                return time_passes(100);
            return plug(slot, static_cast<Pad>(*rc::gen::inRange(0, 3)), push_or_let_go(),
                        push_or_let_go());
        }
        const int what = *rc::gen::inRange(0, 10);
        if (what == 0 && !m.joining)
            return unplug(slot);
        return what % 2 == 0 ? dpad(slot, push_or_let_go()) : stick(slot, push_or_let_go());
    }
    if (within(2))
        return hide();
    if (within(2))
        return show();
    if (within(2))
        return suspend();
    if (within(2))
        return resume();
    if (within(2))
        return caught_up();
    if (within(2))
        return join_begins();
    if (within(3))
        return joined();
    if (within(4))
        return device_stalls();
    if (within(2))
        return device_reads();
    if (within(3))
        return device_reads_some(*rc::gen::inRange(1, 64));
    if (within(6))
        return time_passes(*rc::gen::element(100, 1000, 2100));
    return end();
}

rc::Gen<std::shared_ptr<const rc::state::Command<Model, Rig>>> any_step(const Model &m)
{
    return rc::gen::exec([m]() -> std::shared_ptr<const rc::state::Command<Model, Rig>> {
        return std::make_shared<const Step>(any_op(m));
    });
}

} // namespace

// How many sequences and how long: RC_PARAMS (max_success, max_size, seed).
RC_GTEST_PROP(Holds, RandomSequencesKeepTheRules, ())
{
    Rig rig;
    rc::state::check(Model{}, rig, any_step);
    const std::string problem = rig.finish();
    if (!problem.empty())
        RC_FAIL("after the last step: " + problem);
    // How far the sequences went, printed with the result.
    RC_TAG(rig.steps() / 50 * 50, rig.link_lost() ? "link lost" : "link up",
           rig.pads_drove() ? "pads drove" : "no pad drove");
}

namespace {

struct HoldCase : NamedCase {
    std::vector<Op> steps;
};

class Regression : public ::testing::TestWithParam<HoldCase> {};

// clang-format off
const HoldCase kHoldCases[] = {
    // A key still down when the keyboard went elsewhere repeats without
    // pressing anything, until it has come up and gone down again.
    {{"AKeyStillDownAfterTheFocusWentPressesNothing"},
     {down(kUpKey), lost(), down(kUpKey), up(kUpKey), down(kUpKey)}},
    // Hidden, nothing drives on: the key's hold is let go.
    {{"HidingLetsGoOfAKey"},
     {down(kUpKey), hide()}},
    // Stopped with Ctrl-Z, nothing drives on: the pointer's hold is let go.
    {{"SuspendingLetsGoOfThePointer"},
     {pointer_press(L), suspend()}},
    // Back, the keyboard forgets a key that came up elsewhere: its next
    // press drives.
    {{"AKeyThatCameUpElsewhereDrivesOnItsNextPress"},
     {down(kUpKey), lost(), regained({}), down(kUpKey)}},
    // Back, a key that went down elsewhere presses nothing until it has
    // come up and gone down again here.
    {{"AKeyThatWentDownElsewhereIsSpentUntilPressedAgain"},
     {lost(), regained({kLeftKey}), down(kLeftKey), up(kLeftKey), down(kLeftKey)}},
    // Going on after a stop, an assistive technology's actions kept
    // meanwhile are stale until the window has caught up.
    {{"AnAccessibleActionKeptWhileStoppedDrivesNothing"},
     {suspend(), resume(), access_press(F), caught_up(), access_press(B)}},
    // Of two holders of one direction the newest holds it: the older
    // letting go sends nothing.
    {{"OfTwoHoldersOfADirectionTheNewestHoldsIt"},
     {down(kUpKey), pointer_press(F), lost()}},
    // A pointer hold cut by hiding: the button forgets the press, and its
    // release lets go of nothing, not an assistive technology's hold since.
    {{"APointerHoldCutByHidingReleasesNothing"},
     {pointer_press(F), hide(), access_press(F), pointer_release()}},
    // A pointer gone with its button down lets go.
    {{"APointerGoneHoldingLetsGo"},
     {pointer_press(L), pointer_gone(), pointer_press(R)}},
    // Hidden, gamepads drive nothing, not even a pad plugged in meanwhile.
    {{"GamepadsDriveNothingWhileHidden"},
     {hide(), plug(1, Pad::Xbox360, L, N), stick(1, L)}},
    // A pad plugged in with its D-pad held drives once it has been let go.
    {{"APadPluggedInHeldDrivesOnceLetGo"},
     {plug(0, Pad::Xbox360, F, R), dpad(0, N), dpad(0, F)}},
    // A pad pushed while hidden drives only once it has been let go after
    // the window is back.
    {{"APadHeldWhileHiddenDrivesOnceLetGoAfterShown"},
     {plug(0, Pad::Xbox360), hide(), dpad(0, F), show(), dpad(0, N), dpad(0, F)}},
    // A DualShock 4's stick read before its first report: an axis pushed
    // to its 0 end as it is taken up rests where the first report puts it.
    {{"ADs4StickTakenUpPushedAtZeroLearnsItsRestLater"},
     {plug(0, Pad::Ds4, N, F), stick(0, N), stick(0, F)}},
    // A pad pushed during JOIN's wait drives once the wait is over.
    {{"APadPushedDuringJoinsWaitDrivesAfterIt"},
     {plug(0, Pad::JoyCon), join_begins(), dpad(0, L), joined()}},
    // A device that takes nothing for a second while a motion waits keeps
    // its link.
    {{"ASecondsStallKeepsTheLink"},
     {device_stalls(), pointer_press(F), down(kLeftKey), down(kRightKey), down(kReturn, F),
      down(kDownKey), down(kUpKey), lost(), time_passes(1000)}},
    // A device that takes nothing while motions wait: the link goes after
    // two seconds.
    {{"TakingNothingForTwoSecondsLosesTheLink"},
     {device_stalls(), plug(0, Pad::Xbox360, N, B), stick(0, L), down(kUpKey), down(kRightKey),
      pointer_press(L), stick(0, R), down(kDownKey), down(kLeftKey), time_passes(2100)}},
    // A device that stalls with a hold waiting: the link goes after two
    // seconds, and what the device reads then ends cut or moving.
    {{"AStalledDeviceLosesTheLinkAfterTwoSeconds"},
     {device_stalls(), down(kUpKey), up(kUpKey), down(kUpKey), up(kUpKey), down(kUpKey),
      up(kUpKey), down(kUpKey), up(kUpKey), down(kUpKey), up(kUpKey), down(kUpKey), up(kUpKey),
      down(kUpKey), up(kUpKey), down(kUpKey), up(kUpKey), down(kLeftKey), time_passes(1000),
      time_passes(1000), time_passes(100), up(kLeftKey), device_reads()}},
};
// clang-format on

} // namespace

TEST_P(Regression, KeepsTheRules)
{
    Rig rig;
    Model model;
    for (std::size_t i = 0; i < GetParam().steps.size(); i++) {
        const Op &op = GetParam().steps[i];
        ASSERT_TRUE(can_happen(model, op)) << "step " << i << ", " << op << ", cannot happen";
        model.apply(op);
        ASSERT_EQ(rig.step(op, model), "") << "after step " << i << ", " << op;
    }
    EXPECT_EQ(rig.finish(), "");
}

INSTANTIATE_TEST_SUITE_P(Holds, Regression, ::testing::ValuesIn(kHoldCases), CaseName());
