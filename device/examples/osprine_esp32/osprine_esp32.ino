/* osprine_esp32: a whole osprine device for an ESP32 with the Arduino core.
 *
 * Copy osprine_protocol.h, osprine_reader.h and osprine_reader.c (from
 * osprine's device/ folder) into this sketch's folder, set your network below, wire the motors to
 * the four pins, and upload. Type the address it prints on the serial console into osprine and
 * press JOIN.
 *
 * The rules it keeps, each for a reason (docs/device.md says more):
 * - one client at a time: any other is answered "Busy" and closed at once,
 *   so that no command of its waits in a queue to run later;
 * - the first 20 bytes must be osprine's greeting, within 5 seconds; a
 *   client that sends anything else, or nothing, is closed, so that a stray
 *   connection cannot keep osprine out;
 * - the reply goes out in one write, once, and nothing is ever sent after
 *   it: osprine reads exactly one reply (println would send the line ending
 *   as a second write, which osprine never reads);
 * - nothing moves before the first motion command, and the motors stop
 *   whenever the served client changes or its link ends, however it ends;
 * - TCP keep-alive finds a dead link within 8 seconds: while a direction is
 *   held osprine sends nothing, so silence alone means "keep going". */
#include <WiFi.h>

extern "C" {
#include "osprine_reader.h"
}

#include <string.h>

static const char kNetwork[] = "your-network";
static const char kPassword[] = "your-password";
static const uint16_t kPort = OSPRINE_PORT;
static const char kGreeting[] = OSPRINE_GREETING_TEXT;
static const char kReply[] = "ESP32 ready";
static const char kBusy[] = "Busy\n";
static const unsigned long kGreetingTimeoutMs = 5000;

/* An H-bridge with two motors: each side has a forward and a back input. */
static const int kLeftForward = 25, kLeftBack = 26, kRightForward = 27, kRightBack = 14;

static void motors(int left, int right)
{
    digitalWrite(kLeftForward, left > 0 ? HIGH : LOW);
    digitalWrite(kLeftBack, left < 0 ? HIGH : LOW);
    digitalWrite(kRightForward, right > 0 ? HIGH : LOW);
    digitalWrite(kRightBack, right < 0 ? HIGH : LOW);
}

/* The two motor calls: put your own driver here. */
static void motors_stop(void)
{
    motors(0, 0);
}

static void motors_drive(enum osprine_event direction)
{
    switch (direction) {
    case OSPRINE_ADVANCE:
        motors(1, 1);
        break;
    case OSPRINE_DOWN:
        motors(-1, -1);
        break;
    case OSPRINE_LEFT:
        motors(-1, 1);
        break;
    case OSPRINE_RIGHT:
        motors(1, -1);
        break;
    default:
        motors_stop();
        break;
    }
}

static WiFiServer server(kPort);
static WiFiClient served;
/* Whether a client is being served. The client's own truth value is whether
 * it is still connected, which is not the same. */
static bool serving;
static struct osprine_reader reader;
static char greeting[sizeof kGreeting];
static size_t greeted;
static unsigned long joined_at;

/* Probed after 5 s idle, then every second; 3 probes unanswered end the
 * link: a dead one is found within 5 + 3 x 1 = 8 seconds. */
static void keep_alive(WiFiClient &client)
{
    int on = 1, idle = 5, interval = 1, count = 3;
    client.setSocketOption(SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    client.setSocketOption(IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    client.setSocketOption(IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    client.setSocketOption(IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

/* Whatever the served client was doing, it is over. */
static void end_client(const char *why)
{
    serving = false;
    served.stop();
    motors_stop();
    Serial.print("stop: ");
    Serial.println(why);
}

static void take(const WiFiClient &client)
{
    served = client;
    serving = true;
    keep_alive(served);
    osprine_reader_init(&reader, 0);
    greeted = 0;
    joined_at = millis();
    motors_stop();
    Serial.println("client joined");
}

/* One byte of the greeting; false when it is not osprine's. */
static bool greet(unsigned char byte)
{
    greeting[greeted++] = (char)byte;
    if (greeting[greeted - 1] != kGreeting[greeted - 1])
        return false;
    if (greeted == sizeof kGreeting - 1)
        served.write(reinterpret_cast<const uint8_t *>(kReply),
                     sizeof kReply - 1); /* one write, once */
    return true;
}

void setup()
{
    Serial.begin(115200);
    pinMode(kLeftForward, OUTPUT);
    pinMode(kLeftBack, OUTPUT);
    pinMode(kRightForward, OUTPUT);
    pinMode(kRightBack, OUTPUT);
    motors_stop();
    WiFi.mode(WIFI_STA);
    WiFi.begin(kNetwork, kPassword);
    while (WiFi.status() != WL_CONNECTED)
        delay(100);
    server.begin();
    server.setNoDelay(true);
    Serial.print("listening on ");
    Serial.print(WiFi.localIP());
    Serial.println(":9000");
}

void loop()
{
    /* The link ended: the end of the stream, a reset, or keep-alive. */
    if (serving && !served.connected())
        end_client("link lost");

    WiFiClient incoming = server.available();
    if (incoming) {
        if (serving) {
            incoming.write(reinterpret_cast<const uint8_t *>(kBusy), sizeof kBusy - 1);
            incoming.stop();
            Serial.println("second client turned away");
        } else {
            take(incoming);
        }
    }
    if (!serving)
        return;

    if (greeted < sizeof kGreeting - 1 && millis() - joined_at > kGreetingTimeoutMs) {
        end_client("no greeting");
        return;
    }
    while (served.available() > 0) {
        const unsigned char byte = (unsigned char)served.read();
        if (greeted < sizeof kGreeting - 1) {
            if (!greet(byte)) {
                end_client("not osprine's greeting");
                return;
            }
            continue;
        }
        const enum osprine_event event = osprine_reader_feed_byte(&reader, byte);
        if (event == OSPRINE_STOP)
            motors_stop();
        else if (event != OSPRINE_NOTHING && event != OSPRINE_GREETING)
            motors_drive(event);
    }
}
