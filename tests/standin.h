// Stand-in event nodes for the tests: FIFOs in the program's input
// directory that carry real input_event records, described beside them for
// the preloaded library that answers the evdev requests (evdev_standin.c).
#ifndef OSPRINE_TESTS_STANDIN_H
#define OSPRINE_TESTS_STANDIN_H

#include "client.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <linux/input.h>
#include <map>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace osprine_test {

struct Event {
    unsigned short type, code;
    int value;
};

// One stand-in event node in the program's input directory, owned by this
// test process.
class Node {
  public:
    // at_start: keys and axes already away from rest when the node comes.
    explicit Node(const std::string &kind, mode_t mode = 0660,
                  std::initializer_list<Event> at_start = {})
        : path_(std::string(OSPRINE_TEST_INPUT) + "/event-" + std::to_string(getpid()) + "-" +
                std::to_string(next_++))
    {
        // The description first: the program may look as soon as the node is there.
        write_file(path_ + ".device", kind + " " + std::to_string(getpid()) + "\n");
        for (const Event &e : at_start)
            state_[{e.type, e.code}] = e.value;
        save_state();
        EXPECT_EQ(mkfifo(path_.c_str(), 0600), 0) << path_;
        chmod(path_.c_str(), mode);
    }
    ~Node()
    {
        if (writer_ >= 0)
            close(writer_);
        for (const char *suffix : {"", ".device", ".state", ".asked"})
            unlink((path_ + suffix).c_str());
    }
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    // Whether process pid holds the node open, as its descriptors show.
    bool held_by(pid_t pid) const
    {
        const std::string dir = "/proc/" + std::to_string(pid) + "/fd";
        std::error_code error;
        for (const auto &fd : std::filesystem::directory_iterator(dir, error)) {
            std::error_code unreadable;
            if (std::filesystem::read_symlink(fd.path(), unreadable).string() == path_)
                return true;
        }
        return false;
    }

    // Whether the program pid takes the node up within timeout, and has
    // read what it is and what it holds; keeps the write end from then on.
    bool taken_up(pid_t pid, std::chrono::milliseconds timeout = 5s)
    {
        if (!wait_until([&] { return held_by(pid); }, timeout))
            return false;
        // What the node holds is read once, in a burst of requests: until
        // that is over, a change would count as held when it came.
        std::uintmax_t asked = 0;
        auto changed = std::chrono::steady_clock::now();
        if (!wait_until(
                [&] {
                    std::error_code error;
                    const std::uintmax_t now = std::filesystem::file_size(path_ + ".asked", error);
                    if (error || now != asked) {
                        asked = error ? 0 : now;
                        changed = std::chrono::steady_clock::now();
                        return false;
                    }
                    return asked > 0 && std::chrono::steady_clock::now() - changed >
                                            std::chrono::milliseconds(100);
                },
                timeout))
            return false;
        wait_until(
            [&] {
                writer_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return writer_ >= 0;
            },
            1s);
        if (writer_ >= 0)
            fcntl(writer_, F_SETFL, 0);
        return writer_ >= 0;
    }

    // Whether the program leaves the node alone: not held a moment after it
    // came, nor later.
    bool left_alone(pid_t pid) const
    {
        for (int look = 0; look < 5; look++) {
            std::this_thread::sleep_for(100ms);
            if (held_by(pid))
                return false;
        }
        return true;
    }

    // One frame: the events, then SYN_REPORT; the state follows them.
    void frame(std::initializer_list<Event> events)
    {
        std::string bytes;
        for (const Event &e : events) {
            bytes += record(e);
            state_[{e.type, e.code}] = e.value;
        }
        bytes += record({EV_SYN, SYN_REPORT, 0});
        send(bytes);
    }

    // The kernel dropped events: the state changes without them, then the
    // next report comes.
    void drop_and_change(std::initializer_list<Event> changes)
    {
        for (const Event &e : changes)
            state_[{e.type, e.code}] = e.value;
        save_state();
        send(record({EV_SYN, SYN_DROPPED, 0}) + record({EV_SYN, SYN_REPORT, 0}));
    }

    void send(const std::string &bytes)
    {
        save_state();
        push(bytes);
    }

    // Bytes as they are, the state file untouched.
    void push(const std::string &bytes) const
    {
        ASSERT_GE(writer_, 0) << "not taken up";
        ASSERT_EQ(write(writer_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Whether the program has read everything sent so far, within timeout:
    // it acts on what it reads at once, before anything else.
    bool read_by_program(std::chrono::milliseconds timeout = 5s) const
    {
        return wait_until(
            [&] {
                int unread = -1;
                return ioctl(writer_, FIONREAD, &unread) == 0 && unread == 0;
            },
            timeout);
    }

    // Unplugged: the stream ends and the node goes.
    void unplug()
    {
        close(writer_);
        writer_ = -1;
        unlink(path_.c_str());
    }

    void allow() { chmod(path_.c_str(), 0660); }

    static std::string record(const Event &e)
    {
        input_event event{};
        event.type = e.type;
        event.code = e.code;
        event.value = e.value;
        return std::string(reinterpret_cast<const char *>(&event), sizeof event);
    }

  private:
    static void write_file(const std::string &path, const std::string &text)
    {
        FILE *f = fopen(path.c_str(), "w");
        if (f == nullptr)
            throw std::runtime_error("cannot write " + path);
        fputs(text.c_str(), f);
        fclose(f);
    }
    void save_state() const
    {
        std::string text;
        for (const auto &[key, value] : state_)
            text += std::string(key.first == EV_KEY ? "key " : "abs ") +
                    std::to_string(key.second) + " " + std::to_string(value) + "\n";
        write_file(path_ + ".state", text);
    }

    static inline int next_ = 0;
    std::string path_;
    int writer_ = -1;
    std::map<std::pair<unsigned short, unsigned short>, int> state_;
};

// The program with the stand-in for the kernel preloaded, reading the
// tests' nodes wherever it looks for them.
inline ClientOptions with_standin()
{
    ClientOptions options;
    options.env.emplace_back("LD_PRELOAD=" OSPRINE_EVDEV_STANDIN);
    // An installed osprine looks in /dev/input: there it finds the tests' nodes.
    options.env.emplace_back("OSPRINE_STANDIN_INPUT=/dev/input=" OSPRINE_TEST_INPUT);
    // Under AddressSanitizer, which wants to be loaded first.
    const char *asan = getenv("ASAN_OPTIONS");
    options.env.push_back(std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") +
                          ":verify_asan_link_order=0");
    return options;
}

} // namespace osprine_test

#endif
