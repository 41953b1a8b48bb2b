#!/usr/bin/env python3
"""Draws the 16 x 16 icons of the list windows into resources/cicns/ (colour icons by number).

Numbers are 2000 + the list icon: 2000 a local file, 2001 a folder (and a history day),
2002 a page on the network, 2003 any other entry with a title, 2006 a tab group, and the
bookmark check states 2020 changed, 2021 error, 2022 checking, 2023 not checked, and
2024 a protected site-settings configuration. Each icon is
a few filled shapes drawn with 4 x 4 supersampling.

Run it from the repository root: python3 tools/make-list-icons.py
"""
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "resources", "cicns")
N = 16
SS = 4


def png(pixels):
    raw = b"".join(b"\x00" + bytes(c for px in row for c in px) for row in pixels)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", N, N, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def render(shapes):
    """shapes: list of (inside(x, y) -> bool, (r, g, b)); later shapes paint over earlier ones."""
    rows = []
    for y in range(N):
        row = []
        for x in range(N):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    px, py = x + (sx + 0.5) / SS, y + (sy + 0.5) / SS
                    colour = None
                    for inside, rgb in shapes:
                        if inside(px, py):
                            colour = rgb
                    if colour:
                        acc[0] += colour[0]; acc[1] += colour[1]; acc[2] += colour[2]; acc[3] += 1
            n = SS * SS
            a = acc[3] / n
            if acc[3]:
                row.append((int(acc[0] / acc[3]), int(acc[1] / acc[3]), int(acc[2] / acc[3]), int(a * 255)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def rect(l, t, r, b):
    return lambda x, y: l <= x < r and t <= y < b


def circle(cx, cy, radius):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


def ring(cx, cy, outer, inner):
    return lambda x, y: inner ** 2 <= (x - cx) ** 2 + (y - cy) ** 2 <= outer ** 2


DARK = (70, 70, 80)
BLUE = (60, 120, 200)
PALE = (235, 240, 248)
FOLDER = (232, 184, 72)
FOLDER_DARK = (196, 144, 40)

ICONS = {
    2000: [(rect(3, 1, 13, 15), DARK), (rect(4, 2, 12, 14), PALE), (rect(6, 5, 11, 6), DARK), (rect(6, 8, 11, 9), DARK),
           (rect(6, 11, 10, 12), DARK)],
    2001: [(rect(1, 3, 7, 6), FOLDER_DARK), (rect(1, 5, 15, 14), FOLDER_DARK), (rect(2, 6, 14, 13), FOLDER)],
    2002: [(circle(8, 8, 6.8), BLUE), (ring(8, 8, 6.8, 5.6), (40, 90, 170)), (rect(1.5, 7.4, 14.5, 8.6), PALE),
           (lambda x, y: abs(x - 8) < 0.6 and abs(y - 8) < 6.5, PALE),
           (ring(8, 8, 3.6, 2.8), PALE)],
    2003: [(rect(3, 1, 13, 15), DARK), (rect(4, 2, 12, 14), (255, 255, 255))],
    2006: [(rect(1, 3, 7, 6), (120, 150, 210)), (rect(1, 5, 15, 14), (90, 120, 190)), (rect(2, 6, 14, 13), (150, 180, 235)),
           (rect(4, 8, 12, 9), (255, 255, 255)), (rect(4, 10, 12, 11), (255, 255, 255))],
    2020: [(circle(8, 8, 5), (220, 70, 60))],
    2021: [(circle(8, 8, 6), (200, 40, 40)), (rect(7, 4, 9, 10), (255, 255, 255)), (rect(7, 11, 9, 13), (255, 255, 255))],
    2022: [(ring(8, 8, 6, 4), BLUE), (rect(8, 2, 14, 8), (0, 0, 0, 0))],
    2023: [(ring(8, 8, 5, 4), (170, 170, 170))],
    2024: [(lambda x, y: y < 8 and 2.2 ** 2 <= (x - 8) ** 2 + (y - 7) ** 2 <= 4 ** 2, DARK),
           (rect(3, 7, 13, 15), (196, 150, 40)), (rect(7.2, 9.5, 8.8, 12.5), DARK)],
}

if __name__ == "__main__":
    for number, shapes in ICONS.items():
        shapes = [s for s in shapes if len(s[1]) == 3]
        with open(os.path.join(OUT, "%d.png" % number), "wb") as f:
            f.write(png(render(shapes)))
