#!/usr/bin/env python3
"""The tree builder against two outside references on the corpus of tests/fixtures/tree-corpus.

Every page is given the HTML 4.01 Strict document type (its own declaration replaced) and
checked with onsgmls against the Strict DTD of w3c-sgml-lib:
- a valid page must give, after normalising, the element structure of xmllint's HTML parser
  (xmllint --html --xmlout), and no error report but the two the tree builder adds for
  valid pages (38 no document type: not met here; 39 and 29 with tag 104: no title);
- an invalid page must give at least one error report.
Normalising: attributes, text and comments are ignored; tbody elements (implied in both
content models) and the tree builder's anonymous nodes, inline containers and nesting
corrections are replaced by their children.

usage: TreeDifferential.py TOLM_DUMP_BINARY
"""

import os
import re
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SOURCE = os.environ.get("TOLM_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
CORPUS = os.path.join(SOURCE, "tests", "fixtures", "tree-corpus")
CATALOG = "/usr/share/xml/w3c-sgml-lib/schema/dtd/sgml.soc"
STRICT = '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN" "http://www.w3.org/TR/html4/strict.dtd">'
FLATTENED = {"tbody"}
# Error reports a valid page may still get: (code, tag or None for any tag).
ALLOWED = {(38, None), (39, None), (29, 104)}


def as_strict(page):
    page = re.sub(r"^\s*(<\?xml[^>]*>\s*)?<!DOCTYPE[^>]*>\s*", "", page, flags=re.I | re.S)
    return STRICT + "\n" + page


def flatten(tree):
    """(tag, children) with the flattened elements replaced by their children."""
    tag, children = tree
    out = []
    for child in children:
        child = flatten(child)
        if child[0] in FLATTENED:
            out.extend(child[1])
        else:
            out.append(child)
    return (tag, out)


def reference_tree(path):
    xml = subprocess.run(["xmllint", "--html", "--xmlout", "--nonet", "--encode", "utf-8", path], capture_output=True, check=True).stdout
    # Entity references that the output keeps are not defined for an XML reader: drop them.
    xml = re.sub(rb"<!DOCTYPE[^>]*>", b"", xml)
    xml = re.sub(rb"<\?[^>]*>", b"", xml)
    xml = re.sub(rb"&[A-Za-z][A-Za-z0-9]*;", b"", xml)
    root = ET.fromstring(xml)

    def convert(element):
        return (element.tag.split("}")[-1].lower(), [convert(c) for c in element if isinstance(c.tag, str)])

    return flatten(convert(root))


def dump_tree(binary, path):
    run = subprocess.run([binary, "--tree", "--charset", "utf-8", path], capture_output=True)
    if run.returncode != 0:
        raise RuntimeError("tolm-dump failed: " + run.stderr.decode(errors="replace"))
    stack = []  # (depth, node)
    root = None
    for line in run.stdout.decode(errors="replace").splitlines():
        depth = (len(line) - len(line.lstrip(" "))) // 2
        text = line.strip()
        while stack and stack[-1][0] >= depth:
            stack.pop()
        if text.startswith("<#") or (text.startswith("<") and not text.startswith("<!")):
            match = re.match(r"<(#anonymous|#inline|#correction|[^ >]+)", text)
            name = match.group(1)
            node = ("#flatten" if name.startswith("#") else name.lower(), [])
            if stack:
                stack[-1][1][1].append(node)
            else:
                root = node
            stack.append((depth, node))
        # text, comments and CDATA are not compared; their lines only close deeper levels
    reports = []
    for line in run.stderr.decode(errors="replace").splitlines():
        fields = line.split(" ")
        if len(fields) >= 5 and ":" in fields[0]:
            reports.append((int(fields[1]), int(fields[2]), int(fields[3]), line))
    return unwrap(root), reports


def unwrap(tree):
    tag, children = tree
    out = []
    for child in children:
        child = unwrap(child)
        if child[0] == "#flatten":
            out.extend(child[1])
        else:
            out.append(child)
    return flatten((tag, out))


def lines(tree, depth=0):
    tag, children = tree
    out = ["  " * depth + tag]
    for child in children:
        out.extend(lines(child, depth + 1))
    return out


def main():
    binary = sys.argv[1]
    pages = sorted(f for f in os.listdir(CORPUS) if f.endswith(".html"))
    failures, valid, invalid = [], 0, 0
    with tempfile.TemporaryDirectory() as folder:
        for name in pages:
            with open(os.path.join(CORPUS, name), encoding="utf-8", errors="replace") as f:
                page = as_strict(f.read())
            path = os.path.join(folder, name)
            with open(path, "w", encoding="utf-8") as f:
                f.write(page)
            is_valid = subprocess.run(["onsgmls", "-s", "-c", CATALOG, path], capture_output=True).returncode == 0
            tree, reports = dump_tree(binary, path)
            errors = [r for r in reports if r[0] == 17]
            if is_valid:
                valid += 1
                unexpected = [r[3] for r in errors if (r[1], None) not in ALLOWED and (r[1], r[2]) not in ALLOWED]
                if unexpected:
                    failures.append("%s: valid page reported:\n  %s" % (name, "\n  ".join(unexpected)))
                reference = reference_tree(path)
                if reference != tree:
                    import difflib
                    diff = "\n".join(difflib.unified_diff(lines(reference), lines(tree), "xmllint", "tolm", lineterm=""))
                    failures.append("%s: element structure differs:\n%s" % (name, diff))
            else:
                invalid += 1
                if not errors:
                    failures.append("%s: invalid page without an error report" % name)
    print("%d valid and %d invalid pages" % (valid, invalid))
    if valid == 0 or invalid == 0:
        failures.append("the corpus needs valid and invalid pages (is onsgmls installed?)")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
