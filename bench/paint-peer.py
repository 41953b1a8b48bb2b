#!/usr/bin/python3
# The peer of PaintBench: WeasyPrint (Debian package weasyprint) lays out the same page, then
# its drawing of the laid-out pages (to PDF, through the same kind of vector drawing) is timed.
# Prints the seconds the drawing took.
import sys
import time

import weasyprint

page = open(sys.argv[1], encoding="utf-8").read()
document = weasyprint.HTML(string=page).render()
start = time.perf_counter()
document.write_pdf()
print(max(time.perf_counter() - start, 1e-6), len(document.pages))
