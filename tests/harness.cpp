#include "harness.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtk/gtk.h>
#include <sstream>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace osprine_test {

XvfbServer::XvfbServer(const std::string &screen)
{
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe");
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
        execlp("Xvfb", "Xvfb", "-displayfd", displayfd.c_str(), "-screen", "0", screen.c_str(),
               "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);

    std::string display;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n')
        display += c;
    close(fds[0]);
    if (display.empty())
        throw std::runtime_error("Xvfb did not start (is it installed?)");
    setenv("DISPLAY", (":" + display).c_str(), 1);
}

XvfbServer::~XvfbServer()
{
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}

void XvfbEnvironment::SetUp()
{
    server_ = std::make_unique<XvfbServer>();
    if (init_toolkit_) {
        ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "cannot open the display";
    }
}

void XvfbEnvironment::TearDown()
{
    server_.reset();
}

Capture::Capture(int fd) : fd_(fd)
{
    fflush(stdout);
    fflush(stderr);
    char name[] = "/tmp/osprine-capture-XXXXXX";
    file_ = mkstemp(name);
    if (file_ < 0)
        throw std::runtime_error("mkstemp");
    unlink(name);
    saved_ = dup(fd_);
    dup2(file_, fd_);
}

Capture::~Capture()
{
    restore();
    if (file_ >= 0)
        close(file_);
}

void Capture::restore()
{
    if (saved_ < 0)
        return;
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
    lseek(file_, 0, SEEK_SET);
    for (ssize_t n; (n = read(file_, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    return text;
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
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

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
    return wait_until(
        [&] {
            pump_pending();
            return done();
        },
        timeout);
}

TempDir::TempDir()
{
    char name[] = "/tmp/osprine-test-XXXXXX";
    if (mkdtemp(name) == nullptr)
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
    const std::string path = path_ + "/" + name;
    std::ofstream(path, std::ios::binary) << contents;
    return path;
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace osprine_test
