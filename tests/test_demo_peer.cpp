// The demo device: greeting, reply, decoded commands with hold times, bad
// bytes, and one client after another.
#include "client.h"

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <regex>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace osprine_test;

namespace {

// The text has to be a dotted IPv4 address, since inet_pton looks up no names. The port is 9000
// for both ends; connect_from clears it for its own end.
sockaddr_in address_of(const char *ip)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(9000);
    inet_pton(AF_INET, ip, &addr.sin_addr);
    return addr;
}

// A raw client from `from` to the demo at `to`, once it listens.
int connect_from(const char *from, const char *to)
{
    const sockaddr_in local = address_of(from);
    const sockaddr_in remote = address_of(to);
    int fd = -1;
    // Each try takes a fresh socket, because one whose connect failed can't be relied on for
    // another. The successful try leaves its socket open for the caller to close; if no try
    // succeeds, the result is -1.
    wait_until([&] {
        fd = socket(AF_INET, SOCK_STREAM, 0);
        // Each send its own segment, at once.
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        sockaddr_in bound = local;
        // Port 0 lets the system pick a free one; only the source address matters, as the demo
        // prints it.
        bound.sin_port = 0;
        static_cast<void>(bind(fd, reinterpret_cast<const sockaddr *>(&bound), sizeof bound));
        if (connect(fd, reinterpret_cast<const sockaddr *>(&remote), sizeof remote) == 0)
            return true;
        close(fd);
        fd = -1;
        return false;
    });
    return fd;
}

// Blocks until the demo answers, then returns what a single recv delivers, or an empty string if
// the link closed or failed.
std::string join(int fd)
{
    const std::string greeting = "Server <--- Client \n";
    send(fd, greeting.data(), greeting.size(), MSG_NOSIGNAL);
    char reply[256] = {};
    const ssize_t n = recv(fd, reply, sizeof reply - 1, 0);
    return n > 0 ? std::string(reply, static_cast<std::size_t>(n)) : "";
}

void send_text(int fd, const std::string &bytes)
{
    // With MSG_NOSIGNAL a closed link makes send fail instead of ending the test process by
    // SIGPIPE.
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
}

} // namespace

TEST(DemoPeer, PrintsEachCommandWithItsHoldTimeHoweverTheBytesAreCut)
{
    TempDir dir;
    Client demo({OSPRINE_DEMO_PEER, "127.0.9.1"}, dir);
    int fd = connect_from("127.0.9.2", "127.0.9.1");
    ASSERT_GE(fd, 0);
    EXPECT_EQ(join(fd), "Demo device ready");
    // The demo has read the first piece before the second is sent: it has
    // acted on the stop that came with it.
    send_text(fd, "SIGNAL_STOPSIGNAL_ADV");
    ASSERT_TRUE(demo.wait_for_output("\nstop\n"));
    send_text(fd, "ANCE");
    // This pause is the hold: "ANCE" has completed the forward command, and the stop that ends it
    // is sent only afterwards.
    std::this_thread::sleep_for(200ms);
    // The second stop finds nothing held, so its line has no time. The final "SIGNAL_" could still
    // become a command, so it counts as bad only once the link closes.
    send_text(fd, std::string("SIGNAL_STOPxy\x01SIGNAL_LEFT") + "SIGNAL_STOPSIGNAL_STOPSIGNAL_");
    close(fd);
    ASSERT_TRUE(demo.wait_for_output("Client left.\n"));

    // The whole output must match, so an extra line fails too. Only forward's time is captured;
    // left and its stop go out together, so its time may be 0.000.
    const std::regex expected("Listening on 127\\.0\\.9\\.1:9000\\. Start osprine, type "
                              "127\\.0\\.9\\.1 and press JOIN\\.\n"
                              "Client 127\\.0\\.9\\.2 joined\\.\n"
                              "Greeting: \"Server <--- Client \\\\n\"\n"
                              "Replied: \"Demo device ready\"\n"
                              "stop\n"
                              "forward\n"
                              "stop \\(forward held ([0-9]+\\.[0-9]{3}) s\\)\n"
                              "Bad bytes on the link, skipped: \"xy\\\\x01\"\n"
                              "left\n"
                              "stop \\(left held [0-9]+\\.[0-9]{3} s\\)\n"
                              "stop\n"
                              "Bad bytes on the link, skipped: \"SIGNAL_\"\n"
                              "Client left\\.\n");
    std::smatch match;
    // The matches point into this string, so it has to outlive them.
    const std::string out = demo.out();
    ASSERT_TRUE(std::regex_match(out, match, expected)) << out;
    EXPECT_GE(std::stod(match[1]), 0.15) << "forward was held about 0.2 s";

    // The demo goes on with the next client.
    fd = connect_from("127.0.9.3", "127.0.9.1");
    EXPECT_EQ(join(fd), "Demo device ready");
    close(fd);
    EXPECT_TRUE(demo.wait_for_output("Client 127.0.9.3 joined.\n"));
}

TEST(DemoPeer, RefusesWhatIsNotALoopbackAddress)
{
    for (const char *arg : {"10.1.2.3", "localhost", "--help"}) {
        TempDir dir;
        Client demo({OSPRINE_DEMO_PEER, arg}, dir);
        const int status = demo.wait_exit(5s);
        ASSERT_TRUE(WIFEXITED(status)) << arg;
        EXPECT_EQ(WEXITSTATUS(status), 2) << arg;
        EXPECT_NE(demo.err(), "") << arg;
    }
}
