// osprine-bench: measures the client against floor programs that use the same
// toolkit, on a private Xvfb server, in two settings: installed into a
// staging prefix whose data directory comes first on XDG_DATA_DIRS, followed
// by the system's own only, and as the bare build tree, which finds no data.
// Floors, plain C programs with nothing of osprine in them: a window with one
// button labelled JOIN, the same showing the icon that osprine's JOIN shows
// (the fair floor), and for latency a bare pad; beside them, osprine's widget
// tree built the plain way. It prints medians over all samples, the median of
// the runs' ratios and their spread.
//   osprine-bench INSTALLED_PROGRAM INSTALLED_SHARE BUILD_TREE_PROGRAM
#include "client.h"
#include "expected.h"
#include "harness.h"
#include "peer.h"
#include "standin.h"
#include "toolkit.h"
#include "xdriver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <gtk/gtk.h>
#include <map>
#include <sched.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>

using namespace osprine_test;
using Clock = std::chrono::steady_clock;
using Wall = std::chrono::system_clock;

namespace {

constexpr int kRuns = 5;
constexpr int kWarmups = 2;
constexpr int kStartsPerRun = 10; // of each program
constexpr int kTapsPerRun = 100;  // of each program
// A window's first frame is painted once nothing more is drawn in it for this long.
constexpr auto kQuiet = std::chrono::milliseconds(150);

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <typename D> double ms(D d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// A figure of /proc/PID/status, in KiB.
long status_kib(pid_t pid, const std::string &field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

double cpu_ms(pid_t pid)
{
    clockid_t clock = 0;
    timespec used{};
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &used) != 0)
        return -1;
    return ms(std::chrono::seconds(used.tv_sec) + std::chrono::nanoseconds(used.tv_nsec));
}

// With at least two CPUs the programs measured run on the first, the bench
// and its peers on the last.
bool pinning = false;

void pin(pid_t pid, int cpu)
{
    if (!pinning)
        return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(pid, sizeof set, &set);
}

struct Program {
    const char *name;
    std::vector<std::string> argv;
    // Copied over the installed backdrop before the program starts; "": none.
    std::string backdrop{};
};

// The installed backdrop, which a Program may replace.
std::string installed_backdrop;

void copy_file(const std::string &from, const std::string &to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
}

struct Setting {
    const char *name;
    std::vector<std::string> env; // what the programs of this setting run with
};

struct Start {
    double map_ms, paint_ms, cpu_ms;
    long peak_kib, anon_kib, settled_kib;
};

// How long after its first paint a program counts as settled: past taking
// up the gamepads, a quarter of a second after start.
constexpr auto kSettle = std::chrono::seconds(1);

// Starts program and follows it on the X server's own notifications: the time
// until its top-level window is mapped, and until its first frame is painted
// (the last drawing in the window before it stays untouched for kQuiet); its
// CPU time until mapped; its peak memory and private anonymous memory then.
Start start_once(const Program &program, const Setting &setting)
{
    Display *display = XOpenDisplay(nullptr);
    const Window root = DefaultRootWindow(display);
    const Atom wm_pid = XInternAtom(display, "_NET_WM_PID", False);
    int damage_event = 0, damage_error = 0;
    if (!XDamageQueryExtension(display, &damage_event, &damage_error))
        throw std::runtime_error("the X server has no DAMAGE extension");
    // What is drawn anywhere on the screen, including in the new window.
    const Damage damage = XDamageCreate(display, root, XDamageReportRawRectangles);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    if (!program.backdrop.empty())
        copy_file(program.backdrop, installed_backdrop);
    TempDir dir;
    const auto begin = Clock::now();
    Client client(program.argv, dir, {setting.env});
    pin(client.pid(), 0);
    Start result{-1, -1, -1, -1, -1, -1};
    XWindowAttributes where{};
    Clock::time_point painted{};
    const auto deadline = begin + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
        if (result.map_ms >= 0 && painted != Clock::time_point{} && Clock::now() - painted > kQuiet)
            break;
        if (XPending(display) == 0) {
            std::this_thread::sleep_for(50us);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == damage_event + XDamageNotify) {
            const auto &d = reinterpret_cast<const XDamageNotifyEvent &>(event);
            if (result.map_ms >= 0 && d.area.x < where.x + where.width &&
                d.area.x + d.area.width > where.x && d.area.y < where.y + where.height &&
                d.area.y + d.area.height > where.y)
                painted = Clock::now();
            continue;
        }
        if (event.type != MapNotify || event.xmap.event != root || result.map_ms >= 0)
            continue;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, event.xmap.window, wm_pid, 0, 1, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data) == Success &&
            data != nullptr && count == 1 && *reinterpret_cast<long *>(data) == client.pid()) {
            result.map_ms = ms(Clock::now() - begin);
            result.cpu_ms = cpu_ms(client.pid());
            XGetWindowAttributes(display, event.xmap.window, &where);
        }
        if (data != nullptr)
            XFree(data);
    }
    XDamageDestroy(display, damage);
    XCloseDisplay(display);
    if (result.map_ms < 0 || painted == Clock::time_point{})
        throw std::runtime_error("no painted window from " + std::string(program.name));
    result.paint_ms = ms(painted - begin);
    result.peak_kib = status_kib(client.pid(), "VmHWM");
    result.anon_kib = status_kib(client.pid(), "RssAnon");
    std::this_thread::sleep_until(painted + kSettle);
    result.settled_kib = status_kib(client.pid(), "VmHWM");
    kill(client.pid(), SIGTERM);
    client.wait_exit(5s);
    return result;
}

