/*
 * Replaces the board's pins, clock, serial port and network with plain variables in namespace
 * board, so that code written for the board can run on a host and be inspected. Pin calls fill
 * maps, printed text gathers in one string, and delay() advances now_ms instead of sleeping.
 * WiFiServer::available() turns the connections queued in waiting into clients, which share their
 * Connection with whoever queued it.
 */
#include "Arduino.h"
#include "WiFi.h"

#include <cstring>

namespace board {
std::map<int, int> pins;
std::map<int, int> modes;
std::string serial;
unsigned long now_ms = 0;
std::deque<std::shared_ptr<Connection>> waiting;
} // namespace board

HardwareSerial Serial;
WiFiClass WiFi;

void pinMode(int pin, int mode)
{
    board::modes[pin] = mode;
}

void digitalWrite(int pin, int level)
{
    board::pins[pin] = level;
}

unsigned long millis()
{
    return board::now_ms;
}

void delay(unsigned long ms)
{
    board::now_ms += ms;
}

void HardwareSerial::begin(unsigned long /*baud*/) {}

void HardwareSerial::print(const char *text)
{
    board::serial += text;
}

void HardwareSerial::print(const IPAddress &address)
{
    board::serial += address.text;
}

void HardwareSerial::println(const char *text)
{
    board::serial += std::string(text) + "\r\n";
}

bool WiFiClient::connected() const
{
    // Unread bytes keep a connection that is no longer open connected until the last is read;
    // stop() ends it at once, whatever is still queued.
    return c_ != nullptr && !c_->stopped && (c_->open || !c_->incoming.empty());
}

int WiFiClient::available() const
{
    return c_ != nullptr && !c_->stopped ? static_cast<int>(c_->incoming.size()) : 0;
}

int WiFiClient::read()
{
    if (available() == 0)
        return -1;
    const unsigned char byte = c_->incoming.front();
    c_->incoming.pop_front();
    return byte;
}

size_t WiFiClient::write(const uint8_t *bytes, size_t length)
{
    if (c_ == nullptr || c_->stopped || !c_->open)
        return 0;
    // Each call adds an entry of its own, so the boundaries between writes stay visible.
    c_->writes.emplace_back(reinterpret_cast<const char *>(bytes), length);
    return length;
}

void WiFiClient::stop()
{
    if (c_ != nullptr)
        c_->stopped = true;
}

int WiFiClient::setSocketOption(int level, int option, const void *value, size_t length)
{
    if (c_ == nullptr || length != sizeof(int))
        return -1;
    int v = 0;
    std::memcpy(&v, value, sizeof v);
    c_->options[{level, option}] = v;
    return 0;
}

void WiFiServer::begin() {}

void WiFiServer::setNoDelay(bool /*on*/) {}

WiFiClient WiFiServer::available()
{
    // With nothing queued the client holds no connection, and connected() is false.
    if (board::waiting.empty())
        return WiFiClient();
    WiFiClient client(board::waiting.front());
    board::waiting.pop_front();
    return client;
}

void WiFiClass::mode(int /*mode*/) {}

void WiFiClass::begin(const char * /*network*/, const char * /*password*/) {}

int WiFiClass::status()
{
    return WL_CONNECTED;
}

IPAddress WiFiClass::localIP()
{
    return IPAddress{"192.0.2.7"};
}
