// osprine-bench: measures the client against two floor programs that use the
// same toolkit and nothing else, on a private Xvfb server, in two settings:
// installed into a staging prefix whose data directories are on
// XDG_DATA_DIRS, as on a desktop, and as the bare build tree, which finds no
// data. It prints medians over all samples, ratios, and the spread of the
// ratio over the runs.
//   osprine-bench INSTALLED_PROGRAM INSTALLED_SHARE BUILD_TREE_PROGRAM
#include "client.h"
#include "expected.h"
#include "harness.h"
#include "peer.h"
#include "xdriver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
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

constexpr int kRuns = 3;
constexpr int kWarmups = 2;
constexpr int kStartsPerRun = 20; // of each program
constexpr int kTapsPerRun = 100;  // of each program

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

long peak_rss_kib(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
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

struct Setting {
    const char *name;
    std::string client;
    std::vector<std::string> env; // what the programs of this setting run with
};

struct Start {
    double ms, cpu_ms;
    long peak_kib;
};

// Starts program and waits, on the X server's own notifications, for its
// top-level window to be mapped; the time that took, the program's CPU time
// until then, and its peak memory once its first frame is drawn.
Start start_once(const std::string &program, const Setting &setting)
{
    Display *display = XOpenDisplay(nullptr);
    const Window root = DefaultRootWindow(display);
    const Atom wm_pid = XInternAtom(display, "_NET_WM_PID", False);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    TempDir dir;
    const auto begin = Clock::now();
    Client client({program}, dir, {setting.env});
    pin(client.pid(), 0);
    Start result{-1, -1, -1};
    const auto deadline = begin + std::chrono::seconds(10);
    while (result.ms < 0 && Clock::now() < deadline) {
        if (XPending(display) == 0) {
            std::this_thread::sleep_for(50us);
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        if (event.type != MapNotify || event.xmap.event != root)
            continue;
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display, event.xmap.window, wm_pid, 0, 1, False, XA_CARDINAL, &type,
                               &format, &count, &after, &data) == Success &&
            data != nullptr && count == 1 && *reinterpret_cast<long *>(data) == client.pid()) {
            result.ms = ms(Clock::now() - begin);
            result.cpu_ms = cpu_ms(client.pid());
        }
        if (data != nullptr)
            XFree(data);
    }
    XCloseDisplay(display);
    if (result.ms < 0)
        throw std::runtime_error("no window from " + program);
    std::this_thread::sleep_for(300ms);
    result.peak_kib = peak_rss_kib(client.pid());
    kill(client.pid(), SIGTERM);
    client.wait_exit(5s);
    return result;
}

struct Pad {
    const char *name;
    std::string program;
    const char *address;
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

// The samples of one figure, client and floor, kept per run.
struct Figure {
    const char *what;
    double target;
    std::vector<std::vector<double>> client, floor;
    explicit Figure(const char *w, double t = 0) : what(w), target(t), client(kRuns), floor(kRuns)
    {
    }
};

std::vector<double> all(const std::vector<std::vector<double>> &runs)
{
    std::vector<double> values;
    for (const auto &run : runs)
        values.insert(values.end(), run.begin(), run.end());
    return values;
}

// Client and floor: medians of all samples. The ratio: the median of the
// runs' ratios, each of the medians of one run, whose spread follows.
void print(const Figure &f)
{
    std::vector<double> ratios;
    ratios.reserve(kRuns);
    for (int run = 0; run < kRuns; run++)
        ratios.push_back(median(f.client[run]) / median(f.floor[run]));
    const double ratio = median(ratios);
    printf("  %-30s %10.3f %10.3f %7.3f  (%.3f-%.3f)", f.what, median(all(f.client)),
           median(all(f.floor)), ratio, *std::min_element(ratios.begin(), ratios.end()),
           *std::max_element(ratios.begin(), ratios.end()));
    if (f.target > 0)
        printf("   <= %.2f %s", f.target, ratio <= f.target ? "met" : "ABOVE");
    printf("\n");
}

void measure(const Setting &setting)
{
    Figure startup("start-up to viewable (ms)", 1.20), cpu("CPU time to viewable (ms)"),
        memory("peak RSS, VmHWM (KiB)", 1.15), press("press to wire (ms)", 1.05),
        release("release to wire (ms)", 1.20);
    const Pad client_pad{"osprine", setting.client, "127.0.9.10", {100, 85}, {300, 85}, {200, 170}};
    const Pad floor_pad{"bare pad", OSPRINE_BARE_PAD, "127.0.9.11",
                        {100, 14},  {300, 14},        {200, 214}};

    for (int run = 0; run < kRuns; run++) {
        for (int i = 0; i < kWarmups; i++) {
            start_once(setting.client, setting);
            start_once(OSPRINE_BARE_WINDOW, setting);
        }
        // Client, floor, floor, client, ...: neither always goes first.
        for (int i = 0; i < 2 * kStartsPerRun; i++) {
            const bool client_turn = (i % 4 == 0) || (i % 4 == 3);
            const Start s = start_once(client_turn ? setting.client : OSPRINE_BARE_WINDOW, setting);
            (client_turn ? startup.client : startup.floor)[run].push_back(s.ms);
            (client_turn ? cpu.client : cpu.floor)[run].push_back(s.cpu_ms);
            (client_turn ? memory.client : memory.floor)[run].push_back(
                static_cast<double>(s.peak_kib));
        }

        Session client(client_pad, setting, 0);
        Session floor(floor_pad, setting, 500);
        for (int i = 0; i < kWarmups; i++) {
            client.tap();
            floor.tap();
        }
        for (int i = 0; i < 2 * kTapsPerRun; i++) {
            const bool client_turn = (i % 4 == 0) || (i % 4 == 3);
            const auto [p, r] = client_turn ? client.tap() : floor.tap();
            (client_turn ? press.client[run] : press.floor[run]).push_back(p);
            (client_turn ? release.client[run] : release.floor[run]).push_back(r);
        }
    }

    printf("\n%s\n  %-30s %10s %10s %7s  %-13s  target\n", setting.name, "median", "client",
           "floor", "ratio", "(runs)");
    for (const Figure *f : {&startup, &cpu, &memory, &press, &release})
        print(*f);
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
        printf("floors: a bare window (start-up, CPU, memory) and a bare pad (taps); arrival is "
               "the kernel's receive time at the peer\n");
        fflush(stdout);

        const std::string share = argv[2];
        const char *system_dirs = getenv("XDG_DATA_DIRS");
        const std::string desktop_dirs = system_dirs != nullptr && *system_dirs != '\0'
                                             ? system_dirs
                                             : "/usr/local/share:/usr/share";
        measure({"installed, its share/ on XDG_DATA_DIRS",
                 argv[1],
                 {"XDG_DATA_DIRS=" + share + ":" + desktop_dirs}});
        measure({"bare build tree, no data found", argv[3], {"XDG_DATA_DIRS=" + desktop_dirs}});
    } catch (const std::exception &error) {
        fprintf(stderr, "osprine-bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
