// What the console shows of any text: valid UTF-8 with no control character
// left but tab and, when asked to keep it, the final line end; and exactly
// what a plain decoder of code points makes of it.
//
// The input: a byte of options (bit 0: keep the line end), then the text,
// which ends at its first zero byte as a C string does.
#include "console.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The length of the well-formed sequence at text[i], from its code point:
// the shortest form, no surrogate, nothing above U+10FFFF; 0 for none.
std::size_t decode(const std::string &text, std::size_t i, std::uint32_t *code_point)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length;
    std::uint32_t value, lowest;
    if (lead < 0x80) {
        *code_point = lead;
        return 1;
    }
    if ((lead & 0xe0) == 0xc0) {
        length = 2, value = lead & 0x1f, lowest = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3, value = lead & 0x0f, lowest = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4, value = lead & 0x07, lowest = 0x10000;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; k++) {
        if ((byte(i + k) & 0xc0) != 0x80)
            return 0;
        value = value << 6 | (byte(i + k) & 0x3f);
    }
    if (value < lowest || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
        return 0;
    *code_point = value;
    return length;
}

bool shown_as_octal(std::uint32_t c)
{
    return (c < 0x20 && c != '\t') || (c >= 0x7f && c <= 0x9f) || c == 0x61c || c == 0x200e ||
           c == 0x200f || (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

void octal(std::string &out, const std::string &text, std::size_t from, std::size_t length)
{
    for (std::size_t k = from; k < from + length; k++) {
        char digits[5];
        std::snprintf(digits, sizeof digits, "\\%03o", static_cast<unsigned char>(text[k]));
        out += digits;
    }
}

std::string reference(const std::string &text, bool keep_line_end)
{
    std::string ending;
    std::string body = text;
    if (keep_line_end && !body.empty() && body.back() == '\n') {
        const std::size_t n = body.size() >= 2 && body[body.size() - 2] == '\r' ? 2 : 1;
        ending = body.substr(body.size() - n);
        body.resize(body.size() - n);
    }
    std::string out;
    for (std::size_t i = 0; i < body.size();) {
        std::uint32_t c = 0;
        const std::size_t length = decode(body, i, &c);
        if (length == 0) {
            octal(out, body, i, 1);
            i++;
        } else {
            if (shown_as_octal(c))
                octal(out, body, i, length);
            else
                out.append(body, i, length);
            i += length;
        }
    }
    return out + ending;
}

void fail(const char *what, const std::string &shown)
{
    std::fprintf(stderr, "console_escaped: %s in \"%s\"\n", what, shown.c_str());
    std::abort();
}

// Checked apart from the reference: nothing in what is shown can steer a
// terminal.
void check_shown(const std::string &shown, bool keep_line_end)
{
    if (!g_utf8_validate(shown.data(), static_cast<gssize>(shown.size()), nullptr))
        fail("invalid UTF-8", shown);
    std::size_t end = shown.size();
    if (keep_line_end && end > 0 && shown[end - 1] == '\n')
        end -= end >= 2 && shown[end - 2] == '\r' ? 2 : 1;
    for (const char *p = shown.c_str(); p < shown.c_str() + end; p = g_utf8_next_char(p))
        if (shown_as_octal(g_utf8_get_char(p)))
            fail("a control character", shown);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool keep_line_end = (data[0] & 1) != 0;
    const char *start = reinterpret_cast<const char *>(data + 1);
    const std::string text(start, strnlen(start, size - 1));
    gchar *escaped = console_escaped(text.c_str(), keep_line_end ? TRUE : FALSE);
    const std::string shown(escaped);
    g_free(escaped);
    check_shown(shown, keep_line_end);
    if (shown != reference(text, keep_line_end))
        fail("not what the reference shows", shown);
    return 0;
}
