// The program under test as a child process, its console going to files.
#ifndef OSPRINE_TESTS_CLIENT_H
#define OSPRINE_TESTS_CLIENT_H

#include "harness.h"

#include <sys/types.h>

namespace osprine_test {

struct ClientOptions {
    // "NAME=value" settings that take precedence over the test's own.
    std::vector<std::string> env{};
    // Standard descriptors (0, 1, 2) the program starts without.
    std::vector<int> closed{};
    // Where standard output goes instead of the file out() reads.
    std::string stdout_path{};
    // A descriptor of the test's (a pipe, say) that becomes standard output.
    int stdout_fd = -1;
    // Started as a shell starts a job: in a process group of its own, which
    // the stop signals of a terminal (SIGTSTP, SIGTTIN, SIGTTOU) can stop
    // whatever group the test runs in. They stop no orphaned group.
    bool own_process_group = false;
};

class Client {
  public:
    using Options = ClientOptions;

    // Runs argv, the program's path first.
    Client(const std::vector<std::string> &argv, const TempDir &dir, const Options &options = {});
    ~Client();
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    pid_t pid() const { return pid_; }
    std::string out() const { return read_file(out_); }
    // Without the platform's notes (see without_platform_notes).
    std::string err() const { return without_platform_notes(read_file(err_)); }

    bool wait_for_output(const std::string &text, std::chrono::milliseconds timeout = 10s) const;
    // The wait status once the process has ended; -1 on time-out.
    int wait_exit(std::chrono::milliseconds timeout);

  private:
    std::string out_, err_;
    pid_t pid_ = -1;
    int status_ = -1;
};

} // namespace osprine_test

#endif
