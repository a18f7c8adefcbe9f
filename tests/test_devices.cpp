// The two reference devices, the C one and the Python one: driven by the real
// program and by raw connections, they must print the same lines, serve one
// client after another, and stop however the link ends.
#include "end_to_end.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <regex>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace osprine_test;

namespace {

struct Device : NamedCase {
    std::vector<std::string> command; // the device's command line, without the address
};

const Device kCDevice{"C", {OSPRINE_DEMO_DEVICE}};
const Device kPythonDevice{"Python", {OSPRINE_PYTHON, OSPRINE_SOURCE_DIR "/device/demo_device.py"}};

// A held motion's time, as the devices print it.
const std::string kHeld = "held [0-9]+\\.[0-9]{3} s";

std::string listening(const std::string &address)
{
    return "Listening on " + address + ":9000\\. Start osprine, type " + address +
           " and press JOIN\\.\n";
}

std::string escaped(const std::string &text)
{
    return std::regex_replace(text, std::regex(R"([.()\\])"), R"(\$&)");
}

const std::string kGreeted =
    "Greeting: \"Server <--- Client \\\\n\"\nReplied: \"Demo device ready\"\n";

class DeviceTest : public EndToEnd, public ::testing::WithParamInterface<Device> {
  protected:
    // The program starts when a test asks for it.
    void SetUp() override {}

    // Starts the device on address(host) and waits until it listens.
    void start_device(int host)
    {
        std::vector<std::string> argv = GetParam().command;
        argv.push_back(address(host));
        device_ = std::make_unique<Client>(argv, device_dir_);
        ASSERT_TRUE(device_->wait_for_output("Listening on")) << device_->err();
    }

    // Starts the device and the program, and joins the one to the other.
    void join_device(int host)
    {
        start_device(host);
        start({program_under_test()});
        press_join(address(host));
        ASSERT_TRUE(client_->wait_for_output("Receive Message"));
    }

    void expect_lines(const std::string &pattern) const
    {
        EXPECT_TRUE(
            wait_until([&] { return std::regex_match(device_->out(), std::regex(pattern)); }, 10s))
            << "the device printed:\n"
            << device_->out() << device_->err() << "\nexpected:\n"
            << pattern;
    }

    // The device, having printed `so_far`, serves a next client from host as
    // it served the first.
    void expect_next_client_served(const std::string &so_far, int host, int device_host) const
    {
        RawClient next(address(host), address(device_host));
        EXPECT_EQ(next.join(), "Demo device ready");
        next.close_now();
        expect_lines(so_far + "Client " + escaped(address(host)) + " joined\\.\n" + kGreeted +
                     "Client left\\.\n");
    }

    TempDir device_dir_;
    std::unique_ptr<Client> device_;
};

} // namespace

TEST_P(DeviceTest, PrintsWhatTheProgramSendsAsItHappens)
{
    join_device(1);
    x_.click(kA.x, kA.y);
    x_.press(kL.x, kL.y);
    ASSERT_TRUE(device_->wait_for_output("\nleft\n"));
    std::this_thread::sleep_for(300ms);
    x_.release();
    x_.click(kR.x, kR.y);
    ASSERT_TRUE(device_->wait_for_output("right held"));
    close_and_expect_exit(10s);

    expect_lines(listening(escaped(address(1))) + "Client [0-9.]+ joined\\.\n" + kGreeted +
                 "forward\nstop \\(forward " + kHeld + "\\)\n" +
                 "left\nstop \\(left held (0\\.[3-9]|[1-9])[0-9.]* s\\)\n" +
                 "right\nstop \\(right " + kHeld + "\\)\nClient left\\.\n");
    expect_console(header(address(1)) + reply_line("Demo device ready") + tap_lines(kAdvance) +
                   tap_lines(kLeft) + tap_lines(kRight));
}

TEST_P(DeviceTest, StopsWhenTheProgramIsKilledMidHold)
{
    join_device(2);
    x_.press(kA.x, kA.y);
    ASSERT_TRUE(device_->wait_for_output("\nforward\n"));
    kill(client_->pid(), SIGKILL);
    expect_lines(listening(escaped(address(2))) + "Client [0-9.]+ joined\\.\n" + kGreeted +
                 "forward\nstop \\(link lost, forward " + kHeld + "\\)\nClient left\\.\n");
}

TEST_P(DeviceTest, StopsWhenTheLinkIsResetMidHold)
{
    start_device(3);
    RawClient raw(address(103), address(3));
    EXPECT_EQ(raw.join(), "Demo device ready");
    raw.send_text(kLeft);
    ASSERT_TRUE(device_->wait_for_output("\nleft\n"));
    raw.reset();
    expect_lines(listening(escaped(address(3))) + "Client " + escaped(address(103)) +
                 " joined\\.\n" + kGreeted + "left\nstop \\(link lost, left " + kHeld +
                 "\\)\nClient left: Connection reset by peer\\.\n");
}