struct Pad {
    const char *name;
    std::string program;
    std::string address;
    Spot entry, join, drive;
};

// A program joined to its own peer, ready to be tapped.
class Session {
  public:
    Session(const Pad &pad, const Setting &setting, int left)
        : pad_(pad), peer_(pad.address), client_({pad.program}, dir_, {setting.env})
    {
        pin(client_.pid(), 0);
        if (!x_.find_window(client_.pid(), 10s))
            throw std::runtime_error(std::string("no window from ") + pad.name);
        x_.place(left, 0);
        std::this_thread::sleep_for(200ms);
        x_.click(pad.entry.x, pad.entry.y);
        x_.type(pad.address);
        x_.click(pad.join.x, pad.join.y);
        if (!peer_.wait_for_bytes(kGreeting.size(), 5s))
            throw std::runtime_error(std::string("no greeting from ") + pad.name);
        std::this_thread::sleep_for(200ms);
    }

    // One press and release; the times from each event to the kernel's
    // receipt of its token at the peer.
    std::pair<double, double> tap()
    {
        const std::size_t before = peer_.received().size();
        x_.move(pad_.drive.x, pad_.drive.y);
        std::this_thread::sleep_for(20ms);
        Wall::time_point arrived{};
        const auto pressed = Wall::now();
        x_.down();
        if (!peer_.wait_for_bytes(before + kAdvance.size(), 5s, &arrived))
            throw std::runtime_error(std::string("no motion token from ") + pad_.name);
        const double press = ms(arrived - pressed);
        std::this_thread::sleep_for(15ms);
        const auto released = Wall::now();
        x_.release();
        if (!peer_.wait_for_bytes(before + kAdvance.size() + kStop.size(), 5s, &arrived))
            throw std::runtime_error(std::string("no stop token from ") + pad_.name);
        std::this_thread::sleep_for(15ms);
        return {press, ms(arrived - released)};
    }

  private:
    const Pad &pad_;
    Peer peer_;
    TempDir dir_;
    Client client_;
    XDriver x_;
};

// Samples per program and run.
using Samples = std::map<std::string, std::vector<std::vector<double>>>;

std::vector<double> all(const std::vector<std::vector<double>> &runs)
{
    std::vector<double> values;
    for (const auto &run : runs)
        values.insert(values.end(), run.begin(), run.end());
    return values;
}

