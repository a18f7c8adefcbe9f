// The controlled side, as the tests need it: a TCP server on port 9000 of a
// loopback address that takes the greeting, answers as scripted and records
// every byte the client sends.
#ifndef OSPRINE_TESTS_PEER_H
#define OSPRINE_TESTS_PEER_H

#include "expected.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace osprine_test {

struct PeerScript {
    enum class After { Stay, Close, Reset };
    enum class Mode {
        Answer,      // take the greeting, send reply
        Silent,      // take the greeting, never answer
        Unread,      // leave the greeting unread and end the link as `after` says
        FullBacklog, // listen with a full accept queue and never accept
    };
    Mode mode = Mode::Answer;
    std::string reply = std::string(kReply);
    std::size_t reply_chunk = 0; // send the reply in pieces of this size; 0: at once
    After after = After::Stay;   // what to do with the link once the reply is out
                                 // (Unread: once the greeting is there)
    std::string later{};         // sent a moment after the reply, unasked
    std::size_t reset_at = 0;    // reset the link once this many bytes came; 0: never
    // A device that stops reading once its reply is out (busy, hung, out of
    // reach), until resume_reading(); with the receive buffer this small.
    bool stall = false;
    int receive_buffer = 0; // bytes; 0: the system's
};

class Peer {
  public:
    explicit Peer(std::string address, PeerScript script = {});
    ~Peer();
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    const std::string &address() const { return address_; }

    // Everything the client has sent so far, greeting included.
    std::string received() const;
    // Waits until at least n bytes have come; false on time-out. When given,
    // received is set to the moment the kernel received the n-th byte.
    bool wait_for_bytes(std::size_t n, std::chrono::milliseconds timeout,
                        std::chrono::system_clock::time_point *received = nullptr) const;
    // Waits until the client has closed its end; false on time-out.
    bool wait_for_close(std::chrono::milliseconds timeout) const;
    // Waits for the first connection; its client's address, or "" on time-out.
    std::string wait_for_client(std::chrono::milliseconds timeout) const;
    // A stalled peer reads again.
    void resume_reading() const;

  private:
    void serve();
    void serve_client(int fd);

    std::string address_;
    PeerScript script_;
    int listener_ = -1;
    int backlog_filler_ = -1;
    int stop_pipe_[2] = {-1, -1};
    int resume_pipe_[2] = {-1, -1};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string received_;
    // When the kernel received the bytes of each read, with the byte count
    // the read brought the total to.
    std::vector<std::pair<std::size_t, std::chrono::system_clock::time_point>> arrivals_;
    std::string client_; // the address of the client accepted, once there is one
    bool closed_ = false;
    std::thread thread_;
};

// A listener on port 9000 of a loopback address that no test owns, such as
// 127.0.0.1, shared with any other test's (SO_REUSEPORT): it only tells
// whether a connection has come.
class SharedListener {
  public:
    explicit SharedListener(const std::string &address);
    ~SharedListener();
    SharedListener(const SharedListener &) = delete;
    SharedListener &operator=(const SharedListener &) = delete;
    bool connected() const;

  private:
    int fd_ = -1;
};

// A client of a device or peer on a loopback address, connected from a
// loopback address of its own so that the other side can tell it apart;
// each send goes out as a segment of its own.
class RawClient {
  public:
    RawClient(const std::string &from, const std::string &to);
    ~RawClient();
    RawClient(const RawClient &) = delete;
    RawClient &operator=(const RawClient &) = delete;

    void send_text(std::string_view bytes) const;
    // Waits until the other side has read everything sent so far, as the
    // kernel's socket tables show it; false on time-out.
    bool wait_until_read(std::chrono::milliseconds timeout) const;
    // Sends the greeting; the reply.
    std::string join() const;
    // One read of what the other side sent, within ten seconds.
    std::string reply() const;
    // Ends the connection with a reset instead of a close.
    void reset();
    void close_now();

  private:
    int fd_ = -1;
};

// The tokens of a whole stream, read as a device reads it; bytes that begin
// no token come out as "?<how many>".
std::vector<std::string> decode_stream(std::string_view bytes);

} // namespace osprine_test

#endif
