// Which texts JOIN dials: any text is dialled only when it is one dotted quad
// of four decimal numbers 0-255 without leading zeros, with nothing but white space
// around it, outside the ranges that name no single device; and then exactly
// that address. The reference parses by hand.
//
// The input is the text, which ends at its first zero byte as a C string does.
#include "callbacks.h"

#include <arpa/inet.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// GLib's white space, which the entry's text is stripped of: not the
// vertical tab.
bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// The address the text names, in host order, or false.
bool parse(const std::string &text, std::uint32_t *host)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && is_space(text[begin]))
        begin++;
    while (end > begin && is_space(text[end - 1]))
        end--;
    std::uint32_t value = 0;
    int parts = 0;
    std::size_t i = begin;
    while (parts < 4) {
        std::size_t digits = 0;
        unsigned part = 0;
        while (i + digits < end && text[i + digits] >= '0' && text[i + digits] <= '9' && digits < 4)
            part = part * 10 + static_cast<unsigned>(text[i + digits++] - '0');
        if (digits == 0 || digits > 3 || part > 255 || (digits > 1 && text[i] == '0'))
            return false;
        value = value << 8 | part;
        parts++;
        i += digits;
        if (parts < 4) {
            if (i >= end || text[i] != '.')
                return false;
            i++;
        }
    }
    *host = value;
    return i == end;
}

const char *reason(const std::string &text, std::uint32_t *host)
{
    if (!parse(text, host))
        return "not an IPv4 address";
    const unsigned first = *host >> 24;
    if (first == 0)
        return "it stands for this network, not for a device";
    if (first >= 224 && first <= 239)
        return "it is a multicast address, not a device's";
    if (first >= 240)
        return "it is a reserved or broadcast address, not a device's";
    return nullptr;
}

void fail(const char *what, const std::string &text)
{
    std::fprintf(stderr, "refused_address: %s for \"%s\"\n", what, text.c_str());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const char *start = reinterpret_cast<const char *>(data);
    const std::string text(start, strnlen(start, size));
    in_addr address{};
    const char *refused = refused_address(text.c_str(), &address);
    std::uint32_t host = 0;
    const char *expected = reason(text, &host);
    if ((refused == nullptr) != (expected == nullptr))
        fail(refused == nullptr ? "dialled, but the reference refuses it"
                                : "refused, but the reference dials it",
             text);
    if (refused != nullptr && std::strcmp(refused, expected) != 0)
        fail("refused for another reason than the reference's", text);
    if (refused == nullptr && ntohl(address.s_addr) != host)
        fail("dialled another address than the reference's", text);
    return 0;
}
