#include "signals.h"

#include "console.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <glib-unix.h>
#include <pthread.h>
#include <unistd.h>

namespace {

constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};
constexpr int kSuspending[] = {SIGTSTP, SIGTTIN, SIGTTOU};

int wake[2] = {-1, -1};
std::atomic<bool> caught[NSIG];
void (*let_go_hook)(bool) = nullptr;
void (*resumed_hook)() = nullptr;

// When the program last went on (SIGCONT), on the monotonic clock in
// microseconds; 0 before.
std::atomic<gint64> continued_at{0};

void on_signal(int signal_number)
{
    const int saved = errno;
    if (signal_number == SIGCONT) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        continued_at.store(gint64{now.tv_sec} * G_USEC_PER_SEC + now.tv_nsec / 1000);
    }
    caught[signal_number].store(true);
    if (write(wake[1], "", 1) < 0) {
        // Full: the loop has a wake-up waiting already.
    }
    errno = saved;
}

void install(int signal_number, void (*handler)(int))
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(signal_number, &action, nullptr);
}

// Takes the signal's own action now, even where whoever started the program
// left it blocked.
void take_default_action(int signal_number)
{
    install(signal_number, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal_number);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal_number);
}

// An ending signal that came, or 0.
int ending_signal()
{
    for (const int signal_number : kEnding)
        if (caught[signal_number].load())
            return signal_number;
    return 0;
}

// While on is true, the ending signals this program catches take their own
// action: one that comes after a stop request has looked for one, before
// the program has stopped, ends it then, where a caught one would have been
// seen only once the program was continued.
bool defaulted[NSIG];

void end_at_once(bool on)
{
    for (const int signal_number : kEnding) {
        struct sigaction current = {};
        if (on && sigaction(signal_number, nullptr, &current) == 0 &&
            current.sa_handler == on_signal) {
            install(signal_number, SIG_DFL);
            defaulted[signal_number] = true;
        } else if (!on && defaulted[signal_number]) {
            install(signal_number, on_signal);
            defaulted[signal_number] = false;
        }
    }
}

// Stops the program as the terminal asked, once the device is stopped and
// the console has its lines; it goes on from here on SIGCONT. An ending
// signal that came before ends it instead, without stopping, and so does
// one that comes until it has stopped (one that comes while it is stopped
// ends it as it is continued: a stopped process takes no signal but
// SIGKILL).
void suspend(int signal_number)
{
    let_go_hook(true);
    console_flush(kConsoleSignalGraceUs);
    end_at_once(true);
    if (ending_signal() != 0) {
        end_at_once(false);
        return;
    }
    take_default_action(signal_number);
    install(signal_number, on_signal);
    // This stop's own SIGCONT: what follows it is done here.
    caught[SIGCONT].store(false);
    end_at_once(false);
    resumed_hook();
}

gboolean on_wake(gint /*fd*/, GIOCondition /*condition*/, gpointer /*data*/)
{
    const int ending = signals_take();
    if (ending != 0)
        signals_end_by(ending);
    return G_SOURCE_CONTINUE;
}

} // namespace

void signals_catch(void (*let_go)(bool suspending), void (*resumed)())
{
    let_go_hook = let_go;
    resumed_hook = resumed;
    if (!g_unix_open_pipe(wake, FD_CLOEXEC, nullptr))
        return;
    g_unix_set_fd_nonblocking(wake[0], TRUE, nullptr);
    g_unix_set_fd_nonblocking(wake[1], TRUE, nullptr);
    // Before anything else the loop has to do.
    g_unix_fd_add_full(G_PRIORITY_HIGH, wake[0], G_IO_IN, on_wake, nullptr, nullptr);
    const auto catch_unless_ignored = [](int signal_number) {
        // Ignored by whoever started the program (nohup, a shell's job
        // control): it stays ignored.
        struct sigaction old = {};
        if (sigaction(signal_number, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            install(signal_number, on_signal);
    };
    for (const int signal_number : kEnding)
        catch_unless_ignored(signal_number);
    for (const int signal_number : kSuspending)
        catch_unless_ignored(signal_number);
    install(SIGCONT, on_signal);
}

gint64 signals_continued_at()
{
    return continued_at.load();
}

int signals_fd()
{
    return wake[0];
}

int signals_take()
{
    char drained[64];
    while (wake[0] >= 0 && read(wake[0], drained, sizeof drained) > 0) {}
    for (const int signal_number : kSuspending)
        if (caught[signal_number].exchange(false) && ending_signal() == 0)
            suspend(signal_number);
    // Continued after a stop that nothing could catch (SIGSTOP): a person
    // may have let go, or pressed, meanwhile. Held or not, what was held is
    // let go, and the program goes on as after a stop of its own.
    if (caught[SIGCONT].exchange(false) && ending_signal() == 0) {
        let_go_hook(true);
        resumed_hook();
    }
    return ending_signal();
}

void signals_end_by(int signal_number)
{
    let_go_hook(false);
    console_flush(kConsoleSignalGraceUs);
    take_default_action(signal_number);
    // Still here (the signal's action cannot end this process): end all the
    // same, as a shell reports a death by that signal.
    _exit(128 + signal_number);
}
