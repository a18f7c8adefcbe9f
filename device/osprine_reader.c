/* The token reader: see osprine_reader.h. */
#include "osprine_reader.h"

#define OSPRINE_TOKEN_COUNT 5

/* In the order of enum osprine_event, from OSPRINE_ADVANCE on; each length
 * comes from its literal. */
#define OSPRINE_TOKEN(literal)                                                                     \
    {                                                                                              \
        literal, (unsigned char)(sizeof(literal) - 1)                                              \
    }
static const struct {
    const char *text;
    unsigned char length;
} osprine_tokens[OSPRINE_TOKEN_COUNT] = {
    OSPRINE_TOKEN(OSPRINE_TOKEN_ADVANCE), OSPRINE_TOKEN(OSPRINE_TOKEN_DOWN),
    OSPRINE_TOKEN(OSPRINE_TOKEN_LEFT),    OSPRINE_TOKEN(OSPRINE_TOKEN_RIGHT),
    OSPRINE_TOKEN(OSPRINE_TOKEN_STOP),
};

void osprine_reader_init(struct osprine_reader *reader, int skip_greeting)
{
    reader->greeting_left = skip_greeting ? OSPRINE_GREETING_LENGTH : 0;
    reader->token = 0;
    reader->pending = 0;
    reader->skipped = 0;
}

/* Whether the pending bytes from index `from` on, followed by byte, begin
 * token `candidate`. */
static int continues(const struct osprine_reader *reader, unsigned from, unsigned char byte,
                     unsigned candidate)
{
    const char *pending = osprine_tokens[reader->token].text;
    const char *text = osprine_tokens[candidate].text;
    unsigned i;
    if (reader->pending - from + 1U > osprine_tokens[candidate].length)
        return 0;
    for (i = from; i < reader->pending; i++)
        if (pending[i] != text[i - from])
            return 0;
    return (unsigned char)text[reader->pending - from] == byte;
}

enum osprine_event osprine_reader_feed_byte(struct osprine_reader *reader, unsigned char byte)
{
    unsigned from;
    unsigned candidate;

    if (reader->greeting_left > 0) {
        reader->greeting_left--;
        return reader->greeting_left == 0 ? OSPRINE_GREETING : OSPRINE_NOTHING;
    }

    /* Keep the longest tail of the pending bytes and this one that still
     * begins a token; whatever is dropped in front of it began none. */
    for (from = 0; from <= reader->pending; from++) {
        for (candidate = 0; candidate < OSPRINE_TOKEN_COUNT; candidate++) {
            if (!continues(reader, from, byte, candidate))
                continue;
            reader->skipped += from;
            reader->token = (unsigned char)candidate;
            reader->pending = (unsigned char)(reader->pending - from + 1U);
            if (reader->pending < osprine_tokens[candidate].length)
                return OSPRINE_NOTHING;
            reader->pending = 0;
            return (enum osprine_event)(OSPRINE_ADVANCE + candidate);
        }
    }
    reader->skipped += reader->pending + 1U;
    reader->pending = 0;
    return OSPRINE_NOTHING;
}

size_t osprine_reader_feed(struct osprine_reader *reader, const void *bytes, size_t length,
                           enum osprine_event *event)
{
    /* The cast is for C++, which has no implicit conversion from void *. */
    /* cppcheck-suppress cstyleCast */
    const unsigned char *next = (const unsigned char *)bytes;
    size_t taken = 0;
    *event = OSPRINE_NOTHING;
    while (taken < length && *event == OSPRINE_NOTHING)
        *event = osprine_reader_feed_byte(reader, next[taken++]);
    return taken;
}

const char *osprine_event_token(enum osprine_event event)
{
    if (event < OSPRINE_ADVANCE || event > OSPRINE_STOP)
        return "";
    return osprine_tokens[event - OSPRINE_ADVANCE].text;
}
