#!/usr/bin/env python3
"""Draws the replacement pictures shown for embedded objects without content (22 x 24 PNGs,
resources/pictures/NNN.png): 130 a picture that could not be loaded, 132 one the site settings
block, 138 a Java applet, 139 a plug-in.

    make-replacement-pictures.py [RESOURCE-DIR]
"""

import os
import struct
import sys
import zlib

W, H = 22, 24


def png(pixels):
    rows = b''.join(b'\0' + bytes(c for p in row for c in p) for row in pixels)
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', W, H, 8, 6, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(rows, 9)) + chunk(b'IEND', b''))


def page():
    """A sheet with a folded corner, grey outline, white inside, transparent around."""
    clear, edge, white = (0, 0, 0, 0), (96, 96, 96, 255), (255, 255, 255, 255)
    px = [[clear] * W for _ in range(H)]
    left, top, right, bottom, fold = 2, 1, 19, 22, 5
    for y in range(top, bottom + 1):
        for x in range(left, right + 1):
            if x > right - fold + (y - top) and y < top + fold:
                continue  # the folded corner
            border = x in (left, right) or y in (top, bottom) or x == right - fold + (y - top)
            px[y][x] = edge if border else white
    for i in range(fold + 1):
        px[top + fold][right - fold + i] = edge
        px[top + i][right - fold] = edge
    return px


def mark(px, points, colour):
    for x, y in points:
        px[y][x] = colour


def notfound():
    px = page()
    red, green, blue = (200, 30, 30, 255), (40, 150, 40, 255), (40, 70, 200, 255)
    mark(px, [(x, y) for x in range(5, 9) for y in range(13, 17)], red)        # square
    mark(px, [(x, y) for y in range(12, 18) for x in range(10, 10 + (y - 11))], green)  # triangle
    mark(px, [(x, y) for x in range(12, 17) for y in range(5, 10)
              if (x - 14) ** 2 + (y - 7) ** 2 <= 5], blue)                    # disc
    return px


def filtered():
    px = page()
    red = (200, 30, 30, 255)
    ring = [(x, y) for x in range(W) for y in range(H) if 16 <= (x - 10.5) ** 2 + (y - 12) ** 2 <= 36]
    slash = [(x, y) for x in range(6, 16) for y in range(7, 18) if abs((x - 6) - (y - 7)) <= 0]
    mark(px, ring + slash + [(x + 1, y) for x, y in slash], red)
    return px


def java():
    px = page()
    brown, steam = (120, 70, 30, 255), (150, 150, 150, 255)
    mark(px, [(x, y) for x in range(6, 13) for y in range(12, 18)], brown)
    mark(px, [(13, 13), (14, 13), (14, 14), (14, 15), (13, 16)], brown)
    mark(px, [(8, 7), (8, 9), (9, 8), (10, 7), (10, 9), (11, 10)], steam)
    return px


def plugin():
    px = page()
    blue = (40, 70, 200, 255)
    mark(px, [(x, y) for x in range(6, 15) for y in range(10, 17)], blue)
    mark(px, [(8, 8), (8, 9), (12, 8), (12, 9)], blue)
    mark(px, [(10, 17), (10, 18), (10, 19)], blue)
    return px


def main():
    folder = os.path.join(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'resources'),
                          'pictures')
    os.makedirs(folder, exist_ok=True)
    for number, draw in ((130, notfound), (132, filtered), (138, java), (139, plugin)):
        with open(os.path.join(folder, f'{number}.png'), 'wb') as out:
            out.write(png(draw()))


if __name__ == '__main__':
    main()
