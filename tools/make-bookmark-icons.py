#!/usr/bin/env python3
"""Draws the favourites bar's small icons into resources/cicns/ (12 x 12 colour icons).

Numbers, each in the built-in set (0) and the default blue set (3000): 231 a web bookmark,
232 a bookmark of a local file, 233 any other address, 243 a folder, with their pushed
states 235, 236, 237 and 242 drawn darker; and 709, the 16 x 16 site icon shown before the
location field while a page has none of its own (a grey page with a blue globe). The shapes and
the PNG writer are the toolbar icons' (make-toolbar-icons.py).

Run it from the repository root: python3 tools/make-bookmark-icons.py
"""
import importlib.util
import os

HERE = os.path.dirname(__file__)
spec = importlib.util.spec_from_file_location("toolbar_icons", os.path.join(HERE, "make-toolbar-icons.py"))
icons = importlib.util.module_from_spec(spec)
spec.loader.exec_module(icons)


def page():
    return [[(5, 2), (15, 2), (20, 7), (20, 22), (5, 22)]]


def page_marks():
    return [icons.rect(8, 10, 17, 11.5), icons.rect(8, 13.5, 17, 15), icons.rect(8, 17, 14, 18.5)]


def globe():
    return [icons.ring(12, 12, 10, 0.01)]


def globe_marks():
    return [icons.ring(12, 12, 4.5, 3), icons.rect(2, 11.2, 22, 12.8), icons.rect(11.2, 2, 12.8, 22)]


def folder():
    return [[(2, 6), (9, 6), (11, 8), (22, 8), (22, 20), (2, 20)]]


# number, pushed number, shape, marks; colours by set: normal, pushed.
KINDS = [(231, 235, globe, globe_marks), (232, 236, page, page_marks), (233, 237, page, None), (243, 242, folder, None)]
COLOURS = {0: [(110, 110, 110, 255), (60, 60, 60, 255)], 3: [(46, 107, 200, 255), (22, 60, 130, 255)]}
FOLDER_COLOURS = {0: [(150, 130, 80, 255), (100, 85, 45, 255)], 3: [(220, 170, 60, 255), (160, 115, 25, 255)]}


def over(base, top):
    """The top picture laid over the base, pixel by pixel where it covers."""
    return [[t if t[3] > 127 else b for b, t in zip(brow, trow)] for brow, trow in zip(base, top)]


def site_icon():
    edge = icons.render(page(), 16, 16, 16 / 24, (110, 110, 120, 255))
    paper = icons.render([[(6.5, 3.5), (14.4, 3.5), (18.5, 7.6), (18.5, 20.5), (6.5, 20.5)]], 16, 16, 16 / 24,
                         (248, 248, 250, 255))
    globe_pixels = icons.render(globe(), 16, 16, 8 / 24, (60, 110, 200, 255))
    globe_pixels = icons.knock_out(globe_pixels, icons.render(globe_marks(), 16, 16, 8 / 24, (255, 255, 255, 255)))
    # The globe a little low on the page, clear of the folded corner.
    globe_pixels = [[(0, 0, 0, 0)] * 16] + globe_pixels[:-1]
    return over(over(edge, paper), globe_pixels)


def main():
    icons.write_png(os.path.join(icons.OUT, "709.png"), site_icon())
    for s in COLOURS:
        for normal, pushed, shape, marks in KINDS:
            colours = FOLDER_COLOURS[s] if shape is folder else COLOURS[s]
            for number, colour in ((normal, colours[0]), (pushed, colours[1])):
                pixels = icons.render(shape(), 12, 12, 12 / 24, colour)
                if marks:
                    pixels = icons.knock_out(pixels, icons.render(marks(), 12, 12, 12 / 24, (255, 255, 255, 255)))
                icons.write_png(os.path.join(icons.OUT, f"{s * 1000 + number}.png"), pixels)


if __name__ == "__main__":
    main()
