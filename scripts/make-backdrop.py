#!/usr/bin/env python3
"""Writes pixmaps/back2black.bmp: the dark backdrop behind the window's pictures.

80 x 66 pixels: as wide as a pad column and as tall as the banner, so that the
eight copies fill their places without asking the 400 x 400 window for more.
"""
import pathlib
import struct

WIDTH, HEIGHT = 80, 66
TOP, BOTTOM = (0x1c, 0x2b, 0x45), (0x04, 0x06, 0x0b)
EDGE = (0x33, 0x4d, 0x73)


def pixel(x, y):
    if x in (0, WIDTH - 1) or y in (0, HEIGHT - 1):
        return EDGE
    t = y / (HEIGHT - 1)
    return tuple(round(a + (b - a) * t) for a, b in zip(TOP, BOTTOM))


def main():
    stride = (WIDTH * 3 + 3) & ~3
    rows = bytearray()
    for y in reversed(range(HEIGHT)):  # BMP rows run bottom-up
        row = bytearray()
        for x in range(WIDTH):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        rows += row + b"\0" * (stride - len(row))
    header = b"BM" + struct.pack("<IHHI", 14 + 40 + len(rows), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    out = pathlib.Path(__file__).resolve().parent.parent / "pixmaps" / "back2black.bmp"
    out.write_bytes(header + info + rows)


if __name__ == "__main__":
    main()
