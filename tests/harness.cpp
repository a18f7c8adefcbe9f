/*
 * Provides what the tests run in: a loopback address block for each process, a display server,
 * captured output, temporary directories and polling waits. XvfbEnvironment::SetUp prepares
 * logging and data directories, then starts sway or Xvfb or joins a shared X server, and
 * initialises the toolkit last. Servers are child processes announced through environment
 * variables, so whatever opens the display or spawns a program must come after them. The claimed
 * address block and the pointer to the running server are state of the whole process.
 */
#include "harness.h"

#include "console.h"

#include <X11/Xlib.h>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtk/gtk.h>
#include <iterator>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace osprine_test {

namespace {

// A template for mkstemp or mkdtemp in the temporary directory.
std::string temp_template(const char *stem)
{
    // mkstemp and mkdtemp overwrite the X's in place, so callers keep the string and pass its
    // writable data().
    return std::string(g_get_tmp_dir()) + "/" + stem + "-XXXXXX";
}

// FNV-1a: a name's spread over the address space.
std::uint32_t hash(const std::string &text)
{
    std::uint32_t h = 2166136261U;
    for (const char c : text) {
        // The cast keeps bytes above 127 from being sign-extended into the upper bits.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619U;
    }
    return h;
}

// Holds 127.A.B.255, UDP port 9000, for the process: a second process that
// wants the same A.B cannot bind it, and takes another.
int claim_fd = -1;

bool claim(unsigned a, unsigned b)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(9000);
    // With a = 52 and b = 86 this is 127.52.86.255. address() stops at host 254, so the claim
    // never takes an address a test is given.
    addr.sin_addr.s_addr = htonl((127U << 24) | (a << 16) | (b << 8) | 255U);
    if (bind(fd, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0) {
        close(fd);
        return false;
    }
    claim_fd = fd; // open until the process ends
    return true;
}

// Starts at a point derived from the running test's name and the process id, then steps through a
// pseudo-random sequence until a block can be claimed. It throws after 4096 candidates.
std::string claimed_prefix()
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name =
        test == nullptr ? "" : std::string(test->test_suite_name()) + "." + test->name();
    std::uint32_t h = hash(name) ^ (static_cast<std::uint32_t>(getpid()) * 2654435761U);
    for (int tries = 0; tries < 4096; tries++, h = h * 1664525U + 1013904223U) {
        // For h = 0x12345678, a is 0x34 (52) and b is 0x56 (86), giving the prefix "127.52.86.".
        const unsigned a = (h >> 16) & 0xffU;
        const unsigned b = (h >> 8) & 0xffU;
        // 127.0.x.x stays free for people's own devices and demos.
        if (a != 0 && claim(a, b))
            return "127." + std::to_string(a) + "." + std::to_string(b) + ".";
    }
    throw std::runtime_error("no free loopback block for the test");
}

void complain(const gchar *domain, GLogLevelFlags level, const gchar *message, gpointer /*data*/)
{
    // The level may carry flag bits besides the severity, so it is masked, not compared. Messages
    // and debug output keep GLib's usual handling.
    if ((level & (G_LOG_LEVEL_ERROR | G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)) == 0) {
        g_log_default_handler(domain, level, message, nullptr);
        return;
    }
    ADD_FAILURE() << (domain != nullptr ? domain : "(no domain)")
                  << ((level & G_LOG_LEVEL_WARNING) != 0 ? " warning: " : " critical: ") << message;
}

} // namespace

std::string address(int host)
{
    if (host < 1 || host > 254)
        throw std::invalid_argument("host must be 1 to 254");
    // The block is claimed on the first valid call and kept, so all hosts in one process share a
    // prefix: after "127.52.86.", host 3 is 127.52.86.3.
    static const std::string prefix = claimed_prefix();
    return prefix + std::to_string(host);
}

