/*
 * Joins new bytes to those held over in pending_, then scans from the front for tokens. Junk is
 * flushed before the token that follows it, so events keep stream order. Between calls pending_ is
 * empty or holds the unfinished start of a token.
 */
#include "token_decoder.h"

#include <array>
#include <utility>

namespace osprine_tools {

namespace {

constexpr std::array<std::string_view, 5> kTokens = {
    "SIGNAL_ADVANCE", "SIGNAL_DOWN", "SIGNAL_LEFT", "SIGNAL_RIGHT", "SIGNAL_STOP",
};

} // namespace

std::vector<TokenDecoder::Event> TokenDecoder::feed(std::string_view bytes)
{
    pending_.append(bytes);
    std::vector<Event> events;
    std::string junk;
    std::size_t pos = 0;
    while (pos < pending_.size()) {
        const std::string_view rest = std::string_view(pending_).substr(pos);
        bool matched = false;
        bool partial = false;
        for (std::string_view token : kTokens) {
            if (rest.substr(0, token.size()) == token) {
                if (!junk.empty())
                    events.push_back({false, std::exchange(junk, {})});
                events.push_back({true, std::string(token)});
                pos += token.size();
                matched = true;
                break;
            }
            partial =
                partial || (rest.size() < token.size() && token.substr(0, rest.size()) == rest);
        }
        if (matched)
            continue;
        if (partial)
            break;
        // Skips one byte at a time so that a token starting inside the junk is still found:
        // "SIGSIGNAL_LEFT" gives junk "SIG", then SIGNAL_LEFT.
        junk += pending_[pos++];
    }
    if (!junk.empty())
        events.push_back({false, junk});
    pending_.erase(0, pos);
    return events;
}

} // namespace osprine_tools
