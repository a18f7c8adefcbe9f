// A model of the few Arduino-core calls that device/examples/osprine_esp32
// uses, written from what the sketch needs, for the tests to drive it on
// this machine. Pins and the clock are the test's to read and set.
#ifndef OSPRINE_TESTS_BOARD_MODEL_ARDUINO_H
#define OSPRINE_TESTS_BOARD_MODEL_ARDUINO_H

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

constexpr int LOW = 0;
constexpr int HIGH = 1;
constexpr int OUTPUT = 1;

namespace board {
// The level of each pin, as the sketch last wrote it; pins set as outputs.
extern std::map<int, int> pins;
extern std::map<int, int> modes;
// What the sketch printed on the serial console.
extern std::string serial;
// The clock, in milliseconds.
extern unsigned long now_ms;
} // namespace board

void pinMode(int pin, int mode);
void digitalWrite(int pin, int level);
unsigned long millis();
void delay(unsigned long ms);

class IPAddress {
  public:
    std::string text;
};

class HardwareSerial {
  public:
    void begin(unsigned long baud);
    void print(const char *text);
    void print(const IPAddress &address);
    void println(const char *text);
};
extern HardwareSerial Serial;

#endif
