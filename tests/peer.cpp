#include "peer.h"

#include "osprine_reader.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace osprine_test {

namespace {

sockaddr_in loopback(const std::string &address)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(kPort);
    if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1 ||
        (ntohl(addr.sin_addr.s_addr) >> 24) != 127)
        throw std::invalid_argument("peer address must be in 127.0.0.0/8: " + address);
    return addr;
}

// A read that also gives the moment the kernel received the bytes, so that
// the time the peer's thread takes to wake does not count.
// NOLINTNEXTLINE(readability-non-const-parameter): recvmsg writes buf through the iovec
ssize_t receive(int fd, char *buf, std::size_t size, std::chrono::system_clock::time_point *when)
{
    iovec data{buf, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd, &message, 0);
    *when = std::chrono::system_clock::now();
    // The kernel attaches its stamp because serve() set SO_TIMESTAMPNS on the link. Without one,
    // as at the end of the stream, the time just taken stands.
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c))
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec stamp{};
            // Copied rather than cast, since CMSG_DATA need not be aligned for a timespec.
            memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            *when = std::chrono::system_clock::time_point(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
        }
    return n;
}

// Closes the link, with a reset when asked to.
void end_link(int fd, PeerScript::After how)
{
    if (how == PeerScript::After::Reset) {
        // Lingering for zero seconds makes close() drop unsent data and send a reset instead of an
        // orderly end.
        const linger hard{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    }
    close(fd);
}

// Repeats because send() may take only part of the bytes. An error ends it silently, as when the
// client has gone, and MSG_NOSIGNAL keeps that from killing the test process with SIGPIPE.
void send_all(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

} // namespace

Peer::Peer(std::string address, PeerScript script)
    : address_(std::move(address)), script_(std::move(script))
{
    const sockaddr_in addr = loopback(address_);
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    // Lets bind() succeed while closed links of an earlier test on the same address still linger
    // in TIME_WAIT.
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Before listening, so that the link takes it (and its window) over.
    if (script_.receive_buffer > 0)
        setsockopt(listener_, SOL_SOCKET, SO_RCVBUF, &script_.receive_buffer,
                   sizeof script_.receive_buffer);
    if (bind(listener_, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 ||
        listen(listener_, script_.mode == PeerScript::Mode::FullBacklog ? 0 : 4) != 0) {
        close(listener_);
        throw std::runtime_error("peer cannot listen on " + address_ + ":9000");
    }
    if (script_.mode == PeerScript::Mode::FullBacklog) {
        // One finished handshake fills a queue of length 0; later SYNs are dropped.
        backlog_filler_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The kernel completes this handshake without an accept(). The socket is kept open until
        // the destructor so that its place in the queue stays taken.
        static_cast<void>(
            connect(backlog_filler_, reinterpret_cast<const sockaddr *>(&addr), sizeof addr));
        // No thread runs in this mode, so no client is accepted and wait_for_client() comes back
        // empty after its time-out.
        return;
    }
    if (pipe2(stop_pipe_, O_CLOEXEC) != 0 || pipe2(resume_pipe_, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    // Started last, since serve() polls the listener and the stop pipe at once.
    thread_ = std::thread(&Peer::serve, this);
}

Peer::~Peer()
{
    if (thread_.joinable()) {
        // Nothing reads this byte, so the pipe stays readable and whichever poll the thread
        // reaches next sees it. Joining comes before the closes below, or the thread could use a
        // descriptor number that has been given to something else.
        const char stop = 's';
        // A pipe just made has room for one byte.
        [[maybe_unused]] const ssize_t sent = write(stop_pipe_[1], &stop, 1);
        thread_.join();
    }
    for (int fd : {listener_, backlog_filler_, stop_pipe_[0], stop_pipe_[1], resume_pipe_[0],
                   resume_pipe_[1]})
        if (fd >= 0)
            close(fd);
}

void Peer::serve()
{
    pollfd fds[2] = {{listener_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
    // A stop wins over a client that arrives at the same moment.
    if (poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN) != 0)
        return;
    sockaddr_in from{};
    socklen_t len = sizeof from;
    const int fd = accept4(listener_, reinterpret_cast<sockaddr *>(&from), &len, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
    char name[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &from.sin_addr, name, sizeof name);
    {
        // Published before any byte is read, so wait_for_client() returns as soon as the link is
        // accepted.
        std::lock_guard<std::mutex> lock(mutex_);
        client_ = name;
    }
    changed_.notify_all();
    serve_client(fd);
}

// Owns fd: each way out closes it, either through end_link() or at the bottom.
void Peer::serve_client(int fd)
{
    if (script_.mode == PeerScript::Mode::Unread) {
        // Until the whole greeting waits in the receive queue, unread.
        int queued = 0;
        // FIONREAD tells how many bytes wait without taking them. The wait gives up after 5000
        // sleeps of a millisecond, about five seconds or somewhat more.
        for (int tries = 0; tries < 5000 && (ioctl(fd, FIONREAD, &queued) != 0 ||
                                             queued < static_cast<int>(kGreeting.size()));
             tries++)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Seen, but left in the queue.
        char seen[64];
        const ssize_t n = recv(fd, seen, sizeof seen, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            received_.assign(seen, static_cast<std::size_t>(n));
        }
        // Linux answers a close with unread bytes in the queue by a reset, so the client sees one
        // here even when the script does not ask for it.
        end_link(fd, script_.after);
        return;
    }
    // Modes other than Answer count as having replied already, which skips the whole reply block
    // below.
    bool replied = script_.mode != PeerScript::Mode::Answer;
    char buf[4096];
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
        if (poll(fds, 2, -1) <= 0 || (fds[1].revents & POLLIN) != 0)
            break;
        std::chrono::system_clock::time_point when{};
        const ssize_t n = receive(fd, buf, sizeof buf, &when);
        std::size_t total = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (n > 0) {
                received_.append(buf, static_cast<std::size_t>(n));
                // Pairs the running total with the time of the read that reached it: reads of 10
                // and then 5 bytes record 10 and 15. wait_for_bytes() searches these.
                arrivals_.emplace_back(received_.size(), when);
            } else {
                // Both an orderly end (0) and an error such as a reset (-1) count as the client's
                // close.
                closed_ = true;
            }
            // Copied under the lock, so that the sends and sleeps below run without it and do not
            // hold up a waiting test.
            total = received_.size();
        }
        changed_.notify_all();
        if (n <= 0)
            break;
        // Zero means no reset. The total can pass the mark, since one read takes up to 4096 bytes,
        // hence the comparison with >=. The bytes are already recorded, so a test can still see
        // them.
        if (script_.reset_at != 0 && total >= script_.reset_at) {
            end_link(fd, PeerScript::After::Reset);
            return;
        }
        // Goes by the number of bytes, not their content, and happens once per link.
        if (!replied && total >= kGreeting.size()) {
            replied = true;
            std::string_view reply = script_.reply;
            // A chunk of 0 sends the reply whole. With a chunk of 4, a reply of 10 bytes goes out
            // as 4, 4 and 2; the min() below keeps the last step from running past the end.
            const std::size_t chunk = script_.reply_chunk == 0 ? reply.size() : script_.reply_chunk;
            if (script_.reply_chunk != 0) {
                // Each piece its own segment, a moment apart.
                const int one = 1;
                // Otherwise the kernel could hold a small piece back until the one before is
                // acknowledged, and join several together.
                setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            }
            while (!reply.empty()) {
                send_all(fd, reply.substr(0, chunk));
                reply.remove_prefix(std::min(chunk, reply.size()));
                if (script_.reply_chunk != 0 && !reply.empty())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            if (!script_.later.empty()) {
                // Gives the client time to read the reply by itself before more bytes follow.
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                send_all(fd, script_.later);
            }
            // The peer ends the link itself here, which leaves closed_ false: that flag tells of
            // the client's end.
            if (script_.after != PeerScript::After::Stay) {
                end_link(fd, script_.after);
                return;
            }
            if (script_.stall) {
                // While the thread waits here nothing is read, so what the client sends piles up
                // in the receive buffer until its window closes. A stop leaves the loop; a resume
                // goes back to reading.
                pollfd wake[2] = {{resume_pipe_[0], POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}};
                if (poll(wake, 2, -1) <= 0 || (wake[1].revents & POLLIN) != 0)
                    break;
            }
        }
    }
    close(fd);
}

// The byte waits in the pipe, so a call made before the thread reaches its stall still counts and
// the stall then ends at once.
void Peer::resume_reading() const
{
    const char go = 'g';
    [[maybe_unused]] const ssize_t sent = write(resume_pipe_[1], &go, 1);
}

std::string Peer::received() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

// Counts n from the start of the link, not from the last call, so bytes that have already come
// satisfy it without waiting. On a time-out *received is left as it was.
bool Peer::wait_for_bytes(std::size_t n, std::chrono::milliseconds timeout,
                          std::chrono::system_clock::time_point *received) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, timeout, [&] { return received_.size() >= n; }))
        return false;
    if (received != nullptr)
        for (const auto &[total, when] : arrivals_)
            if (total >= n) {
                *received = when;
                break;
            }
    return true;
}

bool Peer::wait_for_close(std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return closed_; });
}

