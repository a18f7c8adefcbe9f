// What the program prints and sends, and where its widgets are, as every test
// expects them.
#ifndef OSPRINE_TESTS_EXPECTED_H
#define OSPRINE_TESTS_EXPECTED_H

#include "osprine_protocol.h"

#include <string>
#include <string_view>

namespace osprine_test {

constexpr unsigned short kPort = OSPRINE_PORT;
constexpr std::string_view kGreeting = OSPRINE_GREETING_TEXT;
// What the tests' peer answers unless told otherwise.
constexpr std::string_view kReply = "Client <--- Server \n";

constexpr std::string_view kAdvance = OSPRINE_TOKEN_ADVANCE;
constexpr std::string_view kDown = OSPRINE_TOKEN_DOWN;
constexpr std::string_view kLeft = OSPRINE_TOKEN_LEFT;
constexpr std::string_view kRight = OSPRINE_TOKEN_RIGHT;
constexpr std::string_view kStop = OSPRINE_TOKEN_STOP;

// The two lines every JOIN starts with.
inline std::string header(const std::string &address)
{
    return "Entry contents (IP) : " + address + " \nconnect ! \n";
}

// The line that shows the reply, as printed.
inline std::string reply_line(std::string_view shown)
{
    return "Receive Message : " + std::string(shown) + " \n";
}

// What a JOIN prints after its header when the connect failed: the greeting
// stands in for the reply.
inline const std::string kFailedJoin = "error. 2\n" + reply_line(kGreeting);

// The console lines of one press and release: the motion token, then the stop.
inline std::string tap_lines(std::string_view motion)
{
    return motion.empty() ? "" : std::string(motion) + "\n" + std::string(kStop) + "\n";
}

// The bytes of one press and release on the link.
inline std::string tap_bytes(std::string_view motion)
{
    return motion.empty() ? "" : std::string(motion) + std::string(kStop);
}

// Where the window's widgets are at 96 dpi, window-relative: the connection
// bar is 29 pixels high below a 66-pixel banner, and the pad fills the bottom
// 275 pixels in three rows of five 80-pixel columns.
constexpr int kBarY = 85;
constexpr int kEntryX = 100;
constexpr int kJoinX = 300;

// A pad button: the middle of its cell, and the token it sends when pressed.
struct Spot {
    int x, y;
    std::string_view motion{};
};

constexpr Spot pad(int column, int row, std::string_view motion = {})
{
    return {80 * column + 40, 125 + (275 * row) / 3 + 45, motion};
}

constexpr Spot kA = pad(2, 0, kAdvance), kB = pad(2, 2, kDown), kL = pad(1, 1, kLeft),
               kR = pad(3, 1, kRight), kC = pad(2, 1);
constexpr Spot kCorners[] = {pad(1, 0), pad(3, 0), pad(1, 2), pad(3, 2)};

} // namespace osprine_test

#endif