// One row: the medians of all samples of the two programs, and the median of
// the runs' ratios, each of the medians of one run, with its spread.
void print(const char *what, const Samples &samples, const std::string &client,
           const std::string &floor, double target = 0)
{
    if (samples.count(client) == 0 || samples.count(floor) == 0)
        return;
    const auto &c = samples.at(client), &f = samples.at(floor);
    std::vector<double> ratios;
    ratios.reserve(kRuns);
    for (int run = 0; run < kRuns; run++)
        ratios.push_back(median(c[run]) / median(f[run]));
    const double ratio = median(ratios);
    printf("  %-28s %-16s %10.3f %10.3f %7.3f  (%.3f-%.3f)", what, floor.c_str(), median(all(c)),
           median(all(f)), ratio, *std::min_element(ratios.begin(), ratios.end()),
           *std::max_element(ratios.begin(), ratios.end()));
    if (target > 0)
        printf("   <= %.2f %s", target, ratio <= target ? "met" : "ABOVE");
    printf("\n");
}

void add(Samples &samples, const std::string &program, int run, double value)
{
    auto &runs = samples[program];
    runs.resize(kRuns);
    runs[run].push_back(value);
}

// Start-up of every program, in turns whose order reverses each round, so
// that none always goes first; then the taps of the client and the bare pad.
void measure(const Setting &setting, const std::vector<Program> &programs, const std::string &pad,
             bool taps)
{
    Samples map, paint, cpu, peak, anon, settled, press, release;
    const Pad client_pad{"osprine", pad, address(10), {100, 85}, {300, 85}, {200, 170}};
    const Pad floor_pad{"bare pad", OSPRINE_FLOOR_PAD, address(11),
                        {100, 14},  {300, 14},         {200, 214}};

    for (int run = 0; run < kRuns; run++) {
        for (int i = 0; i < kWarmups; i++)
            for (const Program &p : programs)
                start_once(p, setting);
        for (int round = 0; round < kStartsPerRun; round++)
            for (std::size_t k = 0; k < programs.size(); k++) {
                const Program &p = programs[round % 2 == 0 ? k : programs.size() - 1 - k];
                const Start s = start_once(p, setting);
                add(map, p.name, run, s.map_ms);
                add(paint, p.name, run, s.paint_ms);
                add(cpu, p.name, run, s.cpu_ms);
                add(peak, p.name, run, static_cast<double>(s.peak_kib));
                add(anon, p.name, run, static_cast<double>(s.anon_kib));
                add(settled, p.name, run, static_cast<double>(s.settled_kib));
            }
        if (!taps)
            continue;
        Session client(client_pad, setting, 0);
        Session floor(floor_pad, setting, 500);
        for (int i = 0; i < kWarmups; i++) {
            client.tap();
            floor.tap();
        }
        for (int i = 0; i < 2 * kTapsPerRun; i++) {
            const bool client_turn = (i % 4 == 0) || (i % 4 == 3);
            const auto [p, r] = client_turn ? client.tap() : floor.tap();
            add(press, client_turn ? "osprine" : "bare pad", run, p);
            add(release, client_turn ? "osprine" : "bare pad", run, r);
        }
    }

    printf("\n%s\n  %-28s %-16s %10s %10s %7s  %-13s  target\n", setting.name, "median of osprine",
           "against", "osprine", "floor", "ratio", "(runs)");
    print("start-up to first paint (ms)", paint, "osprine", "stock icon", 1.10);
    print("start-up to first paint (ms)", paint, "osprine", "labelled button");
    print("start-up to first paint (ms)", paint, "osprine", "plain same tree", 0.97);
    print("spawn to map (ms)", map, "osprine", "stock icon");
    print("CPU time to map (ms)", cpu, "osprine", "stock icon");
    print("peak RSS, VmHWM (KiB)", peak, "osprine", "stock icon", 1.08);
    print("private, RssAnon (KiB)", anon, "osprine", "stock icon");
    print("settled VmHWM (KiB)", settled, "osprine", "stock icon", 1.08);
    print("peak RSS, VmHWM (KiB)", peak, "osprine", "plain same tree");
    print("private, RssAnon (KiB)", anon, "osprine", "plain same tree");
    print("4x backdrop: first paint", paint, "osprine 4x", "osprine");
    print("4x backdrop: VmHWM", peak, "osprine 4x", "osprine");
    print("16x backdrop: first paint", paint, "osprine 16x", "osprine", 1.02);
    print("16x backdrop: VmHWM", peak, "osprine 16x", "osprine", 1.02);
    if (taps) {
        print("press to wire (ms)", press, "osprine", "bare pad", 1.05);
        print("release to wire (ms)", release, "osprine", "bare pad", 1.05);
    }
    fflush(stdout);
}

