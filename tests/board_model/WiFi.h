// The model's network: clients that the test makes arrive at the server,
// with the bytes they send, and that the test ends as a network would.
#ifndef OSPRINE_TESTS_BOARD_MODEL_WIFI_H
#define OSPRINE_TESTS_BOARD_MODEL_WIFI_H

#include "Arduino.h"

#include <deque>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <vector>

constexpr int WL_CONNECTED = 3;
constexpr int WIFI_STA = 1;

namespace board {
// One TCP connection, as both ends see it.
struct Connection {
    std::deque<unsigned char> incoming; // sent by the client, not yet read
    std::vector<std::string> writes;    // each write the sketch made
    bool open = true;                   // false once the client or the network ended it
    bool stopped = false;               // the sketch closed it
    std::map<std::pair<int, int>, int> options;
    void arrive(const std::string &bytes)
    {
        incoming.insert(incoming.end(), bytes.begin(), bytes.end());
    }
};
// Connections waiting to be accepted, oldest first.
extern std::deque<std::shared_ptr<Connection>> waiting;
} // namespace board

class WiFiClient {
  public:
    WiFiClient() = default;
    explicit WiFiClient(std::shared_ptr<board::Connection> c) : c_(std::move(c)) {}
    // As on the ESP32: true while connected, or while unread data remains.
    explicit operator bool() const { return connected(); }
    bool connected() const;
    int available() const;
    int read();
    size_t write(const uint8_t *bytes, size_t length);
    void stop();
    int setSocketOption(int level, int option, const void *value, size_t length);

  private:
    std::shared_ptr<board::Connection> c_;
};

class WiFiServer {
  public:
    explicit WiFiServer(uint16_t port) : port_(port) {}
    void begin();
    void setNoDelay(bool on);
    // The next waiting client, or one that is false.
    WiFiClient available();

  private:
    uint16_t port_;
};

class WiFiClass {
  public:
    void mode(int mode);
    void begin(const char *network, const char *password);
    int status();
    IPAddress localIP();
};
extern WiFiClass WiFi;

#endif
