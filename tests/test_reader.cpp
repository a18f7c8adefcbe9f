// The device side's token reader: whatever the stream holds and however it is
// cut, it finds the same tokens as a plain reference does.
#include "named_case.h"
#include "osprine_reader.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

using namespace osprine_test;

namespace {

// Runs osprine_reader over the same streams whole, byte by byte and in chunks, and compares what
// it finds. Each way of feeding ends in a Reading, which holds the events and the reader's final
// counters, so results compare as values. A slow, simple reference is first held to the same table
// of cases as the reader, then serves as the expected answer for random streams. The last tests
// compare the token names, and the constants in the Python device's source, with the header.
const std::vector<std::string> kTokens = {"SIGNAL_ADVANCE", "SIGNAL_DOWN", "SIGNAL_LEFT",
                                          "SIGNAL_RIGHT", "SIGNAL_STOP"};
// Exactly 20 bytes, counting the space before the line end; reference() uses this size as the
// greeting's length.
const std::string kGreeting = "Server <--- Client \n";

// What a reader made of a stream.
struct Reading {
    std::vector<std::string> events; // tokens, and "greeting"
    unsigned long skipped = 0;
    // Bytes at the end that may still grow into a token. Bytes of an unfinished greeting do not
    // count: "Server <--- " leaves this at 0.
    unsigned pending = 0;
    bool operator==(const Reading &other) const
    {
        return events == other.events && skipped == other.skipped && pending == other.pending;
    }
};

// Lets GoogleTest print a Reading when a comparison fails; it is found by argument lookup, so it
// must stay in Reading's own namespace.
std::ostream &operator<<(std::ostream &os, const Reading &r)
{
    for (const std::string &e : r.events)
        os << e << " ";
    return os << "(skipped " << r.skipped << ", pending " << r.pending << ")";
}

// The greeting needs a name of its own here, because osprine_event_token gives an empty string for
// it.
void record(Reading &reading, osprine_event event)
{
    if (event == OSPRINE_GREETING)
        reading.events.emplace_back("greeting");
    else if (event != OSPRINE_NOTHING)
        reading.events.emplace_back(osprine_event_token(event));
}

// Call it after the last byte: skipped and pending are read from the reader once, as they stand at
// the end.
Reading finish(Reading reading, const osprine_reader &reader)
{
    reading.skipped = reader.skipped;
    reading.pending = reader.pending;
    return reading;
}

Reading byte_at_a_time(std::string_view stream, bool greeting)
{
    osprine_reader reader{};
    osprine_reader_init(&reader, greeting ? 1 : 0);
    Reading reading;
    for (const char byte : stream)
        record(reading, osprine_reader_feed_byte(&reader, static_cast<unsigned char>(byte)));
    return finish(reading, reader);
}

// Feeds the stream in the given chunks, each through as many calls as it takes.
Reading in_chunks(const std::vector<std::string> &chunks, bool greeting)
{
    osprine_reader reader{};
    osprine_reader_init(&reader, greeting ? 1 : 0);
    Reading reading;
    for (const std::string &chunk : chunks) {
        // A copy of exactly the chunk's size, so that the sanitizers see any
        // read past its end.
        const std::vector<unsigned char> bytes(chunk.begin(), chunk.end());
        std::size_t at = 0;
        // The body runs once even for an empty chunk, so a feed of zero bytes is tested too.
        do {
            osprine_event event = OSPRINE_NOTHING;
            // A call reports at most one event and may stop before the end of the chunk, so the
            // next call starts at the first byte not taken.
            const std::size_t taken =
                osprine_reader_feed(&reader, bytes.data() + at, bytes.size() - at, &event);
            EXPECT_LE(taken, bytes.size() - at);
            // Taking nothing is allowed only when nothing is left; otherwise the loop would make
            // no progress.
            EXPECT_TRUE(taken > 0 || bytes.size() == at);
            at += taken;
            record(reading, event);
        } while (at < bytes.size());
    }
    return finish(reading, reader);
}

// The plain way: keep the bytes, drop from the front what begins no token.
Reading reference(std::string_view stream, bool greeting)
{
    Reading reading;
    if (greeting) {
        // An unfinished greeting gives an empty Reading, with no event and both counters at 0.
        if (stream.size() < kGreeting.size())
            return reading;
        reading.events.emplace_back("greeting");
        stream.remove_prefix(kGreeting.size());
    }
    std::string pending;
    // True when the bytes are the start of some token or a whole one. Empty bytes would match as
    // well, which is why the loop below tests for them first.
    const auto begins_a_token = [](const std::string &bytes) {
        return std::any_of(kTokens.begin(), kTokens.end(), [&](const std::string &token) {
            return token.compare(0, bytes.size(), bytes) == 0 && bytes.size() <= token.size();
        });
    };
    for (const char byte : stream) {
        pending += byte;
        // Dropping one byte at a time keeps a token that starts inside the junk. With
        // "SIGNAL_SIGNAL_STOP", the bytes held become "SIGNAL_SI", which begins no token; seven
        // drops leave "SI", and the rest completes SIGNAL_STOP.
        while (!pending.empty() && !begins_a_token(pending)) {
            pending.erase(0, 1);
            reading.skipped++;
        }
        // No token is the start of another, so a match can be reported at once without waiting for
        // a longer one.
        for (const std::string &token : kTokens)
            if (pending == token) {
                reading.events.push_back(token);
                pending.clear();
            }
    }
    reading.pending = static_cast<unsigned>(pending.size());
    return reading;
}

struct StreamCase : NamedCase {
    std::string stream;
    bool greeting;
    // Given as events, skipped, pending; what a case leaves out is empty or 0. So
    // {{"SIGNAL_STOP"}, 0, 9} means one token, no junk and nine bytes of an unfinished one.
    Reading expected;
};

class ReaderStream : public ::testing::TestWithParam<StreamCase> {};

TEST_P(ReaderStream, SameTokensWholeByteByByteAndInEveryTwoPieces)
{
    const StreamCase &c = GetParam();
    EXPECT_EQ(byte_at_a_time(c.stream, c.greeting), c.expected);
    EXPECT_EQ(in_chunks({c.stream}, c.greeting), c.expected);
    // Both ends are included, so the first or the second chunk is empty at the extremes.
    for (std::size_t cut = 0; cut <= c.stream.size(); cut++)
        EXPECT_EQ(in_chunks({c.stream.substr(0, cut), c.stream.substr(cut)}, c.greeting),
                  c.expected)
            << "cut at " << cut;
    // Holding the reference to the table as well is what lets the random test below rely on it.
    EXPECT_EQ(reference(c.stream, c.greeting), c.expected);
}

// The EveryToken case expects kTokens itself, so its stream must name the tokens in that order.
// JunkInside passes its length, 23, because the string would otherwise end at its zero byte; its
// 12 skipped bytes are "SIGNAL_LE", the zero and "FT".
INSTANTIATE_TEST_SUITE_P(
    Reader, ReaderStream,
    ::testing::Values(
        StreamCase{"Empty", "", false, {}},
        StreamCase{"EveryToken",
                   "SIGNAL_ADVANCESIGNAL_DOWNSIGNAL_LEFTSIGNAL_RIGHTSIGNAL_STOP",
                   false,
                   {kTokens}},
        StreamCase{"BackToBackRun",
                   "SIGNAL_ADVANCESIGNAL_STOPSIGNAL_ADVANCESIGNAL_STOP",
                   false,
                   {{"SIGNAL_ADVANCE", "SIGNAL_STOP", "SIGNAL_ADVANCE", "SIGNAL_STOP"}}},
        StreamCase{"GreetingThenTokens",
                   kGreeting + "SIGNAL_DOWNSIGNAL_STOP",
                   true,
                   {{"greeting", "SIGNAL_DOWN", "SIGNAL_STOP"}}},
        // Whatever the first twenty bytes hold, they are the greeting.
        StreamCase{"GreetingIsAnyTwentyBytes",
                   std::string(20, 'x') + "SIGNAL_STOP",
                   true,
                   {{"greeting", "SIGNAL_STOP"}}},
        StreamCase{"GreetingNotThroughYet", "Server <--- ", true, {}},
        StreamCase{"JunkBefore", "xy\x01SIGNAL_STOP", false, {{"SIGNAL_STOP"}, 3}},
        StreamCase{"LineEndsBetween",
                   "SIGNAL_LEFT\r\nSIGNAL_STOP\n",
                   false,
                   {{"SIGNAL_LEFT", "SIGNAL_STOP"}, 3}},
        StreamCase{"JunkInside",
                   std::string("SIGNAL_LE\0FTSIGNAL_STOP", 23),
                   false,
                   {{"SIGNAL_STOP"}, 12}},
        StreamCase{"PrefixTurnsToJunk", "SIGNAL_STSIGNAL_RIGHT", false, {{"SIGNAL_RIGHT"}, 9}},
        // "SIGNAL_" is the start of every token, and "S" of "SIGNAL_STOP" too.
        StreamCase{"PrefixThatStartsAnother", "SIGNAL_SIGNAL_STOP", false, {{"SIGNAL_STOP"}, 7}},
        StreamCase{
            "StartOfStopThatStartsAnother", "SIGNAL_SSIGNAL_LEFT", false, {{"SIGNAL_LEFT"}, 8}},
        StreamCase{"DoubledFirstLetter", "SSIGNAL_DOWN", false, {{"SIGNAL_DOWN"}, 1}},
        StreamCase{"EndsInsideAToken", "SIGNAL_STOPSIGNAL_RI", false, {{"SIGNAL_STOP"}, 0, 9}},
        StreamCase{"LowerCaseIsJunk", "signal_stopSIGNAL_STOP", false, {{"SIGNAL_STOP"}, 11}}),
    CaseName());

TEST(Reader, AgreesWithTheReferenceOnTenThousandRandomStreams)
{
    // The length is given because the zero byte would otherwise end the view after nine
    // characters.
    const std::string_view kJunk("SIGNAL_\n\r\0\xff"
                                 "xA",
                                 13);
    // A fixed seed repeats the same streams on each run with the same standard library, so a
    // failing run number can be found again.
    std::mt19937 random(20261221);
    // Draws from 0 to n - 1. n must not be 0, since n - 1 would wrap round to the largest value.
    const auto below = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
    };
    for (int run = 0; run < 10000; run++) {
        const bool greeting = below(2) == 0;
        std::string stream = greeting ? kGreeting : "";
        // From 0 to 11 pieces; with none and no greeting the stream is empty, and in_chunks then
        // feeds nothing.
        for (std::size_t piece = below(12); piece > 0; piece--) {
            const std::string &token = kTokens[below(kTokens.size())];
            // Of four equal draws, two fall to the default, so about half the pieces are whole
            // tokens.
            switch (below(4)) {
            case 0: // a bit of junk, often a letter that tokens hold
                stream += kJunk[below(kJunk.size())];
                break;
            case 1: // the start of a token
                // The length runs from 1 to one less than the token's, so this is never a whole
                // token: 1 to 10 bytes of SIGNAL_STOP.
                stream += token.substr(0, 1 + below(token.size() - 1));
                break;
            default:
                stream += token;
            }
        }
        std::vector<std::string> chunks;
        for (std::size_t at = 0; at < stream.size();) {
            // At least 1 and at most what remains, so the loop always ends exactly at the end of
            // the stream.
            const std::size_t size = 1 + below(stream.size() - at);
            chunks.push_back(stream.substr(at, size));
            at += size;
        }
        ASSERT_EQ(in_chunks(chunks, greeting), reference(stream, greeting))
            << "stream " << run << ": " << stream;
    }
}