// The installed backdrop scaled up, each side by `side`, as a file in dir.
std::string larger_backdrop(const std::string &original, int side, const TempDir &dir)
{
    GdkPixbuf *picture = gdk_pixbuf_new_from_file(original.c_str(), nullptr);
    if (picture == nullptr)
        throw std::runtime_error("cannot read " + original);
    GdkPixbuf *large =
        gdk_pixbuf_scale_simple(picture, gdk_pixbuf_get_width(picture) * side,
                                gdk_pixbuf_get_height(picture) * side, GDK_INTERP_BILINEAR);
    std::string file = dir.path() + "/backdrop-" + std::to_string(side) + ".bmp";
    const bool saved = gdk_pixbuf_save(large, file.c_str(), "bmp", nullptr, nullptr) != FALSE;
    g_object_unref(large);
    g_object_unref(picture);
    if (!saved)
        throw std::runtime_error("cannot write " + file);
    return file;
}

// Press to wire from a gamepad against the same from a key, on the program
// that reads the stand-in event nodes: alternately, a key held and let go,
// then the D-pad pushed and let go.
void measure_gamepad()
{
    Samples press, release;
    for (int run = 0; run < kRuns; run++) {
        TempDir dir;
        Peer peer(address(12));
        Client client({OSPRINE_BINARY}, dir, with_standin());
        pin(client.pid(), 0);
        XDriver x;
        if (!x.find_window(client.pid(), 10s))
            throw std::runtime_error("no window from osprine");
        x.click(100, 85);
        x.type(peer.address());
        x.click(300, 85);
        if (!peer.wait_for_bytes(kGreeting.size(), 5s))
            throw std::runtime_error("no greeting");
        std::this_thread::sleep_for(300ms);
        x.focus();
        Node pad("xbox360");
        if (!pad.taken_up(client.pid()))
            throw std::runtime_error("the stand-in pad was not taken up");
        const std::string push =
            Node::record({EV_ABS, ABS_HAT0Y, -1}) + Node::record({EV_SYN, SYN_REPORT, 0});
        const std::string let_go =
            Node::record({EV_ABS, ABS_HAT0Y, 0}) + Node::record({EV_SYN, SYN_REPORT, 0});
        for (int i = 0; i < kWarmups + 2 * kTapsPerRun; i++) {
            const bool key = i % 2 == 0;
            const std::size_t before = peer.received().size();
            Wall::time_point arrived{};
            const auto pressed = Wall::now();
            if (key)
                x.key_down(XK_Up);
            else
                pad.push(push);
            if (!peer.wait_for_bytes(before + kAdvance.size(), 5s, &arrived))
                throw std::runtime_error("no motion token");
            const double p = ms(arrived - pressed);
            std::this_thread::sleep_for(15ms);
            const auto released = Wall::now();
            if (key)
                x.key_up(XK_Up);
            else
                pad.push(let_go);
            if (!peer.wait_for_bytes(before + tap_bytes(kAdvance).size(), 5s, &arrived))
                throw std::runtime_error("no stop token");
            std::this_thread::sleep_for(15ms);
            if (i >= kWarmups) {
                add(press, key ? "key" : "gamepad", run, p);
                add(release, key ? "key" : "gamepad", run, ms(arrived - released));
            }
        }
    }
    printf("\ngamepad (a stand-in event node) against a key, on the build tree's program\n");
    printf("  %-28s %-16s %10s %10s %7s  %-13s  target\n", "median of the gamepad", "against",
           "gamepad", "key", "ratio", "(runs)");
    print("press to wire (ms)", press, "gamepad", "key", 1.05);
    print("release to wire (ms)", release, "gamepad", "key", 1.05);
    fflush(stdout);
}