bool is_stopped(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The command name stands in parentheses and may itself hold spaces or parentheses, so the
    // last one is sought. In "42 (my prog) T 1" it is at index 11 and the state at 13. A process
    // that is gone gives an empty line and false.
    const std::size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'T';
}

bool isolate_network(int mtu)
{
    // Needs the privilege to create a network namespace. Sockets opened earlier stay in the old
    // one, and a failure further down does not bring the process back to it.
    if (unshare(CLONE_NEWNET) != 0)
        return false;
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // A new namespace starts with its loopback interface down. The current flags are read first so
    // that IFF_UP is added to them and the others are kept.
    bool up = fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0 &&
              (request.ifr_flags |= IFF_UP, ioctl(fd, SIOCSIFFLAGS, &request) == 0);
    if (up && mtu > 0) {
        // ifr_mtu shares a union with ifr_flags, so it may be set only once the flags have been
        // applied.
        request.ifr_mtu = mtu;
        up = ioctl(fd, SIOCSIFMTU, &request) == 0;
    }
    if (fd >= 0)
        close(fd);
    return up;
}

void fail_on_toolkit_complaints()
{
    // Reaches only messages that no specific handler takes, so a live WarningLog still receives
    // its warnings instead of failing the test.
    g_log_set_default_handler(complain, nullptr);
}

void refuse_more_than_one_test()
{
    // Counts the tests left after filtering, so a large program passes when the filter selects
    // one.
    const int count = ::testing::UnitTest::GetInstance()->test_to_run_count();
    if (count <= 1)
        return;
    fprintf(stderr,
            "%d tests selected, but each test of this program needs a process of its own "
            "(the window and JOIN work once per process).\n"
            "Run them through ctest, for example: ctest -R 'Link\\.' --output-on-failure\n"
            "or one at a time: --gtest_filter=Suite.Name\n",
            count);
    exit(2);
}

bool testing_installed_program()
{
    const char *binary = getenv("OSPRINE_TEST_BINARY");
    // A variable that is set but empty counts as unset, and the built program is used.
    return binary != nullptr && *binary != '\0';
}

std::string program_under_test()
{
    return testing_installed_program() ? getenv("OSPRINE_TEST_BINARY") : OSPRINE_BINARY;
}

// in_process means the code under test runs inside the test itself, so the build's data applies
// even when an installed program is named. Call this before GLib is first asked for its data
// directories, because it remembers the answer.
void use_program_data(bool in_process)
{
    std::string share = OSPRINE_BUILD_SHARE;
    if (!in_process && testing_installed_program()) {
        // PREFIX/bin/osprine reads PREFIX/share.
        share = std::filesystem::path(program_under_test()).parent_path().parent_path() / "share";
    }
    setenv("XDG_DATA_DIRS", (share + ":/usr/share").c_str(), 1);
    // Nothing of the user's own data either.
    setenv("XDG_DATA_HOME", (share + "/no-user-data").c_str(), 1);
}

XvfbServer::XvfbServer(const std::string &screen)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
    // The pipe is created without close-on-exec, so the server inherits the write end and can be
    // given its number.
    const std::string displayfd = std::to_string(fds[1]);
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork");
    if (pid_ == 0) {
        // The server must not outlive a process that dies.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        close(fds[0]);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // 96 dpi: the resolution the window's design is drawn at.
        execlp("Xvfb", "Xvfb", "-displayfd", displayfd.c_str(), "-screen", "0", screen.c_str(),
               "-dpi", "96", "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
        _exit(127);
    }
    // With the parent's copy closed, a server that exits early ends the pipe and the loop below
    // stops at once instead of waiting out the deadline.
    close(fds[1]);

    // The server writes its display number once it is ready.
    std::string display;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Reads single bytes up to the newline, and the ten seconds cover the whole number, not each
    // byte. "99\n" gives the display ":99".
    for (char c = 0; c != '\n';) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{fds[0], POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) != 1 ||
            read(fds[0], &c, 1) != 1)
            break;
        if (c != '\n')
            display += c;
    }
    close(fds[0]);
    if (display.empty()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        throw std::runtime_error("Xvfb did not start (is it installed?)");
    }
    setenv("DISPLAY", (":" + display).c_str(), 1);
}

