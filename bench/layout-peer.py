#!/usr/bin/python3
# The peer of LayoutBench and DeepNestBench: WeasyPrint (Debian package weasyprint) lays out the same page. Prints
# the seconds its layout took: the whole render less its cascade, which is timed on its own,
# as LayoutBench's figure excludes building and styling the tree.
import sys
import threading
import time

import weasyprint
from weasyprint.css import get_all_computed_styles

def main():
    page = open(sys.argv[1], encoding="utf-8").read()
    html = weasyprint.HTML(string=page)
    start = time.perf_counter()
    get_all_computed_styles(html)
    cascade = time.perf_counter() - start
    start = time.perf_counter()
    document = html.render()
    render = time.perf_counter() - start
    print(max(render - cascade, 1e-6), len(document.pages))


# Deeply nested pages recurse as deep as they nest: a thread with a large stack and a raised
# recursion limit lets the peer lay them out.
sys.setrecursionlimit(1000000)
threading.stack_size(1 << 30)
worker = threading.Thread(target=main)
worker.start()
worker.join()