// Instructions that the program runs from exec until its window is shown,
// and from then until it is settled and idle (kIdle later, well past taking
// up the gamepads), as callgrind counts them: unlike times, the same on every
// run and whatever else the machine does.
struct Instructions {
    double shown, settled;
};

long long callgrind_total(const std::string &dump)
{
    std::ifstream in(dump);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("summary: ", 0) == 0 || line.rfind("totals: ", 0) == 0)
            return std::stoll(line.substr(line.find(' ') + 1));
    throw std::runtime_error("no total in " + dump);
}

// Asks callgrind in process pid to write what it counted since its last
// dump (which it then forgets) to the next file.
void callgrind_dump(pid_t pid, const std::string &file)
{
    const std::string command = std::string(OSPRINE_CALLGRIND_CONTROL) + " --dump " +
                                std::to_string(pid) + " >/dev/null 2>&1";
    if (system(command.c_str()) != 0 ||
        !wait_until(
            [&] {
                std::ifstream dump(file);
                std::string text((std::istreambuf_iterator<char>(dump)), {});
                return text.find("totals: ") != std::string::npos;
            },
            30s))
        throw std::runtime_error("callgrind wrote no " + file);
}

constexpr auto kIdle = std::chrono::seconds(3);

Instructions count_once(const Program &program, const Setting &setting)
{
    TempDir dir;
    const std::string out = dir.path() + "/callgrind.out";
    std::vector<std::string> argv = {OSPRINE_VALGRIND, "--tool=callgrind",
                                     "--callgrind-out-file=" + out};
    argv.insert(argv.end(), program.argv.begin(), program.argv.end());
    Client client(argv, dir, {setting.env});
    XDriver x;
    if (!x.find_window(client.pid(), 120s))
        throw std::runtime_error("no window from " + std::string(program.name));
    callgrind_dump(client.pid(), out + ".1");
    std::this_thread::sleep_for(kIdle);
    callgrind_dump(client.pid(), out + ".2");
    kill(client.pid(), SIGTERM);
    client.wait_exit(30s);
    return {static_cast<double>(callgrind_total(out + ".1")),
            static_cast<double>(callgrind_total(out + ".2"))};
}

void measure_instructions(const Setting &setting, const std::vector<Program> &programs)
{
    if (std::string(OSPRINE_VALGRIND).empty() || std::string(OSPRINE_CALLGRIND_CONTROL).empty()) {
        printf("\ninstructions: skipped, valgrind is not installed\n");
        return;
    }
    // The first GTK 3 program on a new X server sets up GL for it, some 165
    // million instructions that later ones skip: a first run, not counted,
    // pays for that (and costs nothing much under GTK+ 2).
    count_once(programs.front(), setting);
    Samples shown, settled, total;
    for (int run = 0; run < kRuns; run++)
        for (const Program &p : programs) {
            const Instructions i = count_once(p, setting);
            add(shown, p.name, run, i.shown / 1e6);
            add(settled, p.name, run, i.settled / 1e6);
            add(total, p.name, run, (i.shown + i.settled) / 1e6);
        }
    printf("\ninstructions (callgrind, millions), %s\n", setting.name);
    printf("  %-28s %-16s %10s %10s %7s  %-13s  target\n", "median of osprine", "against",
           "osprine", "floor", "ratio", "(runs)");
    print("exec to window shown", shown, "osprine", "stock icon", 1.08);
    print("shown to settled idle", settled, "osprine", "stock icon");
    print("exec to settled idle", total, "osprine", "stock icon", 1.10);
    fflush(stdout);
}

