// The ESP32 sketch in device/examples, compiled against a model of the board
// calls it uses and driven with real token streams.
#include "WiFi.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

void setup();
void loop();

namespace {

using board::Connection;

// What the four motor pins say the device does.
std::string motion()
{
    const auto side = [](int forward, int back) {
        return board::pins[forward] == HIGH ? 1 : board::pins[back] == HIGH ? -1 : 0;
    };
    const int left = side(25, 26), right = side(27, 14);
    if (left == 0 && right == 0)
        return "stopped";
    if (left == 1 && right == 1)
        return "forward";
    if (left == -1 && right == -1)
        return "back";
    if (left == -1 && right == 1)
        return "left";
    if (left == 1 && right == -1)
        return "right";
    return "?";
}

std::shared_ptr<Connection> connect()
{
    auto c = std::make_shared<Connection>();
    board::waiting.push_back(c);
    return c;
}

const std::string kGreeting = "Server <--- Client \n";
const std::vector<std::string> kReplied{"ESP32 ready"};
const std::vector<std::string> kBusy{"Busy\n"};

// Sets up the board and joins a first client, which sends its greeting.
std::shared_ptr<Connection> joined()
{
    setup();
    auto c = connect();
    c->arrive(kGreeting);
    loop();
    return c;
}

} // namespace

TEST(Sketch, DrivesOnTokensHoweverTheyAreCutAndRepliesOnceInOneWrite)
{
    setup();
    EXPECT_NE(board::serial.find("listening on 192.0.2.7:9000"), std::string::npos)
        << board::serial;
    EXPECT_EQ(motion(), "stopped");
    for (int pin : {25, 26, 27, 14})
        EXPECT_EQ(board::modes[pin], OUTPUT);

    auto c = connect();
    c->arrive("Server <--");
    loop();
    EXPECT_TRUE(c->writes.empty()) << "replied before the whole greeting";
    c->arrive("- Client \nSIGNAL_ADV");
    loop();
    EXPECT_EQ(c->writes, kReplied);
    EXPECT_EQ(motion(), "stopped");
    c->arrive("ANCE");
    loop();
    EXPECT_EQ(motion(), "forward");
    c->arrive("SIGNAL_STOPSIGNAL_LEFT");
    loop();
    EXPECT_EQ(motion(), "left");
    c->arrive("SIGNAL_STOP");
    loop();
    EXPECT_EQ(motion(), "stopped");
    c->arrive("SIGNAL_DOWN");
    loop();
    EXPECT_EQ(motion(), "back");
    // Never a second write: osprine reads one reply only.
    EXPECT_EQ(c->writes, kReplied);

    // Keep-alive as the reference devices have it: a dead link found in 8 s.
    EXPECT_EQ((c->options[{SOL_SOCKET, SO_KEEPALIVE}]), 1);
    EXPECT_EQ((c->options[{IPPROTO_TCP, TCP_KEEPIDLE}]), 5);
    EXPECT_EQ((c->options[{IPPROTO_TCP, TCP_KEEPINTVL}]), 1);
    EXPECT_EQ((c->options[{IPPROTO_TCP, TCP_KEEPCNT}]), 3);
}

TEST(Sketch, LosingTheLinkWhileMovingStops)
{
    auto c = joined();
    c->arrive("SIGNAL_RIGHT");
    loop();
    ASSERT_EQ(motion(), "right");
    c->open = false;
    loop();
    EXPECT_EQ(motion(), "stopped");
    EXPECT_TRUE(c->stopped);
    EXPECT_NE(board::serial.find("stop: link lost"), std::string::npos);
}

TEST(Sketch, TurnsASecondClientAwayAndNeverRunsItsCommands)
{
    auto first = joined();
    first->arrive("SIGNAL_ADVANCE");
    loop();
    auto second = connect();
    second->arrive(kGreeting + "SIGNAL_LEFT");
    loop();
    EXPECT_EQ(second->writes, kBusy);
    EXPECT_TRUE(second->stopped);
    EXPECT_EQ(motion(), "forward") << "the served client was disturbed";
    EXPECT_EQ(first->writes, kReplied);

    first->open = false;
    loop();
    loop();
    EXPECT_EQ(motion(), "stopped");

    // The next client is served from its own greeting on.
    auto next = connect();
    next->arrive(kGreeting + "SIGNAL_DOWN");
    loop();
    EXPECT_EQ(next->writes, kReplied);
    EXPECT_EQ(motion(), "back");
}

TEST(Sketch, AClientWithoutOsprinesGreetingIsClosedAndNothingMoves)
{
    setup();
    auto stranger = connect();
    stranger->arrive("GET / HTTP/1.1\r\nSIGNAL_ADVANCE");
    loop();
    EXPECT_TRUE(stranger->stopped);
    EXPECT_TRUE(stranger->writes.empty());
    EXPECT_EQ(motion(), "stopped");

    // One that says nothing is closed after 5 seconds, and keeps nobody out.
    auto silent = connect();
    loop();
    board::now_ms += 4900;
    loop();
    EXPECT_FALSE(silent->stopped);
    board::now_ms += 200;
    loop();
    EXPECT_TRUE(silent->stopped);
    EXPECT_NE(board::serial.find("stop: no greeting"), std::string::npos);

    auto osprine = connect();
    osprine->arrive(kGreeting + "SIGNAL_LEFT");
    loop();
    EXPECT_EQ(osprine->writes, kReplied);
    EXPECT_EQ(motion(), "left");
}
