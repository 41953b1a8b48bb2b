#!/usr/bin/env python3
"""Writes the small pictures the image object tests load (tests/fixtures/images/):

  quadrants.png   4 x 4 RGB: red, green, blue and white quarters (top left, top right,
                  bottom left, bottom right)
  alpha.png       2 x 1 RGBA: opaque red, then fully transparent
  anim.gif        animated 4 x 4 GIF, loops forever: a red frame shown 10/100 s (6 ticks),
                  then a blue one shown 25/100 s (15 ticks)
  once.gif        the same two frames without a loop extension (one pass)
  corner.gif      a single 2 x 2 black frame at the top left of a 4 x 4 logical screen
  corrupt.png     a PNG signature, then bytes of no picture
  quadrants.bmp   quadrants.png as an uncompressed 24-bit Windows bitmap (no codec of the
                  program reads it: the platform's import does)
  favicon.ico     a 16 x 16 32-bit icon, all opaque green

    make-image-fixtures.py [FOLDER]
"""

import os
import struct
import sys
import zlib

RED, GREEN, BLUE, WHITE, BLACK = (255, 0, 0), (0, 255, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0)


def png(width, height, rows, alpha):
    raw = b''.join(b'\0' + bytes(c for p in row for c in p) for row in rows)
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    header = struct.pack('>IIBBBBB', width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', header) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')


def quadrants():
    return [[(RED if x < 2 else GREEN) if y < 2 else (BLUE if x < 2 else WHITE) for x in range(4)] for y in range(4)]


def lzw(indices):
    """Minimum code size 2: every pixel a literal, a clear code every two literals, so the
    code size stays 3 bits."""
    codes = []
    for i, index in enumerate(indices):
        if i % 2 == 0:
            codes.append(4)
        codes.append(index)
    codes.append(5)
    bits, count, out = 0, 0, bytearray()
    for code in codes:
        bits |= code << count
        count += 3
        while count >= 8:
            out.append(bits & 0xFF)
            bits >>= 8
            count -= 8
    if count:
        out.append(bits & 0xFF)
    blocks = bytearray([2])
    for i in range(0, len(out), 255):
        part = out[i:i + 255]
        blocks += bytes([len(part)]) + part
    return bytes(blocks + b'\0')


def gif(screen, frames, loop):
    """frames: (left, top, width, height, colour index, delay in 1/100 s)."""
    palette = bytes(c for p in (RED, BLUE, BLACK, WHITE) for c in p)
    out = b'GIF89a' + struct.pack('<HHBBB', screen[0], screen[1], 0x81, 3, 0) + palette
    if loop is not None:
        out += b'\x21\xFF\x0BNETSCAPE2.0\x03\x01' + struct.pack('<H', loop) + b'\0'
    for left, top, width, height, colour, delay in frames:
        out += b'\x21\xF9\x04\x00' + struct.pack('<H', delay) + b'\x00\x00'
        out += b'\x2C' + struct.pack('<HHHHB', left, top, width, height, 0) + lzw([colour] * (width * height))
    return out + b';'


def bmp(rows):
    height, width = len(rows), len(rows[0])
    stride = (width * 3 + 3) // 4 * 4
    pixels = b''.join(bytes(c for p in row for c in (p[2], p[1], p[0])).ljust(stride, b'\0') for row in reversed(rows))
    info = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    return b'BM' + struct.pack('<IHHI', 14 + 40 + len(pixels), 0, 0, 14 + 40) + info + pixels


def ico():
    size = 16
    pixels = bytes([0, 255, 0, 255]) * (size * size)  # blue, green, red, alpha: opaque green
    mask = b'\0' * (4 * size)
    image = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image += pixels + mask
    return struct.pack('<HHH', 0, 1, 1) + struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(image), 22) + image


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..', 'tests', 'fixtures',
                                                                  'images')
    os.makedirs(folder, exist_ok=True)
    files = {
        'quadrants.png': png(4, 4, quadrants(), False),
        'alpha.png': png(2, 1, [[RED + (255,), (0, 0, 0, 0)]], True),
        'anim.gif': gif((4, 4), [(0, 0, 4, 4, 0, 10), (0, 0, 4, 4, 1, 25)], 0),
        'once.gif': gif((4, 4), [(0, 0, 4, 4, 0, 10), (0, 0, 4, 4, 1, 25)], None),
        'corner.gif': gif((4, 4), [(0, 0, 2, 2, 2, 0)], None),
        'corrupt.png': b'\x89PNG\r\n\x1a\n' + bytes(range(200)),
        'quadrants.bmp': bmp(quadrants()),
        'favicon.ico': ico(),
    }
    for name, data in files.items():
        with open(os.path.join(folder, name), 'wb') as out:
            out.write(data)


if __name__ == '__main__':
    main()
