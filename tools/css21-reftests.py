#!/usr/bin/python3
"""Runs the CSS 2.1 reference tests on tolm-render and counts how many pass.

    css21-reftests.py [-j N] [--tolm-render PATH] [--suite DIR] [--failures FILE]
                      [--expected FILE] [--update-expected] [--only SUBSTRING] [--gate]

Every test listed in SUITE/REFTESTS.txt is drawn with tolm-render in an 800 by 600 view with the
pinned test fonts (build/fonts.conf, written by the build) and no minimum font size (the suite
asks for sizes down to 0), and so is each reference it names with
<link rel="match"> (the pictures must be equal; of several, one) or <link rel="mismatch"> (they
must differ).
Pictures are equal when their pixels are, or within the fuzz a test declares with
<meta name="fuzzy" content="maxDifference=A-B;totalPixels=C-D">. A match counts only when the
test's rendering is not a single colour, so a renderer that draws nothing cannot score.

Prints "css21: PASS/TOTAL", writes every failure with its reason to the failures file
(build/css21-failures.txt), and compares the failures with the expectations file of known
failures (tools/css21-expected-failures.txt): tests that fail without being expected to, and
expected failures that now pass, are listed. It is a measure: it exits 0 whatever the count, 2
only when it cannot run at all; with --gate (the test suite's run) it exits 1 when a test fails
that the expectations file does not list (one that now passes only gets listed).
"""

import argparse
import concurrent.futures
import hashlib
import os
import re
import select
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

LINK = re.compile(r'<link\b[^>]*>', re.I | re.S)
ATTRIBUTE = re.compile(r'([a-zA-Z-]+)\s*=\s*("([^"]*)"|\'([^\']*)\')', re.S)
META = re.compile(r'<meta\b[^>]*>', re.I | re.S)


def attributes(tag):
    return {m.group(1).lower(): (m.group(3) if m.group(3) is not None else m.group(4))
            for m in ATTRIBUTE.finditer(tag)}


def references(path):
    """The references a test names: (kind, absolute path) with kind 'match' or 'mismatch',
    and its fuzz as (max difference, max pixels) or None."""
    with open(path, 'rb') as f:
        text = f.read().decode('utf-8', 'replace')
    refs = []
    fuzz = None
    for tag in LINK.findall(text):
        a = attributes(tag)
        rel = a.get('rel', '').strip().lower()
        if rel in ('match', 'mismatch') and a.get('href'):
            refs.append((rel, os.path.normpath(os.path.join(os.path.dirname(path), a['href']))))
    for tag in META.findall(text):
        a = attributes(tag)
        if a.get('name', '').lower() == 'fuzzy' and a.get('content'):
            fuzz = parse_fuzz(a['content'])
    return refs, fuzz


def parse_fuzz(content):
    """'maxDifference=0-2;totalPixels=0-100' or '0-2;0-100': the upper bounds."""
    values = []
    for part in content.split(';'):
        part = part.split('=')[-1].strip()
        high = part.split('-')[-1]
        try:
            values.append(int(high))
        except ValueError:
            return None
    return (values[0], values[1]) if len(values) == 2 else None


