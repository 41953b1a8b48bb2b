#!/usr/bin/env python3
"""Draws the navigation toolbar's icons into resources/cicns/ (colour icons by number).

Every glyph is a few polygons and rings on a 24 x 24 design grid, rendered with 4 x 4
supersampling into a large icon (30 x 24) and a small one (20 x 16). Each icon has three
states: normal, pushed (darker) and disabled (pale). Numbers: icon k of the table below has
its large states at base + 10k + 0, 1, 2 and its small states at + 5, 6, 7; the thousands
name the icon set (0 the built-in grey set, 3 the default blue set). The page-state icons
(146, 147, 200, 207, 234) are single large icons, and 1000 is the strip of the puff of smoke
shown where a button is dropped off its toolbar. The status bar's buttons are 14 x 12: the
blocked pop-up sign (201), the feed sign (202), online (238), offline (239), the online
button pressed (240) and the lock of a secure page (241). The buttons beside the search and
location fields are 16 x 16: the search's go button (700, pushed 702), its engine button
(701, pushed 703: a magnifier over a small arrow that says a menu opens) and the location's
go button (707, pushed 708).

Run it from the repository root: python3 tools/make-toolbar-icons.py
"""
import math
import os
import struct
import zlib

OUT = os.path.join(os.path.dirname(__file__), "..", "resources", "cicns")
BASE = 300
SS = 4  # supersampling per axis


def arrow_left():
    return [[(3, 12), (11, 4), (11, 9), (21, 9), (21, 15), (11, 15), (11, 20)]]


def mirror(polys):
    return [[(24 - x, y) for (x, y) in p] for p in polys]


