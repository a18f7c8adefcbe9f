// osprine-bench: measures the client against two floor programs that use the
// same toolkit and nothing else, on a private Xvfb server, and prints medians
// and ratios: start-up to a viewable window, peak memory, and press and
// release to the token's arrival at a loopback peer.
#include "client.h"
#include "harness.h"
#include "peer.h"
#include "xdriver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace osprine_test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kStartRuns = 25;
constexpr int kWarmups = 2;
constexpr int kTaps = 200;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double ms(Clock::duration d)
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

struct Start {
    double ms;
    long peak_kib;
};

// Starts program and waits, on the X server's own notifications, for its
// top-level window to be mapped; then reads its peak memory and ends it.
Start start_once(const std::string &program)
{
    Display *display = XOpenDisplay(nullptr);
    const Window root = DefaultRootWindow(display);
    const Atom wm_pid = XInternAtom(display, "_NET_WM_PID", False);
    XSelectInput(display, root, SubstructureNotifyMask);
    XSync(display, False);

    TempDir dir;
    const auto begin = Clock::now();
    Client client({program}, dir);
    Clock::time_point shown{};
    while (shown == Clock::time_point{}) {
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
            data != nullptr && count == 1 && *reinterpret_cast<long *>(data) == client.pid())
            shown = Clock::now();
        if (data != nullptr)
            XFree(data);
    }
    XCloseDisplay(display);
    // Let the first frame be drawn before reading the peak.
    std::this_thread::sleep_for(300ms);
    const Start result{ms(shown - begin), peak_rss_kib(client.pid())};
    kill(client.pid(), SIGTERM);
    client.wait_exit(5s);
    return result;
}

struct Spot {
    int x, y;
};

struct Pad {
    const char *name;
    std::string program;
    const char *address;
    Spot entry, join, drive;
};

// A program joined to its own peer, ready to be tapped.
class Session {
  public:
    Session(const Pad &pad, int left) : pad_(pad), peer_(pad.address), client_({pad.program}, dir_)
    {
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

    // One press and release; the times from each event to its token's arrival.
    std::pair<double, double> tap()
    {
        const std::size_t before = peer_.received().size();
        x_.move(pad_.drive.x, pad_.drive.y);
        std::this_thread::sleep_for(20ms);
        Clock::time_point arrived{};
        const auto pressed = Clock::now();
        x_.down();
        if (!peer_.wait_for_bytes(before + 14, 5s, &arrived))
            throw std::runtime_error(std::string("no motion token from ") + pad_.name);
        const double press = ms(arrived - pressed);
        std::this_thread::sleep_for(15ms);
        const auto released = Clock::now();
        x_.release();
        if (!peer_.wait_for_bytes(before + 25, 5s, &arrived))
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

void row(const char *what, double client, double floor, double target)
{
    const double ratio = client / floor;
    printf("%-28s %12.3f %12.3f %8.3f   <= %.2f  %s\n", what, client, floor, ratio, target,
           ratio <= target ? "met" : "ABOVE");
}

} // namespace

int main()
{
    try {
        XvfbServer server("1024x768x24");
        printf("osprine benchmark on %s, Xvfb\n", machine().c_str());
        fflush(stdout);

        std::vector<double> start_client, start_floor, mem_client, mem_floor;
        for (int run = 0; run < kWarmups + kStartRuns; run++) {
            const Start client = start_once(OSPRINE_PROGRAM);
            const Start floor = start_once(OSPRINE_BARE_WINDOW);
            if (run < kWarmups)
                continue;
            start_client.push_back(client.ms);
            start_floor.push_back(floor.ms);
            mem_client.push_back(static_cast<double>(client.peak_kib));
            mem_floor.push_back(static_cast<double>(floor.peak_kib));
        }

        const Pad client_pad{"osprine", OSPRINE_PROGRAM, "127.0.9.10",
                             {100, 85}, {300, 85},       {200, 170}};
        const Pad floor_pad{"bare pad", OSPRINE_BARE_PAD, "127.0.9.11",
                            {100, 14},  {300, 14},        {200, 214}};
        Session client(client_pad, 0);
        Session floor(floor_pad, 500);
        std::vector<double> press_client, press_floor, release_client, release_floor;
        for (int i = 0; i < kWarmups + kTaps; i++) {
            const auto c = client.tap();
            const auto f = floor.tap();
            if (i < kWarmups)
                continue;
            press_client.push_back(c.first);
            release_client.push_back(c.second);
            press_floor.push_back(f.first);
            release_floor.push_back(f.second);
        }

        printf("\n%-28s %12s %12s %8s   target\n", "median", "client", "floor", "ratio");
        row("start-up to viewable (ms)", median(start_client), median(start_floor), 1.20);
        row("peak RSS, VmHWM (KiB)", median(mem_client), median(mem_floor), 1.10);
        row("press to wire (ms)", median(press_client), median(press_floor), 1.05);
        row("release to wire (ms)", median(release_client), median(release_floor), 1.05);
        printf("\n%d start-ups and %d taps of each, alternating; floors: a bare window "
               "(start-up, memory) and a bare pad (taps).\n",
               kStartRuns, kTaps);
    } catch (const std::exception &error) {
        fprintf(stderr, "osprine-bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