TEST_P(DeviceTest, ReadsTokensHoweverTheBytesAreCutAndServesTheNextClient)
{
    start_device(4);
    {
        RawClient raw(address(104), address(4));
        // The greeting in two pieces, the second with the start of a token.
        raw.send_text("Server <--");
        ASSERT_TRUE(raw.wait_until_read(5s)) << "the device did not read the first piece alone";
        raw.send_text("- Client \nSIGNAL_STOPSIGNAL_ADV");
        // The device has read that piece before the next is sent: it has
        // acted on the stop that came with it.
        ASSERT_TRUE(device_->wait_for_output("\nstop\n"));
        // Unread, the reply would turn the close into a reset.
        EXPECT_EQ(raw.reply(), "Demo device ready");
        raw.send_text("ANCE");
        ASSERT_TRUE(device_->wait_for_output("\nforward\n"));
        raw.send_text(std::string("SIGNAL_LEFTxy\x01SIGNAL_LEFT") +
                      "SIGNAL_STOPSIGNAL_STOPSIGNAL_");
        ASSERT_TRUE(device_->wait_for_output("\nstop (left"));
        raw.close_now();
    }
    const std::string first = listening(escaped(address(4))) + "Client " + escaped(address(104)) +
                              " joined\\.\n" + kGreeted +
                              "stop\nforward\n"
                              "left \\(turning: forward " +
                              kHeld +
                              "\\)\n"
                              "Bad bytes on the link: 3 skipped\n"
                              "left \\(already moving left\\)\n"
                              "stop \\(left " +
                              kHeld +
                              "\\)\n"
                              "stop\n"
                              "Bad bytes on the link: 7 left unfinished\n"
                              "Client left\\.\n";
    expect_lines(first);

    expect_next_client_served(first, 105, 4);
}

// While one client is served, every other is answered "Busy" and closed at
// once: none of its bytes ever runs, not even after the first one leaves,
// and the served client notices nothing.
TEST_P(DeviceTest, TurnsOtherClientsAwayWhileServingOne)
{
    start_device(7);
    RawClient served(address(107), address(7));
    ASSERT_EQ(served.join(), "Demo device ready");
    served.send_text(kAdvance);
    ASSERT_TRUE(device_->wait_for_output("\nforward\n"));

    std::string turned_away;
    {
        std::vector<std::unique_ptr<RawClient>> others;
        // One, then ten at once.
        for (int host : {120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130}) {
            others.push_back(std::make_unique<RawClient>(address(host), address(7)));
            others.back()->send_text(std::string(kGreeting) + std::string(kLeft));
            turned_away += "Client " + escaped(address(host)) + " turned away: busy with " +
                           escaped(address(107)) + "\\.\n";
            if (host == 120)
                expect_lines("[\\s\\S]*" + turned_away);
        }
        for (const auto &other : others) {
            const auto asked = std::chrono::steady_clock::now();
            EXPECT_EQ(other->reply(), "Busy\n");
            EXPECT_EQ(other->reply(), "") << "not closed";
            // Not only once the served client leaves.
            EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(5));
        }
    }
    served.send_text(kStop);
    served.send_text(kRight);
    served.send_text(kStop);
    ASSERT_TRUE(device_->wait_for_output("stop (right"));
    served.close_now();

    const std::string first = listening(escaped(address(7))) + "Client " + escaped(address(107)) +
                              " joined\\.\n" + kGreeted + "forward\n" + turned_away +
                              "stop \\(forward " + kHeld + "\\)\nright\nstop \\(right " + kHeld +
                              "\\)\nClient left\\.\n";
    expect_lines(first);
    // The next client is served, and the ones turned away left nothing behind.
    expect_next_client_served(first, 108, 7);
}

namespace {

struct Ending {
    int signal_number;
    const char *name;
};

} // namespace

