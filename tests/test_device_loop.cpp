// The microcontroller loop that docs/device.md shows, compiled from the
// document, on a board whose link and motors are recorded.
#include "osprine_reader.h"

#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

extern "C" void device_loop(void);

namespace {

struct Board {
    bool connected = false;
    std::deque<unsigned char> incoming;
    std::vector<std::string> written;
    std::vector<std::string> motors;

    void arrive(const std::string &bytes)
    {
        incoming.insert(incoming.end(), bytes.begin(), bytes.end());
    }
} board;

} // namespace

extern "C" {
int link_connected(void)
{
    return board.connected ? 1 : 0;
}
int link_available(void)
{
    return static_cast<int>(board.incoming.size());
}
int link_read(void)
{
    const unsigned char byte = board.incoming.front();
    board.incoming.pop_front();
    return byte;
}
void link_write(const char *text)
{
    board.written.emplace_back(text);
}
void motors_drive(enum osprine_event direction)
{
    board.motors.emplace_back(osprine_event_token(direction));
}
void motors_stop(void)
{
    board.motors.emplace_back("stop");
}
}

TEST(DeviceLoop, ActsOnEachTokenAtOnceAndStopsWhenTheLinkGoes)
{
    device_loop();
    EXPECT_TRUE(board.motors.empty()) << "moved before any client";

    board.connected = true;
    board.arrive("Server <--- Client \nSIGNAL_ADV");
    device_loop();
    EXPECT_EQ(board.written, std::vector<std::string>{"Ready"});
    EXPECT_TRUE(board.motors.empty());

    board.arrive("ANCE");
    device_loop();
    EXPECT_EQ(board.motors, std::vector<std::string>{"SIGNAL_ADVANCE"});

    // A stop and the next motion together, and junk between them.
    board.arrive("SIGNAL_STOP\r\nSIGNAL_LEFT");
    device_loop();
    EXPECT_EQ(board.motors, (std::vector<std::string>{"SIGNAL_ADVANCE", "stop", "SIGNAL_LEFT"}));

    // The link goes mid-hold.
    board.connected = false;
    device_loop();
    device_loop();
    EXPECT_EQ(board.motors,
              (std::vector<std::string>{"SIGNAL_ADVANCE", "stop", "SIGNAL_LEFT", "stop"}));

    // The next client starts with its greeting again, even where the last
    // one stopped halfway through a token.
    board.connected = true;
    board.arrive("Server <--- Client \nSIGNAL_RIGHT");
    device_loop();
    EXPECT_EQ(board.written, (std::vector<std::string>{"Ready", "Ready"}));
    EXPECT_EQ(board.motors.back(), "SIGNAL_RIGHT");
}
