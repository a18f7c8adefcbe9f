// Test scaffolding: a private X server, captured output and log, waits on the
// toolkit's loop, and child processes.
#ifndef OSPRINE_TESTS_HARNESS_H
#define OSPRINE_TESTS_HARNESS_H

#include "named_case.h"
#include <chrono>
#include <functional>

#include <glib.h>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace osprine_test {

using namespace std::chrono_literals;

// How long a program may take to show its window: long, for a busy machine;
// a test waits only as long as it takes.
constexpr std::chrono::milliseconds kWindowDeadline = 30s;

// The program that the tests which start one drive: the build's
// osprine-under-test, reading the build tree's data, or an installed osprine
// reading its installed data, when OSPRINE_TEST_BINARY names one (as
// /usr/bin/osprine for a distribution's tests of its package).
std::string program_under_test();
bool testing_installed_program();

// Points the toolkit of this process and its children at the tested
// program's data first (pictures, icons, catalogues: the build tree's, or
// the installed program's prefix's), so that no other osprine installed on
// the machine is read, and keeps the rest of the desktop's data visible.
// Tests in process test the build's own code, with the build tree's data.
void use_program_data(bool in_process = false);

// The environment that selects LANGUAGE (as "de" or "ar:fr") for the window's
// texts the way a user's does. gettext ignores LANGUAGE under the C locale,
// and glibc 2.41 counts C.UTF-8 as C: the locale is the tests' own
// en_US.UTF-8, which the build generates into its tree (LOCPATH), the same on
// every glibc and without root.
std::vector<std::string> language_environment(const std::string &language);

// A display server of the test's own, killed when destroyed.
class DisplayServer {
  public:
    DisplayServer() = default;
    virtual ~DisplayServer();
    DisplayServer(const DisplayServer &) = delete;
    DisplayServer &operator=(const DisplayServer &) = delete;
    void kill_now();

  protected:
    int pid_ = -1;
};

// An Xvfb server on a free display, with DISPLAY pointing at it for this
// process and its children, until destroyed. Throws if it cannot start
// within ten seconds.
class XvfbServer : public DisplayServer {
  public:
    explicit XvfbServer(const std::string &screen = "1280x1024x24");
};

// Whether this test process runs its programs on a Wayland compositor
// (OSPRINE_TEST_WAYLAND set) rather than on an X server.
bool testing_on_wayland();

// sway, headless and without a GPU, as an unprivileged user (it refuses to
// run as root), in a runtime directory of its own: WAYLAND_DISPLAY,
// XDG_RUNTIME_DIR and SWAYSOCK point at it and GDK_BACKEND is wayland for
// this process and its children, which see no X display. Its windows float
// at the size they ask for. Throws if it cannot start within ten seconds.
class SwayServer : public DisplayServer {
  public:
    SwayServer();
    ~SwayServer() override;

  private:
    std::string runtime_dir_;
};

// Kills this test process's display server, as a log-out or a dropped
// session does. Nothing of this process may talk to the display afterwards.
void kill_x_server();

// A private display server for a test process (Xvfb, or sway when testing
// on Wayland), started only when tests run, so that listing them needs no
// display. Where OSPRINE_TEST_SHARED_X names the file of the suite's shared
// X server, the process uses that one instead (tests that send no input).
class XvfbEnvironment : public ::testing::Environment {
  public:
    explicit XvfbEnvironment(bool init_toolkit) : init_toolkit_(init_toolkit) {}
    void SetUp() override;
    void TearDown() override;

  private:
    bool init_toolkit_;
    std::unique_ptr<DisplayServer> server_;
};

// Diverts a file descriptor (standard output or error) into a temporary file
// until take() hands back what was written: standard error's without the
// platform's notes (see without_platform_notes).
class Capture {
  public:
    explicit Capture(int fd);
    ~Capture();
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;
    std::string take();

  private:
    void restore();
    int fd_;
    int saved_ = -1;
    int file_ = -1;
};

// Records the warnings logged with no log domain while it lives.
class WarningLog {
  public:
    WarningLog();
    ~WarningLog();
    WarningLog(const WarningLog &) = delete;
    WarningLog &operator=(const WarningLog &) = delete;
    const std::vector<std::string> &messages() const { return messages_; }

  private:
    static void record(const gchar *domain, GLogLevelFlags level, const gchar *message,
                       gpointer self);
    unsigned handler_;
    std::vector<std::string> messages_;
};

// Runs the toolkit's loop until done() holds; false on time-out.
bool pump_until(const std::function<bool()> &done, std::chrono::milliseconds timeout = 5s);
void pump_pending();

// A fresh directory under $TMPDIR (or /tmp), removed with what it holds.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string write(const std::string &name, const std::string &contents) const;

  private:
    std::string path_;
};

std::string read_file(const std::string &path);

// text (what a program wrote to its standard error, or a terminal's screen)
// without the lines that a library the program cannot influence prints on
// some platforms, and that say nothing of the program: each is matched
// whole, against a list of them in harness.cpp. Every other line stays,
// every GLib and GTK warning and critical among them.
std::string without_platform_notes(const std::string &text);

// Runs a shell command of the test's own making; what it printed.
std::string output_of(const std::string &command);

// Whether process pid is stopped (by SIGSTOP, SIGTSTP and the like), as its
// status in /proc says.
bool is_stopped(pid_t pid);

// Polls until done() holds; false on time-out.
bool wait_until(const std::function<bool()> &done, std::chrono::milliseconds timeout = 5s);

// A loopback address of the running test's own, 127.A.B.host (host 1 to
// 254). A.B comes from the test's name and this process, and is claimed on
// the machine for as long as the process lives, so that no other test, of
// this run or of one beside it, listens or dials there.
std::string address(int host = 1);

// Moves this process (and the children it starts from now on) into a
// network of its own with only the loopback device, so that no address it
// dials can reach another machine, whatever the code under test does; with
// mtu, the loopback device's packets are no larger, as on an Ethernet link.
// False where that is not allowed (not root).
bool isolate_network(int mtu = 0);

// Fails the running test on every warning and critical that GLib or the
// toolkit logs, whatever its domain, unless a WarningLog takes it.
void fail_on_toolkit_complaints();

// Makes a test program that needs a process of its own for each test refuse
// to run more than one, with a hint; call from a global environment's SetUp.
void refuse_more_than_one_test();

} // namespace osprine_test

#endif
