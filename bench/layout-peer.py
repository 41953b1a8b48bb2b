#!/usr/bin/python3
# The peer of LayoutBench: WeasyPrint (Debian package weasyprint) lays out the same page. Prints
# the seconds its layout took: the whole render less its cascade, which is timed on its own,
# as LayoutBench's figure excludes building and styling the tree.
import sys
import time

import weasyprint
from weasyprint.css import get_all_computed_styles

page = open(sys.argv[1], encoding="utf-8").read()
html = weasyprint.HTML(string=page)
start = time.perf_counter()
get_all_computed_styles(html)
cascade = time.perf_counter() - start
start = time.perf_counter()
document = html.render()
render = time.perf_counter() - start
print(max(render - cascade, 1e-6), len(document.pages))
