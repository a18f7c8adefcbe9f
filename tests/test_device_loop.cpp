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
    unsigned long client = 0; // 0: none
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
unsigned long link_client(void)
{
    return board.client;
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
void link_write(const char *reply)
{
    board.written.emplace_back(reply);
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

    // A new client: stopped first, whatever came before.
    board.client = 1;
    board.arrive("Server <--- Client \nSIGNAL_ADV");
    device_loop();
    EXPECT_EQ(board.written, std::vector<std::string>{"Ready"});
    EXPECT_EQ(board.motors, std::vector<std::string>{"stop"});

    board.arrive("ANCE");
    device_loop();
    EXPECT_EQ(board.motors, (std::vector<std::string>{"stop", "SIGNAL_ADVANCE"}));

    // A stop and the next motion together, and junk between them.
    board.arrive("SIGNAL_STOP\r\nSIGNAL_LEFT");
    device_loop();
    EXPECT_EQ(board.motors,
              (std::vector<std::string>{"stop", "SIGNAL_ADVANCE", "stop", "SIGNAL_LEFT"}));

    // The link goes mid-hold.
    board.client = 0;
    device_loop();
    device_loop();
    EXPECT_EQ(board.motors,
              (std::vector<std::string>{"stop", "SIGNAL_ADVANCE", "stop", "SIGNAL_LEFT", "stop"}));

    // The next client starts with its greeting again, even where the last
    // one stopped halfway through a token.
    board.client = 2;
    board.arrive("Server <--- Client \nSIGNAL_RIGHT");
    device_loop();
    EXPECT_EQ(board.written, (std::vector<std::string>{"Ready", "Ready"}));
    EXPECT_EQ(board.motors.back(), "SIGNAL_RIGHT");
}

// A board layer that takes the next waiting client as soon as the old one
// goes: the loop never sees "no client", and must stop all the same.
TEST(DeviceLoop, ANextClientTakingOverAtOnceStopsTheHeldDirectionAndIsGreeted)
{
    board.client = 7;
    board.arrive("Server <--- Client \nSIGNAL_ADVANCE");
    device_loop();
    ASSERT_EQ(board.motors.back(), "SIGNAL_ADVANCE");

    board.client = 8;
    board.arrive("Server <--- Client \n");
    device_loop();
    EXPECT_EQ(board.motors.back(), "stop") << "the held direction went on";
    EXPECT_EQ(board.written, (std::vector<std::string>{"Ready", "Ready"}))
        << "the new client's greeting was taken for junk";
}