TEST(Reader, NamesEachToken)
{
    EXPECT_STREQ(osprine_event_token(OSPRINE_ADVANCE), "SIGNAL_ADVANCE");
    EXPECT_STREQ(osprine_event_token(OSPRINE_DOWN), "SIGNAL_DOWN");
    EXPECT_STREQ(osprine_event_token(OSPRINE_LEFT), "SIGNAL_LEFT");
    EXPECT_STREQ(osprine_event_token(OSPRINE_RIGHT), "SIGNAL_RIGHT");
    EXPECT_STREQ(osprine_event_token(OSPRINE_STOP), "SIGNAL_STOP");
    // Events without a token give an empty string, not null.
    EXPECT_STREQ(osprine_event_token(OSPRINE_GREETING), "");
    EXPECT_STREQ(osprine_event_token(OSPRINE_NOTHING), "");
}

// The Python device keeps its own copy of the protocol: the same port,
// greeting length and tokens as the header.
TEST(Protocol, ThePythonDeviceSpeaksTheSameProtocol)
{
    std::ifstream file(OSPRINE_SOURCE_DIR "/device/demo_device.py");
    const std::string source((std::istreambuf_iterator<char>(file)),
                             std::istreambuf_iterator<char>());
    // A file that cannot be opened also reads as empty, so this stops the test before the
    // searches.
    ASSERT_FALSE(source.empty());
    std::smatch found;
    // The line ends on both sides make the assignment fill a whole line. A failed search has to
    // stop the test, because found[1] is read next.
    ASSERT_TRUE(std::regex_search(source, found, std::regex(R"(\nPORT = (\d+)\n)")));
    EXPECT_EQ(std::stoi(found[1]), OSPRINE_PORT);
    ASSERT_TRUE(std::regex_search(source, found, std::regex(R"(\nGREETING_LENGTH = (\d+)\n)")));
    EXPECT_EQ(std::stoi(found[1]), OSPRINE_GREETING_LENGTH);
    EXPECT_EQ(std::string(OSPRINE_GREETING_TEXT).size(), std::size_t{OSPRINE_GREETING_LENGTH});
    // Takes everything up to the first closing brace, across lines, so the dictionary may not hold
    // a brace inside it.
    ASSERT_TRUE(std::regex_search(source, found, std::regex(R"(\nTOKENS = \{([^}]*)\})")));
    std::vector<std::string> tokens;
    // A copy in a string of its own, which must outlive the iterators that walk it below.
    const std::string dict = found[1];
    // The pattern holds a closing parenthesis followed by a quote, which would end a plain raw
    // string; hence the "re" delimiter.
    const std::regex key(R"re(b"([A-Z_]+)":)re");
    for (auto it = std::sregex_iterator(dict.begin(), dict.end(), key);
         it != std::sregex_iterator(); ++it)
        tokens.push_back((*it)[1]);
    // The order counts too: the Python dictionary must list its keys as they are listed here.
    EXPECT_EQ(tokens, (std::vector<std::string>{OSPRINE_TOKEN_ADVANCE, OSPRINE_TOKEN_DOWN,
                                                OSPRINE_TOKEN_LEFT, OSPRINE_TOKEN_RIGHT,
                                                OSPRINE_TOKEN_STOP}));
}

} // namespace
