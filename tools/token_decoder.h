// Splits the client's command stream, which has no delimiters, by recognising
// its five tokens.
#ifndef OSPRINE_TOOLS_TOKEN_DECODER_H
#define OSPRINE_TOOLS_TOKEN_DECODER_H

#include <string>
#include <string_view>
#include <vector>

namespace osprine_tools {

// Bytes may come split or joined in any way. Bytes that cannot start a token
// are reported as junk; a trailing partial token is kept until more come.
class TokenDecoder {
  public:
    struct Event {
        bool is_token;
        std::string text; // the token, or the junk bytes
    };
    std::vector<Event> feed(std::string_view bytes);
    const std::string &pending() const { return pending_; }

  private:
    std::string pending_;
};

} // namespace osprine_tools

#endif
