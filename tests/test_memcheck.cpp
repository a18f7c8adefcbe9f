// Whole sessions under valgrind's memcheck, which judges them itself: every
// error it finds fails the run, and so does any block definitely lost, except
// for the toolkit's own one-time allocations that tests/memcheck.supp names.
#include "end_to_end.h"
#include "standin.h"

#include <csignal>
#include <sys/wait.h>

using namespace osprine_test;

namespace {

// What memcheck exits with when it found an error; the program exits 0.
constexpr int kMemcheckFailed = 97;

std::vector<std::string> under_memcheck(const std::string &log, std::vector<std::string> argv)
{
    std::vector<std::string> command = {OSPRINE_VALGRIND,
                                        "--tool=memcheck",
                                        "--leak-check=full",
                                        "--show-leak-kinds=definite",
                                        "--errors-for-leak-kinds=definite",
                                        "--error-exitcode=" + std::to_string(kMemcheckFailed),
                                        std::string("--suppressions=") +
                                            OSPRINE_MEMCHECK_SUPPRESSIONS,
                                        "--num-callers=50",
                                        "--log-file=" + log};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

// GLib's slice allocator hides blocks from memcheck unless told not to.
const Client::Options kMemcheckFriendly{
    {"G_SLICE=always-malloc", "G_DEBUG=gc-friendly,fatal-criticals"}};

class Memcheck : public EndToEnd {
  protected:
    void SetUp() override { start_under_memcheck({}); }

    // The program under memcheck, with options beside the memcheck-friendly ones.
    void start_under_memcheck(ClientOptions options)
    {
        log_ = dir_.path() + "/memcheck.log";
        options.env.insert(options.env.end(), kMemcheckFriendly.env.begin(),
                           kMemcheckFriendly.env.end());
        start(under_memcheck(log_, {program_under_test()}), 120s, options);
    }
    std::string log_;
};

} // namespace

TEST_F(Memcheck, SessionHasNoErrorAndLosesNothing)
{
    Peer peer(address());
    join(peer);
    tap(peer, kA);
    tap(peer, kL);
    tap(peer, kB);
    x_.click(kC.x, kC.y);
    x_.close_window();
    const int status = client_->wait_exit(120s);
    ASSERT_NE(status, -1) << "the program did not end with its window";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << read_file(log_);
    EXPECT_EQ(stream(peer), tap_bytes(kAdvance) + tap_bytes(kLeft) + tap_bytes(kDown));
}

// Ended by a signal while a direction is held: the stop and the console
// thread's last lines go out with no error.
TEST_F(Memcheck, SessionEndedBySigtermHasNoError)
{
    Peer peer(address());
    join(peer);
    tap(peer, kL);
    press(peer, kA);
    kill(client_->pid(), SIGTERM);
    const int status = client_->wait_exit(120s);
    ASSERT_NE(status, -1) << "the program did not end";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    const std::string log = read_file(log_);
    EXPECT_NE(log.find("ERROR SUMMARY: 0 errors from 0 contexts"), std::string::npos) << log;
    EXPECT_EQ(stream(peer), tap_bytes(kLeft) + tap_bytes(kAdvance));
}

struct Canary : NamedCase {
    const char *reported; // what the log must say
};

class MemcheckCanary : public ::testing::TestWithParam<Canary> {};

// The suppressions leave the program's own faults visible, also those in
// code the toolkit's loop calls.
TEST_P(MemcheckCanary, OwnFaultsStillFail)
{
    const Canary &c = GetParam();
    TempDir dir;
    const std::string log = dir.path() + "/memcheck.log";
    Client canary(under_memcheck(log, {OSPRINE_MEMCHECK_CANARY, c.name}), dir, kMemcheckFriendly);
    const int status = canary.wait_exit(120s);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), kMemcheckFailed) << read_file(log);
    const std::string report = read_file(log);
    EXPECT_NE(report.find(c.reported), std::string::npos) << report;
    EXPECT_NE(report.find("on_mapped"), std::string::npos) << report;
}

INSTANTIATE_TEST_SUITE_P(Memcheck, MemcheckCanary,
                         ::testing::Values(Canary{"leak", "definitely lost"},
                                           Canary{"uninitialised",
                                                  "depends on uninitialised value"}),
                         CaseName());

namespace {

// With a gamepad, through the stand-in for the kernel.
class MemcheckGamepad : public Memcheck {
  protected:
    void SetUp() override { start_under_memcheck(with_standin()); }
};

} // namespace

TEST_F(MemcheckGamepad, SessionWithAGamepadHasNoErrorAndLosesNothing)
{
    Peer peer(address());
    join(peer);
    Node pad("xbox360");
    ASSERT_TRUE(pad.taken_up(client_->pid(), 60s));
    pad.frame({{EV_ABS, ABS_HAT0Y, -1}});
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size() + kAdvance.size(), 30s));
    pad.frame({{EV_ABS, ABS_HAT0Y, 0}});
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size() + tap_bytes(kAdvance).size(), 30s));
    pad.frame({{EV_ABS, ABS_X, 32767}});
    ASSERT_TRUE(peer.wait_for_bytes(kGreeting.size() + tap_bytes(kAdvance).size() + 12, 30s));
    pad.unplug();
    ASSERT_TRUE(peer.wait_for_bytes(
        kGreeting.size() + tap_bytes(kAdvance).size() + tap_bytes(kRight).size(), 30s));
    close_and_expect_exit(120s);
    EXPECT_NE(read_file(log_).find("ERROR SUMMARY: 0 errors from 0 contexts"), std::string::npos)
        << read_file(log_);
    EXPECT_EQ(stream(peer), tap_bytes(kAdvance) + tap_bytes(kRight));
}
