/*
 * Runs a program with posix_spawn, its output going to files that the waiting methods poll. The
 * constructor builds the environment, descriptors and arguments; wait_exit() keeps the wait status
 * in status_, and the destructor kills and reaps a child whose status was not collected.
 */
#include "client.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

namespace osprine_test {

Client::Client(const std::vector<std::string> &argv, const TempDir &dir, const Options &options)
    : out_(dir.path() + "/stdout"), err_(dir.path() + "/stderr")
{
    // Duplicate names stay in the list: glibc's getenv takes the first match, so options.env wins
    // over G_DEBUG here, and both win over the inherited environment.
    std::vector<std::string> settings(options.env);
    // A critical anywhere in the program ends it, so that no test passes over one.
    settings.emplace_back("G_DEBUG=fatal-criticals");
    for (char **e = environ; *e != nullptr; e++)
        settings.emplace_back(*e);
    std::vector<char *> envp;
    envp.reserve(settings.size() + 1);
    // Pointers are taken only after the last setting is added, since growth of the vector could
    // move the strings' bytes.
    for (std::string &s : settings)
        envp.push_back(s.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string &stdout_path = options.stdout_path.empty() ? out_ : options.stdout_path;
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (options.stdout_fd >= 0)
        posix_spawn_file_actions_adddup2(&actions, options.stdout_fd, 1);
    else
        posix_spawn_file_actions_addopen(&actions, 1, stdout_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the order added, so closing comes after the redirections that would
    // reopen 0, 1 or 2.
    for (int fd : options.closed)
        posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<char *> args;
    args.reserve(argv.size() + 1);
    for (const std::string &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    if (options.own_process_group) {
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
    }
    if (posix_spawn(&pid_, args[0], &actions, &attributes, args.data(), envp.data()) != 0)
        pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
}

Client::~Client()
{
    if (pid_ > 0 && status_ == -1) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool Client::wait_for_output(const std::string &text, std::chrono::milliseconds timeout) const
{
    return wait_until([&] { return out().find(text) != std::string::npos; }, timeout);
}

int Client::wait_exit(std::chrono::milliseconds timeout)
{
    wait_until(
        [&] {
            int status = 0;
            // A reaped child cannot be waited for again, so the stored status answers later calls;
            // 0 is a valid status, hence -1 for none yet.
            if (status_ == -1 && waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = status;
            return status_ != -1;
        },
        timeout);
    return status_;
}

} // namespace osprine_test
