#!/usr/bin/env python3
"""Lists the code's notes about pieces still to come ("not built yet", "once it exists", FIXME),
so that a note which has become untrue is seen the day its piece lands. It reports; it never
fails the run."""
import pathlib
import re
import subprocess
import sys

PATTERN = re.compile(
    r"not built yet|(does|do) not exist yet|once (it|they) exists?|until .{0,40} exists|"
    r"not written yet|FIXME",
    re.IGNORECASE)


def main() -> int:
    root = pathlib.Path(__file__).resolve().parent.parent
    files = subprocess.run(["git", "ls-files", "*.cpp", "*.h", "*.py", "*.cmake", "CMakeLists.txt"],
                           cwd=root, capture_output=True, text=True, check=True).stdout.split()
    notes = []
    for name in files:
        if name == "tools/list-pending-notes.py":
            continue
        try:
            lines = (root / name).read_text(encoding="utf-8", errors="replace").splitlines()
        except OSError:
            continue
        notes += [f"{name}:{number}: {line.strip()}" for number, line in enumerate(lines, 1)
                  if PATTERN.search(line)]
    print(f"{len(notes)} notes about pieces still to come (check each still holds):")
    for note in notes:
        print("  " + note)
    return 0


if __name__ == "__main__":
    sys.exit(main())
