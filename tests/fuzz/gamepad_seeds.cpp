// Writes the gamepad target's seeds into the directory it is given: one
// file for each kind of node the tests know (real_devices.h), with every
// axis at rest, then pushed to either end and let go, and every key pressed
// and let go, a report after each.
#include "gamepad_input.h"
#include "input_kinds.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Seed {
    std::vector<std::uint8_t> bytes;
    void u8(unsigned value) { bytes.push_back(static_cast<std::uint8_t>(value)); }
    void u32(std::uint32_t value)
    {
        for (int i = 0; i < 4; i++)
            u8(value >> (8 * i) & 0xff);
    }
    void op(GamepadOperation operation) { u8(operation); }
};

Seed seed_of(const struct kind &k)
{
    Seed seed;
    // The input holds at most 255 keys.
    std::size_t key_count = 0;
    while (key_count < 255 && k.keys[key_count] != 0)
        key_count++;
    seed.u8(static_cast<unsigned>(key_count));
    for (std::size_t i = 0; i < key_count; i++) {
        seed.u8(k.keys[i] & 0xff);
        seed.u8(k.keys[i] >> 8);
    }
    std::size_t axis_count = 0;
    for (const struct axis *a = k.axes; a->code != END; a++)
        axis_count++;
    seed.u8(static_cast<unsigned>(axis_count));
    for (const struct axis *a = k.axes; a->code != END; a++) {
        seed.u8(a->code);
        seed.u32(static_cast<std::uint32_t>(a->minimum));
        seed.u32(static_cast<std::uint32_t>(a->maximum));
        seed.u32(static_cast<std::uint32_t>(a->flat));
        seed.u32(static_cast<std::uint32_t>(a->rest));
    }
    seed.u32(k.props);
    seed.op(kReport);
    std::size_t index = 0;
    for (const struct axis *a = k.axes; a->code != END; a++, index++)
        for (const int end : {a->maximum, a->minimum}) {
            seed.op(kAxisEvent);
            seed.u8(static_cast<unsigned>(index));
            seed.u32(static_cast<std::uint32_t>(end));
            seed.op(kReport);
            seed.op(kLetGo);
        }
    for (std::size_t i = 0; i < key_count; i++)
        for (const unsigned value : {1U, 0U}) {
            seed.op(kKeyEvent);
            seed.u8(static_cast<unsigned>(i));
            seed.u8(value);
            seed.op(kReport);
        }
    seed.op(kHideOrShow);
    seed.op(kHideOrShow);
    seed.op(kReturn);
    return seed;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    for (const struct kind &k : kinds) {
        const Seed seed = seed_of(k);
        const std::string path = std::string(argv[1]) + "/" + k.kind;
        std::FILE *file = std::fopen(path.c_str(), "wb");
        if (file == nullptr ||
            std::fwrite(seed.bytes.data(), 1, seed.bytes.size(), file) != seed.bytes.size() ||
            std::fclose(file) != 0) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