// Gives the client's dotted address, or an empty string on a time-out.
std::string Peer::wait_for_client(std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, timeout, [&] { return !client_.empty(); });
    return client_;
}

SharedListener::SharedListener(const std::string &address)
{
    const sockaddr_in addr = loopback(address);
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Linux lets several sockets listen on one address and port only if each sets this before its
    // bind().
    setsockopt(fd_, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    if (bind(fd_, reinterpret_cast<const sockaddr *>(&addr), sizeof addr) != 0 ||
        listen(fd_, 4) != 0) {
        // The destructor does not run when a constructor throws, so the socket must be closed
        // here.
        close(fd_);
        fd_ = -1;
        throw std::runtime_error("cannot listen on " + address + ":9000 beside others");
    }
}

SharedListener::~SharedListener()
{
    if (fd_ >= 0)
        close(fd_);
}

// A listener polls readable once a finished connection waits in its queue. Nothing accepts it, so
// asking does not use it up, and the zero time-out makes this return at once.
bool SharedListener::connected() const
{
    pollfd waiting{fd_, POLLIN, 0};
    return poll(&waiting, 1, 0) == 1;
}

RawClient::RawClient(const std::string &from, const std::string &to)
{
    sockaddr_in local = loopback(from);
    // Port 0 lets the kernel pick a free one; just the source address matters.
    local.sin_port = 0;
    const sockaddr_in remote = loopback(to);
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // No wait for the other side's reply lasts for ever.
    const timeval bound{10, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    // A failure is reported to the running test without an exception, so the test's own code goes
    // on.
    if (bind(fd_, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0 ||
        connect(fd_, reinterpret_cast<const sockaddr *>(&remote), sizeof remote) != 0)
        ADD_FAILURE() << "cannot connect from " << from << " to " << to;
}

RawClient::~RawClient()
{
    if (fd_ >= 0)
        close(fd_);
}

// Expects one send() to take everything; a link that has gone shows as a failed expectation rather
// than SIGPIPE.
void RawClient::send_text(std::string_view bytes) const
{
    EXPECT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
}

namespace {

// The send and receive queues of the IPv4 TCP socket bound to `local` and
// connected to `remote`, from /proc/net/tcp; false when there is none.
bool queues(const sockaddr_in &local, const sockaddr_in &remote, unsigned long *send,
            unsigned long *receive)
{
    FILE *table = fopen("/proc/net/tcp", "r");
    if (table == nullptr)
        return false;
    char line[512];
    bool found = false;
    while (!found && fgets(line, sizeof line, table) != nullptr) {
        unsigned int local_addr = 0, local_port = 0, remote_addr = 0, remote_port = 0;
        if (sscanf(line, " %*d: %x:%x %x:%x %*x %lx:%lx", &local_addr, &local_port, &remote_addr,
                   &remote_port, send, receive) == 6)
            found = local_addr == local.sin_addr.s_addr && local_port == ntohs(local.sin_port) &&
                    remote_addr == remote.sin_addr.s_addr && remote_port == ntohs(remote.sin_port);
    }
    fclose(table);
    return found;
}

} // namespace

// Works because both ends are on this machine and so both have a row in the table. Bytes under way
// show in this end's send queue, and bytes delivered but not yet taken in the other's receive
// queue, so both must be empty.
bool RawClient::wait_until_read(std::chrono::milliseconds timeout) const
{
    sockaddr_in mine{}, theirs{};
    socklen_t len = sizeof mine;
    getsockname(fd_, reinterpret_cast<sockaddr *>(&mine), &len);
    len = sizeof theirs;
    getpeername(fd_, reinterpret_cast<sockaddr *>(&theirs), &len);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        unsigned long unacked = 1, unused = 0, unread = 1, unused2 = 0;
        // Everything acknowledged here, and nothing left unread there.
        if (queues(mine, theirs, &unacked, &unused) && queues(theirs, mine, &unused2, &unread) &&
            unacked == 0 && unread == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

std::string RawClient::join() const
{
    send_text(kGreeting);
    return reply();
}

// Takes one read of at most 255 bytes, so a reply sent in pieces may come back in part. The end of
// the link, an error and the ten-second limit all give an empty string.
std::string RawClient::reply() const
{
    char text[256] = {};
    const ssize_t n = recv(fd_, text, sizeof text - 1, 0);
    return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : "";
}

void RawClient::reset()
{
    const linger hard{1, 0};
    setsockopt(fd_, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close_now();
}

void RawClient::close_now()
{
    close(fd_);
    // Keeps the destructor from closing the number again, when it may already belong to another
    // descriptor.
    fd_ = -1;
}

// Feeds the bytes one at a time, as a link might deliver them, and lists the resulting events'
// tokens in order, with "?n" wherever the reader skipped n bytes.
std::vector<std::string> decode_stream(std::string_view bytes)
{
    osprine_reader reader{};
    osprine_reader_init(&reader, 0);
    std::vector<std::string> tokens;
    unsigned long skipped = 0;
    const auto note_skipped = [&] {
        // The reader's count is cumulative, so the difference is what is new: from 2 to 5 adds
        // "?3".
        if (reader.skipped != skipped)
            tokens.push_back("?" + std::to_string(reader.skipped - skipped));
        skipped = reader.skipped;
    };
    for (const char byte : bytes) {
        const osprine_event event =
            osprine_reader_feed_byte(&reader, static_cast<unsigned char>(byte));
        // Comes before the event's own token, so that skipped bytes are listed ahead of the event
        // that followed them.
        note_skipped();
        if (event != OSPRINE_NOTHING)
            tokens.emplace_back(osprine_event_token(event));
    }
    // Bytes still held when the input ends are reported the same way, so a cut-off stream does not
    // look complete.
    if (reader.pending != 0)
        tokens.push_back("?" + std::to_string(reader.pending));
    return tokens;
}

} // namespace osprine_test