std::string machine()
{
    std::string cpu = "unknown CPU";
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);)
        if (line.rfind("model name", 0) == 0) {
            cpu = line.substr(line.find(':') + 2);
            break;
        }
    utsname u{};
    uname(&u);
    return std::to_string(std::thread::hardware_concurrency()) + " cores, " + cpu + ", Linux " +
           u.release;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: osprine-bench INSTALLED_PROGRAM INSTALLED_SHARE "
                        "BUILD_TREE_PROGRAM\n");
        return 2;
    }
    try {
        XvfbServer server("1024x768x24");
        const int cpus = static_cast<int>(std::thread::hardware_concurrency());
        pinning = cpus >= 2;
        pin(0, cpus - 1);
        printf("osprine benchmark on %s, Xvfb; %d runs, each of %d start-ups and %d taps of each "
               "program after %d warm-ups%s\n",
               machine().c_str(), kRuns, kStartsPerRun, kTapsPerRun, kWarmups,
               pinning ? "; programs on CPU 0, the bench and its peers on the last" : "");
        printf("floors, plain C: a window with one button labelled JOIN; the same with the "
               "icon %s (the fair floor); a bare pad (taps); beside them the same widget tree "
               "built the plain way. First paint: the last drawing in the window before %d ms "
               "without any; arrival: the kernel's receive time at the peer\n",
               toolkit_icon_name(LinkIcon::Connect), static_cast<int>(kQuiet.count()));
        fflush(stdout);

        const std::string client = argv[1], share = argv[2];
        // The staging prefix and the system's own data only: nothing installed
        // elsewhere on the machine changes a figure.
        const std::string installed_dirs = share + ":/usr/share";
        const std::string picture = share + "/osprine/pixmaps/back2black.bmp";
        const Program stock{"stock icon",
                            {OSPRINE_FLOOR_WINDOW, toolkit_icon_name(LinkIcon::Connect)}};
        const std::vector<Program> floors = {{"labelled button", {OSPRINE_FLOOR_WINDOW}}, stock};
        std::vector<Program> installed = floors;
        installed.push_back({"osprine", {client}});
        installed.push_back({"plain same tree", {OSPRINE_PLAIN_WINDOW, picture}});
        const Setting setting{"installed", {"XDG_DATA_DIRS=" + installed_dirs}};
        printf("\ninstalled: XDG_DATA_DIRS=%s\n", installed_dirs.c_str());
        measure_instructions(setting, {stock, {"osprine", {client}}});
        // OSPRINE_BENCH_INSTRUCTIONS_ONLY: the counts, which take a minute, alone.
        if (std::getenv("OSPRINE_BENCH_INSTRUCTIONS_ONLY") != nullptr)
            return 0;
        measure(setting, installed, client, true);

        // Growth: osprine with its backdrop and with ones 4 and 16 times as large.
        installed_backdrop = picture;
        TempDir backdrops;
        const std::string original = backdrops.path() + "/backdrop-1.bmp";
        copy_file(picture, original);
        printf("\ngrowth: the backdrop (80 x 66 pixels) and ones 4 and 16 times as large\n");
        measure({"installed, larger backdrops", setting.env},
                {{"osprine", {client}, original},
                 {"osprine 4x", {client}, larger_backdrop(original, 2, backdrops)},
                 {"osprine 16x", {client}, larger_backdrop(original, 4, backdrops)}},
                client, false);
        copy_file(original, picture);

        measure_gamepad();
        measure({"bare build tree, no data found", {"XDG_DATA_DIRS=/usr/share"}},
                {floors[0], floors[1], {"osprine", {argv[3]}}}, argv[3], false);
    } catch (const std::exception &error) {
        fprintf(stderr, "osprine-bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
