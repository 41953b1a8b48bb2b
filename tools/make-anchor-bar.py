#!/usr/bin/env python3
"""Writes resources/hexa/1001.png, the anchor bar's strip picture.

The page draws a band of six columns of it, repeated across the view, to mark a link's
target or a found line: the columns from the fade level on. Column x holds the shade of level
x: transparent at 0, growing to the strongest at 90 and beyond. Each column is a soft blue,
strongest in the middle rows and fading out at the band's top and bottom edges (32 rows).
"""
import os
import struct
import zlib

WIDTH, HEIGHT = 96, 32
COLOUR = (0x30, 0x70, 0xE0)
STRONGEST = 0.55  # the alpha of the middle rows at full strength


def pixels():
    rows = []
    for y in range(HEIGHT):
        distance = abs(y - (HEIGHT - 1) / 2) / (HEIGHT / 2)  # 0 in the middle, 1 at the edges
        profile = max(0.0, 1.0 - distance * distance)
        row = bytearray([0])  # filter: none
        for x in range(WIDTH):
            alpha = min(x, 90) / 90.0 * STRONGEST * profile
            row += bytes([*COLOUR, int(round(alpha * 255))])
        rows.append(bytes(row))
    return b"".join(rows)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def main():
    png = (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)) +
           chunk(b"IDAT", zlib.compress(pixels(), 9)) + chunk(b"IEND", b""))
    target = os.path.join(os.path.dirname(__file__), "..", "resources", "hexa", "1001.png")
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with open(target, "wb") as out:
        out.write(png)


if __name__ == "__main__":
    main()