def ring(cx, cy, r_out, r_in, a0=0.0, a1=360.0, steps=40):
    outer = [(cx + r_out * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
              cy + r_out * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]
    inner = [(cx + r_in * math.cos(math.radians(a1 - (a1 - a0) * i / steps)),
              cy + r_in * math.sin(math.radians(a1 - (a1 - a0) * i / steps))) for i in range(steps + 1)]
    return outer + inner


def bar(x0, y0, x1, y1, w):
    dx, dy = x1 - x0, y1 - y0
    n = math.hypot(dx, dy) or 1.0
    ox, oy = -dy / n * w / 2, dx / n * w / 2
    return [(x0 + ox, y0 + oy), (x1 + ox, y1 + oy), (x1 - ox, y1 - oy), (x0 - ox, y0 - oy)]


def rect(x0, y0, x1, y1):
    return [(x0, y0), (x1, y0), (x1, y1), (x0, y1)]


def reload_glyph():
    head = [(16.5, 3.5), (21.5, 8.5), (14.5, 10.5)]
    return [ring(12, 12, 8.5, 5.5, -20, 250), head]


def stop_glyph():
    pts = [(12 + 9.5 * math.cos(math.radians(22.5 + 45 * i)), 12 + 9.5 * math.sin(math.radians(22.5 + 45 * i)))
           for i in range(8)]
    return [pts]


def home_glyph():
    return [[(12, 3), (22, 12), (19, 12), (19, 21), (14, 21), (14, 15), (10, 15), (10, 21), (5, 21), (5, 12),
             (2, 12)]]


def print_glyph():
    return [rect(7, 3, 17, 8), rect(3, 9, 21, 17), rect(7, 15, 17, 21)]


def folder_glyph():
    return [[(2, 6), (9, 6), (11, 8), (22, 8), (22, 20), (2, 20)]]


def source_glyph():
    return [bar(8, 6, 3, 12, 2.5), bar(3, 12, 8, 18, 2.5), bar(16, 6, 21, 12, 2.5), bar(21, 12, 16, 18, 2.5),
            bar(14, 4, 10, 20, 2.2)]


def bookmark_glyph():
    return [[(6, 3), (18, 3), (18, 21), (12, 16), (6, 21)]]


def letter_a(scale, ox, oy):
    def t(p):
        return (ox + p[0] * scale, oy + p[1] * scale)
    return [[t(p) for p in bar(2, 14, 6, 2, 2.4)], [t(p) for p in bar(6, 2, 10, 14, 2.4)],
            [t(p) for p in rect(3.5, 9, 8.5, 11)]]


def larger_glyph():
    return letter_a(1.35, 1, 4) + [rect(18, 8, 20, 18), rect(14, 12, 24, 14)]


def smaller_glyph():
    return letter_a(0.9, 2, 9) + [rect(13, 12, 23, 14)]


def magnifier_glyph():
    return [ring(10, 10, 7, 4.5), bar(14.5, 14.5, 21, 21, 3.5)]


def globe_glyph():
    return [ring(12, 12, 9, 7.2), rect(3.5, 11, 20.5, 13), rect(11, 3.5, 13, 20.5),
            ring(12, 12, 5, 3.5, -90, 90), ring(12, 12, 5, 3.5, 90, 270)]


def tab_shape():
    return [[(2, 20), (5, 6), (19, 6), (22, 20), (19.5, 20), (17, 8.5), (7, 8.5), (4.5, 20)]]


def new_tab_glyph():
    return tab_shape() + [rect(11, 10, 13, 19), rect(7.5, 13.5, 16.5, 15.5)]


def close_tab_glyph():
    return tab_shape() + [bar(8.5, 11, 15.5, 18, 2.2), bar(15.5, 11, 8.5, 18, 2.2)]


def web_search_glyph():
    return [ring(10, 10, 7, 5.2), rect(3.5, 9.2, 16.5, 10.8), rect(9.2, 3.5, 10.8, 16.5),
            bar(14.5, 14.5, 21, 21, 3.5)]


# (name, glyph) in icon order: icon k has its numbers at BASE + 10 k.
ICONS = [
    ("back", arrow_left),
    ("forward", lambda: mirror(arrow_left())),
    ("reload", reload_glyph),
    ("stop", stop_glyph),
    ("home", home_glyph),
    ("print", print_glyph),
    ("open-file", folder_glyph),
    ("source", source_glyph),
    ("bookmarks", bookmark_glyph),
    ("larger", larger_glyph),
    ("smaller", smaller_glyph),
    ("search-page", magnifier_glyph),
    ("location", globe_glyph),
    ("new-tab", new_tab_glyph),
    ("close-tab", close_tab_glyph),
    ("web-search", web_search_glyph),
]

# Per set: the glyph colour of the normal, pushed and disabled states (RGBA).
SETS = {
    0: [(70, 70, 74, 255), (20, 20, 22, 255), (170, 170, 172, 255)],
    3: [(38, 98, 184, 255), (16, 52, 112, 255), (160, 180, 205, 255)],
}
STOP_COLOURS = {0: [(150, 40, 36, 255), (90, 20, 18, 255), (200, 170, 168, 255)],
                3: [(204, 46, 38, 255), (130, 22, 18, 255), (225, 180, 176, 255)]}


def inside(poly, x, y):
    c = False
    n = len(poly)
    for i in range(n):
        x0, y0 = poly[i]
        x1, y1 = poly[(i + 1) % n]
        if (y0 > y) != (y1 > y) and x < (x1 - x0) * (y - y0) / (y1 - y0) + x0:
            c = not c
    return c


def render(polys, width, height, scale, colour):
    """Coverage of the union of polygons, the 24-unit grid scaled and centred in the image."""
    off_x = (width - 24 * scale) / 2
    off_y = (height - 24 * scale) / 2
    if width == 42:  # the poof's frames: design coordinates are pixels
        off_x = off_y = 0
    pixels = []
    for py in range(height):
        row = []
        for px in range(width):
            hits = 0
            for sy in range(SS):
                for sx in range(SS):
                    x = (px + (sx + 0.5) / SS - off_x) / scale
                    y = (py + (sy + 0.5) / SS - off_y) / scale
                    if any(inside(p, x, y) for p in polys):
                        hits += 1
            a = colour[3] * hits // (SS * SS)
            row.append((colour[0], colour[1], colour[2], a))
        pixels.append(row)
    return pixels


def write_png(path, pixels):
    height, width = len(pixels), len(pixels[0])
    raw = b"".join(b"\x00" + b"".join(struct.pack("4B", *px) for px in row) for row in pixels)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def state_icons():
    """The page-state icons: no error (234), warning (200, pushed 207), errors (146, 147)."""
    tick = [bar(6, 12.5, 10.5, 17, 3), bar(10.5, 17, 18.5, 7, 3)]
    warn = [[(12, 3), (22, 20.5), (2, 20.5)]]
    cross = [ring(12, 12, 9.5, 0.01), ]
    return {
        234: ([ring(12, 12, 9.5, 0.01)] , (60, 160, 70, 255), tick),
        200: (warn, (226, 170, 30, 255), [rect(11, 8, 13, 15), rect(11, 16.5, 13, 18.5)]),
        207: (warn, (170, 120, 10, 255), [rect(11, 8, 13, 15), rect(11, 16.5, 13, 18.5)]),
        146: (cross, (200, 44, 36, 255), [bar(8, 8, 16, 16, 3), bar(16, 8, 8, 16, 3)]),
        147: (cross, (130, 22, 18, 255), [bar(8, 8, 16, 16, 3), bar(16, 8, 8, 16, 3)]),
    }


def status_icons():
    """The status bar's buttons: (shape, colour, white marks or None) by number."""
    window = [rect(3, 4, 21, 20)]
    window_marks = [rect(5, 8, 19, 18), bar(7, 10, 17, 16, 2.5), bar(17, 10, 7, 16, 2.5)]
    feed = [rect(2, 2, 22, 22)]
    feed_marks = [ring(6, 18, 3, 0.01), ring(5, 19, 9.5, 6.5, 270, 360), ring(5, 19, 15.5, 12.5, 270, 360)]
    globe = [ring(12, 12, 10, 0.01)]
    globe_marks = [ring(12, 12, 7.5, 5.5), rect(4, 11, 20, 13)]
    offline = [ring(12, 12, 10, 7.5), bar(5, 19, 19, 5, 2.5)]
    lock = [rect(4, 11, 20, 22), ring(12, 11, 7, 4.5, 180, 360), rect(5, 10, 7.5, 11.5), rect(16.5, 10, 19, 11.5)]
    lock_marks = [rect(11, 14, 13, 19)]
    return {
        201: (window, (200, 44, 36, 255), window_marks),
        202: (feed, (236, 128, 32, 255), feed_marks),
        238: (globe, (50, 150, 60, 255), globe_marks),
        239: (offline, (120, 120, 124, 255), None),
        240: (globe, (24, 90, 30, 255), globe_marks),
        241: (lock, (190, 140, 20, 255), lock_marks),
    }


def field_button_icons():
    """The buttons beside the fields: glyph by number, even numbers normal, odd pushed (by
    the pair each belongs to)."""
    go_search = magnifier_glyph()
    engine = [ring(9, 8, 6, 3.8), bar(12.5, 11.5, 16, 15, 3), [(15, 17), (23, 17), (19, 22)]]
    go_location = [[(3, 10), (13, 10), (13, 5), (21, 12), (13, 19), (13, 14), (3, 14)]]
    # (number, glyph, state): state 0 normal, 1 pushed.
    return [(700, go_search, 0), (702, go_search, 1), (701, engine, 0), (703, engine, 1),
            (707, go_location, 0), (708, go_location, 1)]


def knock_out(base, marks):
    """The base glyph with the marks in white on top."""
    out = []
    for y, row in enumerate(base):
        out.append([(255, 255, 255, px[3]) if marks[y][x][3] > 127 and px[3] else px for x, px in enumerate(row)])
    return out


def poof_strip():
    """Five 42 x 52 frames of a grey puff that grows and fades (the removal of a button)."""
    frames = []
    for k in range(5):
        r = 5 + 3 * k
        alpha = 230 - 40 * k
        blobs = [ring(21 + dx * (1 + k * 0.5), 26 + dy * (1 + k * 0.5), r, 0.01)
                 for dx, dy in ((-6, -4), (6, -5), (0, 6), (-7, 5), (7, 4))]
        frames.append(render(blobs, 42, 52, 1.0, (150, 150, 150, alpha)))
    return [sum((f[y] for f in frames), []) for y in range(52)]


def main():
    os.makedirs(OUT, exist_ok=True)
    write_png(os.path.join(OUT, "1000.png"), poof_strip())
    for s, colours in SETS.items():
        for k, (name, glyph) in enumerate(ICONS):
            polys = glyph()
            cs = STOP_COLOURS[s] if name == "stop" else colours
            for state in range(3):
                number = s * 1000 + BASE + 10 * k
                write_png(os.path.join(OUT, f"{number + state}.png"), render(polys, 30, 24, 1.0, cs[state]))
                write_png(os.path.join(OUT, f"{number + 5 + state}.png"), render(polys, 20, 16, 16 / 24, cs[state]))
        for number, (shape, colour, marks) in state_icons().items():
            base = render(shape, 20, 20, 20 / 24, colour)
            write_png(os.path.join(OUT, f"{s * 1000 + number}.png"),
                      knock_out(base, render(marks, 20, 20, 20 / 24, (255, 255, 255, 255))))
        for number, (shape, colour, marks) in status_icons().items():
            icon = render(shape, 14, 12, 0.5, colour)
            if marks:
                icon = knock_out(icon, render(marks, 14, 12, 0.5, (255, 255, 255, 255)))
            write_png(os.path.join(OUT, f"{s * 1000 + number}.png"), icon)
        for number, glyph, state in field_button_icons():
            write_png(os.path.join(OUT, f"{s * 1000 + number}.png"), render(glyph, 16, 16, 16 / 24, colours[state]))


if __name__ == "__main__":
    main()
