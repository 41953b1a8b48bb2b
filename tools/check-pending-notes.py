#!/usr/bin/env python3
"""Notes in the code about pieces still to come ("not built yet", "until X lands", FIXME): a
note like that becomes untrue the day its piece lands, so every one must be looked at.

Each note found is listed. A note that still holds is written into tools/pending-notes.txt as
"path: words of its line"; the check fails on a note not written there (new, or one that a
landing should have corrected) and on a line of that file that no longer matches any note (the
note was corrected: the line can go, which the check says without failing, so that a landing
that corrects a note never breaks another's). Ordinary uses of the words ("not yet loaded", a
variable named todo) do not match the phrases below."""
import pathlib
import re
import subprocess
import sys

PHRASES = re.compile(
    r"not built yet|(does|do|is|are) not (exist|built|written|made) yet|(is|are) not built\b|later work|not (yet )?(implemented|written) yet|"
    r"not part of the program yet|once (it|they|the \w+( \w+)?) exists?\b|until .{0,40} (exists|lands|is built)\b|"
    r"(once|when) .{0,40} lands\b|not linked in yet|stands? meanwhile|(?-i:\bFIXME\b|\bTODO\b)",
    re.IGNORECASE)
SELF = {"tools/check-pending-notes.py", "tools/pending-notes.txt"}


def main() -> int:
    root = pathlib.Path(__file__).resolve().parent.parent
    files = subprocess.run(["git", "ls-files", "*.cpp", "*.h", "*.py", "*.cmake", "CMakeLists.txt", "*.sh"],
                           cwd=root, capture_output=True, text=True, check=True).stdout.split()
    allowed = []
    for line in (root / "tools/pending-notes.txt").read_text(encoding="utf-8").splitlines():
        if line.strip() and not line.startswith("#"):
            path, _, words = line.partition(": ")
            allowed.append((path.strip(), words.strip()))
    used = set()
    notes, unknown = [], []
    for name in files:
        if name in SELF:
            continue
        try:
            lines = (root / name).read_text(encoding="utf-8", errors="replace").splitlines()
        except OSError:
            continue
        for number, line in enumerate(lines, 1):
            if not PHRASES.search(line):
                continue
            note = f"{name}:{number}: {line.strip()}"
            notes.append(note)
            match = next((entry for entry in allowed if entry[0] == name and entry[1] in line), None)
            if match is None:
                unknown.append(note)
            else:
                used.add(match)
    print(f"{len(notes)} notes about pieces still to come:")
    for note in notes:
        print("  " + note)
    stale = [f"{path}: {words}" for path, words in allowed if (path, words) not in used]
    if unknown:
        print("\nNotes not in tools/pending-notes.txt: correct each whose piece has come; add one that still holds.")
        for note in unknown:
            print("  " + note)
    if stale:
        print("\nLines of tools/pending-notes.txt that match no note any more (remove them):")
        for entry in stale:
            print("  " + entry)
    return 1 if unknown else 0


if __name__ == "__main__":
    sys.exit(main())
