// osprine-demo-peer: a stand-in for the device osprine drives, to try the
// client without one. It listens on a loopback address, port 9000, answers
// the greeting and prints each command as it arrives, with how long each
// motion was held. One client at a time; it runs until interrupted.
#include "token_decoder.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr unsigned short kPort = 9000;
constexpr const char *kReply = "Demo device ready";

// on_bytes uses the result of find without a check, so each token the decoder can report, other
// than SIGNAL_STOP, needs an entry here.
const std::map<std::string, std::string, std::less<>> kMotions = {
    {"SIGNAL_ADVANCE", "forward"},
    {"SIGNAL_DOWN", "back"},
    {"SIGNAL_LEFT", "left"},
    {"SIGNAL_RIGHT", "right"},
};

// Bytes as a C-style string literal, so that nothing unprintable reaches the terminal.
std::string quoted(const std::string &bytes)
{
    std::string out = "\"";
    // Unsigned, because a signed char would widen to a negative int in snprintf: byte 0x80 would
    // come out as \xff once cut to the buffer.
    for (unsigned char c : bytes) {
        if (c == '\n')
            out += "\\n";
        else if (c == '"' || c == '\\')
            out += std::string("\\") + static_cast<char>(c);
        else if (c >= 0x20 && c < 0x7f)
            out += static_cast<char>(c);
        else {
            char hex[5];
            snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out + "\"";
}

// State for one connection: moving_ is the motion now held, empty when there is none, and since_
// has meaning only while moving_ is set.
class Session {
  public:
    void on_bytes(const std::string &bytes)
    {
        for (const auto &event : decoder_.feed(bytes)) {
            if (!event.is_token)
                printf("Bad bytes on the link, skipped: %s\n", quoted(event.text).c_str());
            else if (event.text == "SIGNAL_STOP")
                stop();
            else
                motion(kMotions.find(event.text)->second);
        }
    }

    void on_close()
    {
        // No more bytes will come, so a token cut short, such as SIGNAL_LE, can no longer be
        // completed and is reported like junk.
        if (!decoder_.pending().empty())
            printf("Bad bytes on the link, skipped: %s\n", quoted(decoder_.pending()).c_str());
    }

  private:
    void motion(const std::string &name)
    {
        printf("%s\n", name.c_str());
        moving_ = name;
        // The steady clock is unaffected by changes to the system time. A motion that follows
        // another without a stop restarts the count.
        since_ = std::chrono::steady_clock::now();
    }

    void stop()
    {
        if (moving_.empty()) {
            printf("stop\n");
            return;
        }
        // With forward received at 2.0 s and stop at 3.5 s, this prints "stop (forward held 1.500
        // s)".
        const std::chrono::duration<double> held = std::chrono::steady_clock::now() - since_;
        printf("stop (%s held %.3f s)\n", moving_.c_str(), held.count());
        moving_.clear();
    }

    osprine_tools::TokenDecoder decoder_;
    std::string moving_;
    std::chrono::steady_clock::time_point since_;
};

void serve(int fd)
{
    // The greeting is one line; whatever follows it is already the command stream.
    std::string greeting, rest;
    char buf[1024];
    bool greeted = false;
    while (!greeted) {
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) {
            printf("Client left before its greeting: %s\n", quoted(greeting).c_str());
            return;
        }
        greeting.append(buf, static_cast<std::size_t>(n));
        const std::size_t end = greeting.find('\n');
        // The greeting may arrive in pieces. Without a newline it counts as complete once 1024
        // bytes have gathered, and rest stays empty.
        if (end != std::string::npos || greeting.size() >= sizeof buf) {
            greeted = true;
            if (end != std::string::npos) {
                // Copied before resize drops it: "hi\nSIGNAL_LEFT" leaves "hi\n" as the greeting
                // and SIGNAL_LEFT for the session.
                rest = greeting.substr(end + 1);
                greeting.resize(end + 1);
            }
        }
    }
    printf("Greeting: %s\n", quoted(greeting).c_str());
    // MSG_NOSIGNAL makes a send on a broken connection fail instead of raising SIGPIPE, which
    // would end the process. The reply carries no newline or null.
    send(fd, kReply, strlen(kReply), MSG_NOSIGNAL);
    printf("Replied: %s\n", quoted(kReply).c_str());

    // A fresh session per client, so no partial token or held motion carries over. rest goes in
    // first because its bytes came before those the next recv returns.
    Session session;
    session.on_bytes(rest);
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;)
        session.on_bytes(std::string(buf, static_cast<std::size_t>(n)));
    session.on_close();
}

} // namespace

int main(int argc, char **argv)
{
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        fprintf(stderr, "usage: osprine-demo-peer [ADDRESS]\n"
                        "Listens on ADDRESS (a loopback address, 127.0.0.1 by default), "
                        "port 9000.\n");
        return 2;
    }
    const char *address = argc == 2 ? argv[1] : "127.0.0.1";
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(kPort);
    if (inet_pton(AF_INET, address, &addr.sin_addr) != 1 ||
        (ntohl(addr.sin_addr.s_addr) >> 24) != 127) {
        fprintf(stderr, "osprine-demo-peer: %s is not a loopback address (127.x.y.z)\n", address);
        return 2;
    }

    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    // Lets a restarted peer bind at once while connections of the last run linger in TIME_WAIT.
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        listen(listener, 1) != 0) {
        fprintf(stderr, "osprine-demo-peer: cannot listen on %s:%u: %s\n", address, kPort,
                strerror(errno));
        return 1;
    }
    printf("Listening on %s:%u. Start osprine, type %s and press JOIN.\n", address, kPort, address);

    for (;;) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const int fd = accept(listener, reinterpret_cast<sockaddr *>(&from), &len);
        if (fd < 0)
            continue;
        char name[INET_ADDRSTRLEN] = "?";
        inet_ntop(AF_INET, &from.sin_addr, name, sizeof name);
        printf("Client %s joined.\n", name);
        // Blocks until this client is gone; one that connects meanwhile waits in the listen queue.
        serve(fd);
        close(fd);
        printf("Client left.\n");
    }
}