class Renderer:
    """Draws pages with tolm-render --batch: one running program per worker thread, each fed
    one page at a time. A page that takes longer than the limit, or a program that ends,
    fails that page; the worker starts a new program for its next one."""

    LIMIT = 30

    def __init__(self, binary, fonts, folder):
        self.binary = binary
        self.fonts = fonts
        self.folder = folder
        self.cache = {}
        self.lock = threading.Lock()
        self.local = threading.local()
        self.programs = []

    def program(self):
        running = getattr(self.local, 'program', None)
        if running is None or running.poll() is not None:
            # The suite's pages that wait for their scripts finish within milliseconds once
            # loaded; those that never take the mark away (their scripts call what this
            # browser lacks) were waited out for ten seconds each, spinning.
            running = subprocess.Popen([self.binary, '--fonts', self.fonts, '--minimum-font-size', '0', '--colours',
                                        '--script-wait', '2', '--batch'], stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            self.local.program = running
            with self.lock:
                self.programs.append(running)
        return running

    def answer(self, page, out):
        """The program's answer line for one page, or an error text."""
        running = self.program()
        try:
            running.stdin.write(('%s\t%s\n' % (page, out)).encode())
            running.stdin.flush()
        except OSError:
            running.kill()
            return 'failed: tolm-render ended'
        deadline = time.monotonic() + self.LIMIT
        line = b''
        while True:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([running.stdout], [], [], left)[0]:
                running.kill()
                running.wait()
                return 'failed: no picture after %d seconds' % self.LIMIT
            byte = running.stdout.read1(4096)
            if not byte:
                running.wait()
                return 'failed: tolm-render ended (exit %d)' % running.returncode
            line += byte
            # A page's own output (its scripts may write) comes before the answer line.
            while b'\n' in line:
                first, line = line.split(b'\n', 1)
                text = first.decode('utf-8', 'replace')
                if text.startswith('done') or text.startswith('failed: '):
                    return text

    def render(self, page):
        """(png path, single colour, error or None); each page is drawn once."""
        with self.lock:
            if page in self.cache:
                return self.cache[page]
        out = os.path.join(self.folder, hashlib.sha1(page.encode()).hexdigest() + '.png')
        text = self.answer(page, out)
        if text.startswith('done'):
            result = (out, text.endswith('colours: 1'), None)
        else:
            result = (None, False, text[len('failed: '):])
        with self.lock:
            self.cache[page] = result
        return result

    def close(self):
        for running in self.programs:
            if running.poll() is None:
                running.stdin.close()
                try:
                    running.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    running.kill()
                    running.wait()


def same_pictures(a, b, fuzz):
    with open(a, 'rb') as fa, open(b, 'rb') as fb:
        if fa.read() == fb.read():
            return True
    if not fuzz:
        # The encoder is deterministic: equal pixels give equal files.
        return False
    try:
        from PIL import Image, ImageChops
    except ImportError:
        return False
    ia, ib = Image.open(a).convert('RGBA'), Image.open(b).convert('RGBA')
    if ia.size != ib.size:
        return False
    diff = ImageChops.difference(ia, ib)
    pixels = 0
    for p in diff.getdata():
        m = max(p)
        if m > fuzz[0]:
            return False
        if m:
            pixels += 1
    return pixels <= fuzz[1]


def run_test(renderer, suite, name):
    """(passed, reason)."""
    test = os.path.join(suite, name)
    refs, fuzz = references(test)
    if not refs:
        return False, 'names no reference'
    picture, blank, error = renderer.render(test)
    if error:
        return False, 'test: ' + error
    # Several match references are alternatives (a colour rounded either way, two equally
    # right layouts): the test must equal one of them, and differ from every mismatch.
    unmatched = []
    for kind, ref in refs:
        ref_picture, _, ref_error = renderer.render(ref)
        if ref_error:
            return False, 'reference %s: %s' % (os.path.relpath(ref, suite), ref_error)
        same = same_pictures(picture, ref_picture, fuzz)
        if kind == 'match' and not same:
            unmatched.append(os.path.relpath(ref, suite))
        if kind == 'mismatch' and same:
            return False, 'equals ' + os.path.relpath(ref, suite)
    matches = [ref for kind, ref in refs if kind == 'match']
    if matches and len(unmatched) == len(matches):
        return False, 'differs from ' + ' and '.join(unmatched)
    if matches and blank:
        return False, 'a single colour'
    return True, ''


def main():
    parser = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    parser.add_argument('-j', type=int, default=3, help='pages drawn at once (3)')
    parser.add_argument('--tolm-render', default=os.path.join(ROOT, 'build', 'tools', 'tolm-render'))
    parser.add_argument('--suite', default=os.path.join(ROOT, '..', 'shared', 'conformance', 'css21'))
    parser.add_argument('--fonts', default=os.path.join(ROOT, 'build', 'fonts.conf'))
    parser.add_argument('--failures', default=os.path.join(ROOT, 'build', 'css21-failures.txt'))
    parser.add_argument('--expected', default=os.path.join(HERE, 'css21-expected-failures.txt'))
    parser.add_argument('--update-expected', action='store_true',
                        help='write the failures of this run as the expected ones')
    parser.add_argument('--only', default='', help='run only the tests whose path holds this text')
    parser.add_argument('--gate', action='store_true', help='exit 1 when a test fails that is not expected to')
    args = parser.parse_args()

    listing = os.path.join(args.suite, 'REFTESTS.txt')
    if not os.path.exists(args.tolm_render) or not os.path.exists(listing):
        print('css21-reftests: needs %s and %s' % (args.tolm_render, listing), file=sys.stderr)
        return 2
    with open(listing) as f:
        names = [line.strip() for line in f if line.strip() and args.only in line]

    with tempfile.TemporaryDirectory(prefix='tolm-css21-') as folder:
        renderer = Renderer(os.path.abspath(args.tolm_render), os.path.abspath(args.fonts), folder)
        # References are shared among tests: draw them first, once each, so that the workers
        # of the tests never wait on each other.
        try:
            with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.j)) as pool:
                refs = sorted({ref for name in names for _, ref in references(os.path.join(args.suite, name))[0]})
                list(pool.map(renderer.render, refs))
                results = list(pool.map(lambda name: run_test(renderer, args.suite, name), names))
        finally:
            renderer.close()

    failures = {name: reason for name, (passed, reason) in zip(names, results) if not passed}
    passed = len(names) - len(failures)
    os.makedirs(os.path.dirname(os.path.abspath(args.failures)), exist_ok=True)
    with open(args.failures, 'w') as f:
        for name in names:
            if name in failures:
                f.write('%s\t%s\n' % (name, failures[name]))

    expected = set()
    if os.path.exists(args.expected):
        with open(args.expected) as f:
            expected = {line.split('#')[0].strip() for line in f} - {''}
    if args.update_expected and not args.only:
        with open(args.expected, 'w') as f:
            f.write('# CSS 2.1 reference tests that fail today (tools/css21-reftests.py --update-expected).\n')
            for name in names:
                if name in failures:
                    f.write(name + '\n')
    new = []
    if not args.update_expected or args.only:
        new = [n for n in names if n in failures and n not in expected]
        fixed = [n for n in names if n not in failures and n in expected]
        for n in new:
            print('newly failing: %s (%s)' % (n, failures[n]))
        for n in fixed:
            print('newly passing: %s' % n)
    print('css21: %d/%d' % (passed, len(names)))
    print('failures written to %s' % args.failures)
    return 1 if args.gate and new else 0


if __name__ == '__main__':
    sys.exit(main())