DisplayServer::~DisplayServer()
{
    kill_now();
}

// Can be called repeatedly: once the child is reaped, pid_ becomes -1, so a later call or the
// destructor cannot signal a process that has since received the same id.
void DisplayServer::kill_now()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

bool testing_on_wayland()
{
    return getenv("OSPRINE_TEST_WAYLAND") != nullptr;
}

SwayServer::SwayServer()
{
    char dir[] = "/tmp/osprine-sway-XXXXXX";
    if (mkdtemp(dir) == nullptr)
        throw std::runtime_error("mkdtemp");
    runtime_dir_ = dir;
    // sway refuses to run as root: it runs as nobody, owning its directory.
    const bool as_nobody = geteuid() == 0;
    constexpr uid_t kNobody = 65534;
    if (as_nobody && chown(dir, kNobody, kNobody) != 0)
        throw std::runtime_error("chown");
    const std::string config = runtime_dir_ + "/config";
    // The temporary stream is flushed and closed at the end of this statement, so the file is
    // complete before the fork.
    std::ofstream(config) << "xwayland disable\n"
                             "output HEADLESS-1 resolution 1280x1024 position 0 0\n"
                             "default_border none\n"
                             "default_floating_border none\n"
                             "for_window [app_id=\".*\"] floating enable, move position 0 0\n";
    pid_ = fork();
    if (pid_ < 0)
        throw std::runtime_error("fork");
    if (pid_ == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        // Groups go first and the user last, because after setuid the process may no longer change
        // its groups.
        if (as_nobody &&
            (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(126);
        // After the change of user, which clears it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // These changes touch the child alone; the parent's own environment is switched further
        // down, once sway is ready.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
        setenv("HOME", runtime_dir_.c_str(), 1);
        setenv("WLR_BACKENDS", "headless", 1);
        setenv("WLR_RENDERER", "pixman", 1);
        setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
        execlp("sway", "sway", "-c", config.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    // Ready once both its sockets are there.
    std::string display, ipc;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((display.empty() || ipc.empty()) && std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator(runtime_dir_, error)) {
            const std::string name = entry.path().filename().string();
            // The socket test matters because a regular lock file such as wayland-1.lock has the
            // same prefix. The display is kept as a bare name, which clients resolve against
            // XDG_RUNTIME_DIR, while SWAYSOCK needs the full path.
            if (entry.is_socket(error) && name.rfind("wayland-", 0) == 0)
                display = name;
            else if (entry.is_socket(error) && name.rfind("sway-ipc.", 0) == 0)
                ipc = entry.path().string();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (display.empty() || ipc.empty()) {
        // An exception from a constructor skips this class's destructor, so the directory has to
        // be removed here, after the server using it has stopped.
        kill_now();
        std::filesystem::remove_all(runtime_dir_);
        throw std::runtime_error("sway did not start (is it installed?)");
    }
    // Under Wayland the toolkit reads the desktop's settings from GSettings:
    // the same as a bare X server gives, 10-point Sans.
    const std::string settings = runtime_dir_ + "/settings/glib-2.0/settings";
    std::filesystem::create_directories(settings);
    std::ofstream(settings + "/keyfile") << "[org/gnome/desktop/interface]\n"
                                            "font-name='Sans 10'\n";
    // GLib's keyfile backend looks for glib-2.0/settings/keyfile under the configuration
    // directory, which is why the path above is built that way.
    setenv("XDG_CONFIG_HOME", (runtime_dir_ + "/settings").c_str(), 1);
    setenv("GSETTINGS_BACKEND", "keyfile", 1);
    unsetenv("DISPLAY");
    setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
    setenv("WAYLAND_DISPLAY", display.c_str(), 1);
    setenv("SWAYSOCK", ipc.c_str(), 1);
    setenv("GDK_BACKEND", "wayland", 1);
}

SwayServer::~SwayServer()
{
    // Stops sway before its directory is deleted; the base destructor would do so only afterwards.
    // The error_code form keeps a failed removal from throwing out of a destructor.
    kill_now();
    std::error_code error;
    std::filesystem::remove_all(runtime_dir_, error);
}

namespace {
// Does not own the server. It stays null with a shared X server, so kill_x_server() cannot take
// down one that other tests are using.
DisplayServer *the_server = nullptr;
} // namespace

void kill_x_server()
{
    if (the_server != nullptr)
        the_server->kill_now();
}

namespace {

// The pointer in the screen's far corner, where no test's window reaches:
// over another process's window, which may go at any moment, GTK+ 2 asks
// the server where in that window the pointer is, and dies of the error
// when it has gone; over one of its own, tooltips would open.
void park_pointer()
{
    Display *display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr) << "cannot open the shared X server";
    const Screen *screen = DefaultScreenOfDisplay(display);
    // Coordinates count from 0, so a 1280 by 1024 screen has its far corner at 1279, 1023. Closing
    // the display sends the buffered request.
    XWarpPointer(display, None, RootWindowOfScreen(screen), 0, 0, 0, 0, WidthOfScreen(screen) - 1,
                 HeightOfScreen(screen) - 1);
    XCloseDisplay(display);
}

} // namespace

void XvfbEnvironment::SetUp()
{
    // Comes first so that a wrong selection ends the process before any server is started.
    refuse_more_than_one_test();
    fail_on_toolkit_complaints();
    use_program_data(init_toolkit_);
    if (testing_on_wayland()) {
        server_ = std::make_unique<SwayServer>();
    } else if (const char *shared = getenv("OSPRINE_TEST_SHARED_X"); shared != nullptr) {
        // The suite's shared server (tests/shared_display.sh): its display
        // number, then its process.
        std::ifstream file(shared);
        std::string number;
        ASSERT_TRUE(file >> number) << "no shared X server is running: " << shared;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        park_pointer();
    } else {
        server_ = std::make_unique<XvfbServer>();
    }
    the_server = server_.get();
    // Runs after every branch above, as the toolkit picks its display from the environment those
    // branches set.
    if (init_toolkit_) {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "cannot open the display";
    }
}

void XvfbEnvironment::TearDown()
{
    // Cleared before the server is destroyed, so kill_x_server() never follows a dangling pointer.
    the_server = nullptr;
    server_.reset();
}

Capture::Capture(int fd) : fd_(fd)
{
    // Text buffered before the capture must reach the old destination, or it would turn up in the
    // captured file.
    fflush(stdout);
    fflush(stderr);
    std::string name = temp_template("osprine-capture");
    file_ = mkstemp(name.data());
    if (file_ < 0)
        throw std::runtime_error("mkstemp");
    // The unlinked file lives on through its descriptor and disappears when that is closed, even
    // if the test crashes.
    unlink(name.c_str());
    saved_ = dup(fd_);
    dup2(file_, fd_);
}

Capture::~Capture()
{
    restore();
    if (file_ >= 0)
        close(file_);
}

// Ends the capture once; saved_ at -1 turns later calls into no-ops, so take() and the destructor
// can both call it.
void Capture::restore()
{
    if (saved_ < 0)
        return;
    // The program's console lines go out from a thread of their own.
    if (fd_ == STDOUT_FILENO)
        console_flush(gint64{5} * G_USEC_PER_SEC);
    // Flushed while fd_ still points at the file, so that stdio's remaining text is captured and
    // not sent to the restored descriptor.
    fflush(stdout);
    fflush(stderr);
    dup2(saved_, fd_);
    close(saved_);
    saved_ = -1;
}

std::string Capture::take()
{
    restore();
    std::string text;
    char buf[4096];
    // Writes through fd_ moved the offset it shares with file_, so reading must go back to the
    // start. This also lets take() be called again with the same result.
    lseek(file_, 0, SEEK_SET);
    for (ssize_t n; (n = read(file_, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    return fd_ == STDERR_FILENO ? without_platform_notes(text) : text;
}

WarningLog::WarningLog()
    : handler_(g_log_set_handler(nullptr, G_LOG_LEVEL_WARNING, &WarningLog::record, this))
{
}

WarningLog::~WarningLog()
{
    g_log_remove_handler(nullptr, handler_);
}

void WarningLog::record(const gchar * /*domain*/, GLogLevelFlags /*level*/, const gchar *message,
                        gpointer self)
{
    static_cast<WarningLog *>(self)->messages_.emplace_back(message);
}

void pump_pending()
{
    // FALSE keeps an iteration from blocking when the pending event has already gone.
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

// The condition is tested before the clock, so it is evaluated at least once even with a zero
// timeout, and a success found late still counts.
bool wait_until(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

bool pump_until(const std::function<bool()> &done, std::chrono::milliseconds timeout)
{
    // Events are handled before each test of the condition, so it sees their effects. Use this
    // rather than wait_until() when the awaited change needs this process's main loop.
    return wait_until(
        [&] {
            pump_pending();
            return done();
        },
        timeout);
}

TempDir::TempDir()
{
    std::string name = temp_template("osprine-test");
    if (mkdtemp(name.data()) == nullptr)
        throw std::runtime_error("mkdtemp");
    path_ = name;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string &name, const std::string &contents) const
{
    std::string file = path_ + "/" + name;
    // The stream closes at the end of the statement, so the file is complete when its path is
    // returned. An existing file of that name is replaced.
    std::ofstream(file, std::ios::binary) << contents;
    return file;
}

// Collects standard output only. A command that cannot be started gives an empty string, and its
// exit status is dropped.
std::string output_of(const std::string &command)
{
    std::string text;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return text;
    char buf[4096];
    for (std::size_t n; (n = fread(buf, 1, sizeof buf, pipe)) > 0;)
        text.append(buf, n);
    pclose(pipe);
    return text;
}

std::string read_file(const std::string &path)
{
    // A file that cannot be opened reads as empty, so pollers may ask before it exists.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {

// gdk-pixbuf 2.44 (Debian 14) reads images through glycin's sandboxed
// loaders; where user namespaces are not allowed (many containers and CI
// machines) glycin says so, once a process, and reads them unsandboxed.
constexpr std::string_view kPlatformNotes[] = {
    "WARNING: Glycin running without sandbox. Bubblewrap (bwrap) doesn't work in the environment.",
};

} // namespace

std::string without_platform_notes(const std::string &text)
{
    std::string kept;
    std::string::size_type start = 0;
    while (start < text.size()) {
        std::string::size_type end = text.find('\n', start);
        // The newline stays with its line, so kept text is unchanged: "a\nb" is handled as "a\n"
        // and then "b". The end always lies past start, so line.back() has a character to read.
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + start, end - start);
        // Compared without its newline and as a whole, so a line that merely contains a note is
        // kept.
        const std::string_view bare = line.substr(0, line.size() - (line.back() == '\n' ? 1 : 0));
        if (std::find(std::begin(kPlatformNotes), std::end(kPlatformNotes), bare) ==
            std::end(kPlatformNotes))
            kept.append(line);
        start = end;
    }
    return kept;
}

std::vector<std::string> language_environment(const std::string &language)
{
    // gettext ignores LANGUAGE in the C locale, so a locale is set with it, along with the
    // directory to load it from.
    return {"LANGUAGE=" + language, "LC_ALL=" OSPRINE_TEST_LOCALE, "LOCPATH=" OSPRINE_TEST_LOCPATH};
}

} // namespace osprine_test