// Ctrl-C, a service stop or a closed terminal: the motors stop first, and
// the device ends cleanly, without a traceback.
// A client that never sends the whole greeting is closed after 5 seconds,
// so that it cannot keep osprine out for ever: a client that came meanwhile
// was turned away, the next is served.
TEST_P(DeviceTest, ClosesAClientThatSendsNoGreeting)
{
    start_device(8);
    RawClient silent(address(108), address(8));
    silent.send_text(kGreeting.substr(0, 7));
    ASSERT_TRUE(device_->wait_for_output("joined"));
    {
        RawClient early(address(109), address(8));
        EXPECT_EQ(early.reply(), "Busy\n");
    }
    EXPECT_EQ(silent.reply(), "") << "the silent client was not closed";
    const std::string first = listening(escaped(address(8))) + "Client " + escaped(address(108)) +
                              " joined\\.\n" + "Client " + escaped(address(109)) +
                              " turned away: busy with " + escaped(address(108)) +
                              "\\.\nClient closed: no greeting within 5 seconds\\.\n";
    expect_lines(first);
    expect_next_client_served(first, 110, 8);
}

TEST_P(DeviceTest, EveryEndingSignalStopsFirst)
{
    const Ending endings[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    int host = 10;
    for (const Ending &e : endings) {
        start_device(host);
        {
            RawClient raw(address(host + 100), address(host));
            ASSERT_EQ(raw.join(), "Demo device ready");
            raw.send_text(kAdvance);
            ASSERT_TRUE(device_->wait_for_output("\nforward\n"));
            kill(device_->pid(), e.signal_number);
            const int status = device_->wait_exit(10s);
            ASSERT_NE(status, -1) << e.name << ": the device did not end";
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << e.name << " " << status;
        }
        expect_lines("[\\s\\S]*\nforward\nstop \\(ended by " + std::string(e.name) + ", forward " +
                     kHeld + "\\)\n");
        EXPECT_EQ(device_->err(), "") << e.name;
        host++;
    }
    // Between clients nothing moves, and the end still says it stopped.
    start_device(host);
    kill(device_->pid(), SIGTERM);
    ASSERT_NE(device_->wait_exit(10s), -1);
    expect_lines("[\\s\\S]*\nstop \\(ended by SIGTERM\\)\n");
    EXPECT_EQ(device_->err(), "");
}

// The accepted link is probed when idle, so that a silently dead link ends
// (and stops the device) within 5 + 3 x 1 = 8 seconds.
TEST_P(DeviceTest, ProbesTheAcceptedLinkWithShortKeepAlive)
{
    start_device(6);
    RawClient raw(address(106), address(6));
    ASSERT_EQ(raw.join(), "Demo device ready");

    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, device_->pid(), 0));
    if (pidfd < 0)
        GTEST_SKIP() << "cannot look into the device's descriptors: " << strerror(errno);
    bool seen = false;
    const std::string dir = "/proc/" + std::to_string(device_->pid()) + "/fd";
    for (const auto &entry : std::filesystem::directory_iterator(dir)) {
        const int fd = static_cast<int>(
            syscall(SYS_pidfd_getfd, pidfd, std::stoi(entry.path().filename().string()), 0));
        if (fd < 0 && errno == EPERM) {
            close(pidfd);
            GTEST_SKIP() << "not allowed to look into the device's descriptors";
        }
        if (fd < 0)
            continue;
        int value = 0, listening_socket = 1, domain = 0;
        socklen_t len = sizeof value;
        // The link is the one IPv4 socket that does not listen (the Python
        // device also holds a local pair that wakes it for signals).
        if (getsockopt(fd, SOL_SOCKET, SO_DOMAIN, &domain, &len) == 0 && domain == AF_INET &&
            getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening_socket, &len) == 0 &&
            listening_socket == 0) {
            const auto option = [&](int level, int name) {
                len = sizeof value;
                value = -1;
                getsockopt(fd, level, name, &value, &len);
                return value;
            };
            seen = true;
            EXPECT_EQ(option(SOL_SOCKET, SO_KEEPALIVE), 1);
            EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPIDLE), 5);
            EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPINTVL), 1);
            EXPECT_EQ(option(IPPROTO_TCP, TCP_KEEPCNT), 3);
        }
        close(fd);
    }
    close(pidfd);
    EXPECT_TRUE(seen) << "the device holds no connected socket";
}

TEST_P(DeviceTest, RefusesWhatIsNotAnAddress)
{
    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"localhost"}, {"--help"}, {"1.2.3"}, {"127.0.0.1", "x"}}) {
        std::vector<std::string> argv = GetParam().command;
        argv.insert(argv.end(), args.begin(), args.end());
        TempDir dir;
        Client device(argv, dir);
        const int status = device.wait_exit(10s);
        ASSERT_TRUE(WIFEXITED(status)) << args[0];
        EXPECT_EQ(WEXITSTATUS(status), 2) << args[0];
        EXPECT_NE(device.err().find("usage:"), std::string::npos) << device.err();
        EXPECT_EQ(device.out(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, DeviceTest, ::testing::Values(kCDevice, kPythonDevice),
                         CaseName());
