// The test peer's decoder is the oracle for the token stream: it must split
// the undelimited stream however it is cut.
#include "peer.h"

#include <gtest/gtest.h>

using osprine_test::decode_stream;
using osprine_tools::TokenDecoder;

// Checks how decode_stream and TokenDecoder split tokens that follow each other with no separator.
// The first test fixes the split by a table, in which text that is no token comes back with a
// leading question mark. The second cuts one stream into pieces of equal size and expects what
// decode_stream gives for the whole, so it leans on the first.
TEST(TokenDecoder, SplitsStreamsWithoutDelimiters)
{
    struct Case {
        std::string stream;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"", {}},
        {"SIGNAL_ADVANCESIGNAL_STOPSIGNAL_LEFTSIGNAL_STOP",
         {"SIGNAL_ADVANCE", "SIGNAL_STOP", "SIGNAL_LEFT", "SIGNAL_STOP"}},
        {"SIGNAL_DOWNSIGNAL_RIGHT", {"SIGNAL_DOWN", "SIGNAL_RIGHT"}},
        {"xxSIGNAL_STOP", {"?xx", "SIGNAL_STOP"}},
        {"SIGNAL_STOP\n", {"SIGNAL_STOP", "?\n"}},
        {"SIGNAL_STO", {"?SIGNAL_STO"}},
        {"SIGNAL_SIGNAL_STOP", {"?SIGNAL_", "SIGNAL_STOP"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(decode_stream(c.stream), c.tokens) << c.stream;
}

TEST(TokenDecoder, SameTokensHoweverTheBytesAreCut)
{
    const std::string stream = "SIGNAL_ADVANCESIGNAL_STOPSIGNAL_RIGHTSIGNAL_STOP";
    // The stream has 48 bytes, so the pieces go from single bytes to the whole at once; substr
    // shortens the last piece.
    for (std::size_t piece = 1; piece <= stream.size(); piece++) {
        TokenDecoder decoder;
        std::vector<std::string> tokens;
        for (std::size_t at = 0; at < stream.size(); at += piece)
            for (const auto &event : decoder.feed(std::string_view(stream).substr(at, piece))) {
                EXPECT_TRUE(event.is_token) << event.text;
                tokens.push_back(event.text);
            }
        EXPECT_EQ(tokens, decode_stream(stream)) << "pieces of " << piece;
        EXPECT_TRUE(decoder.pending().empty());
    }
}
