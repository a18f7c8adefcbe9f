// The token reader against a plain matcher: whatever the stream holds and
// wherever the network cuts it, the same events at the same bytes, the same
// count of skipped bytes, and no access outside the chunk it is given.
//
// The input: a byte of options (bit 0: skip the greeting), a byte n, n chunk
// sizes (used in turn, over and over), then the stream.
#include "osprine_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char *const kTokens[] = {OSPRINE_TOKEN_ADVANCE, OSPRINE_TOKEN_DOWN, OSPRINE_TOKEN_LEFT,
                               OSPRINE_TOKEN_RIGHT, OSPRINE_TOKEN_STOP};

// The obvious way: keep every byte since the last token, and a token is
// complete when those bytes end with it. What may still begin a token is the
// longest tail of them that some token starts with; everything else was
// skipped.
struct Reference {
    std::size_t greeting_left;
    std::string since_token;
    unsigned long taken = 0; // bytes after the greeting
    unsigned long in_tokens = 0;

    explicit Reference(bool greeting) : greeting_left(greeting ? OSPRINE_GREETING_LENGTH : 0) {}

    osprine_event feed(unsigned char byte)
    {
        if (greeting_left > 0)
            return --greeting_left == 0 ? OSPRINE_GREETING : OSPRINE_NOTHING;
        taken++;
        since_token += static_cast<char>(byte);
        for (int i = 0; i < 5; i++) {
            const std::size_t length = std::strlen(kTokens[i]);
            if (since_token.size() >= length &&
                since_token.compare(since_token.size() - length, length, kTokens[i]) == 0) {
                since_token.clear();
                in_tokens += length;
                return static_cast<osprine_event>(OSPRINE_ADVANCE + i);
            }
        }
        return OSPRINE_NOTHING;
    }

    std::size_t pending() const
    {
        for (std::size_t tail = since_token.size(); tail > 0; tail--)
            for (const char *token : kTokens)
                if (tail < std::strlen(token) &&
                    since_token.compare(since_token.size() - tail, tail, token, tail) == 0)
                    return tail;
        return 0;
    }

    unsigned long skipped() const { return taken - in_tokens - pending(); }
};

void fail(const char *what, std::size_t at)
{
    std::fprintf(stderr, "reader: %s at byte %zu of the stream\n", what, at);
    std::abort();
}

// Feeds one chunk through as many calls as it takes, checking each call.
void feed_chunk(osprine_reader &reader, Reference &reference, const std::uint8_t *bytes,
                std::size_t chunk, std::size_t done)
{
    // A heap copy of exactly the chunk, so that AddressSanitizer sees a read
    // past its end.
    auto *copy = static_cast<unsigned char *>(std::malloc(chunk > 0 ? chunk : 1));
    if (chunk > 0)
        std::memcpy(copy, bytes, chunk);
    std::size_t used = 0;
    do {
        osprine_event event = OSPRINE_ADVANCE; // the reader must set it
        const std::size_t left = chunk - used;
        const std::size_t taken = osprine_reader_feed(&reader, copy + used, left, &event);
        if (taken > left)
            fail("took more than the chunk holds", done + used);
        if (left > 0 && taken == 0)
            fail("took nothing of a chunk that has bytes", done + used);
        if (event == OSPRINE_NOTHING && taken != left)
            fail("stopped early with nothing complete", done + used + taken);
        osprine_event expected = OSPRINE_NOTHING;
        for (std::size_t i = 0; i < taken; i++) {
            if (expected != OSPRINE_NOTHING)
                fail("took bytes past a complete token", done + used + i);
            expected = reference.feed(copy[used + i]);
        }
        used += taken;
        if (event != expected)
            fail("event differs from the reference's", done + used);
        const char *token = osprine_event_token(event);
        if (event >= OSPRINE_ADVANCE ? std::strcmp(token, kTokens[event - OSPRINE_ADVANCE]) != 0
                                     : *token != '\0')
            fail("the event's token has the wrong text", done + used);
        if (reader.pending != reference.pending())
            fail("pending bytes differ from the reference's", done + used);
        if (reader.skipped != reference.skipped())
            fail("skipped count differs from the reference's", done + used);
    } while (used < chunk);
    std::free(copy);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const bool greeting = size > 0 && (data[0] & 1) != 0;
    std::size_t at = size > 0 ? 1 : 0;
    const std::size_t cuts = at < size ? data[at++] : 0;
    std::vector<std::size_t> sizes;
    bool any_size = false;
    for (std::size_t i = 0; i < cuts && at < size; i++) {
        sizes.push_back(data[at++]);
        any_size = any_size || sizes.back() > 0;
    }
    const std::uint8_t *stream = data + at;
    const std::size_t length = size - at;

    osprine_reader reader;
    osprine_reader_init(&reader, greeting ? 1 : 0);
    Reference reference(greeting);
    // Without a size above 0, the stream goes in whole.
    std::size_t done = 0;
    for (std::size_t next = 0; done < length; next++) {
        const std::size_t chunk =
            any_size ? std::min(sizes[next % sizes.size()], length - done) : length;
        feed_chunk(reader, reference, stream + done, chunk, done);
        done += chunk;
    }
    return 0;
}
