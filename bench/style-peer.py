#!/usr/bin/python3
# The peer of StyleBench: WeasyPrint's cascade (Debian package weasyprint) computes the style
# of every element of the same page with the same sheet. Prints the seconds the cascade took
# (the page is parsed before the clock starts), as StyleBench's own figure excludes parsing.
import sys
import time

import weasyprint
from weasyprint.css import get_all_computed_styles

page = open(sys.argv[1], encoding="utf-8").read()
html = weasyprint.HTML(string=page)
start = time.perf_counter()
style_for = get_all_computed_styles(html)
count = 0
for element in html.etree_element.iter():
    style = style_for(element)
    if style is not None:
        style["display"], style["color"], style["font_size"], style["margin_left"]
        count += 1
print(time.perf_counter() - start, count)
