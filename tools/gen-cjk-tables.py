#!/usr/bin/env python3
"""Generates foundation/encodings/CJKTables.cpp, the decode tables of the Japanese, Chinese
and Korean charsets.

Sources are Python's codecs (built by Python from the Unicode consortium's mapping files):

  JIS X 0208     euc_jp, rows 1 to 8 and 16 to 84
  JIS X 0212     euc_jp with the 8F prefix, rows 2, 6, 7, 9 to 11 and 16 to 77
  GB 2312        gb2312, rows 1 to 9 and 16 to 87
  Big5           big5, leads A1 to C7 and C9 to F9
  KS X 1001      cp949 over its A1-FE by A1-FE square, rows 1 to 12, 16 to 40 and 42 to 93

and the Mac Japanese extension below, which no codec on the machine has. The differences
from the codecs that the converters keep on purpose are listed under DEVIATIONS; the tests
compare the converters with the same codecs and the same list. Run from the top of the tree:

    python3 tools/gen-cjk-tables.py

and commit the output; it is never edited by hand. The tables are plain arrays of 16-bit
values (no initialiser objects), so the file compiles in well under a second.
"""

import os
import sys

NONE = 0xFFFD  # a cell without a character
TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(TOP, "foundation", "encodings", "CJKTables.cpp")

# Mac Japanese rows 85 to 88 of the Shift-JIS form: "first[-last] U+first" runs, paired one
# to one; every other cell is empty.
MAC_JAPANESE_EXTENSION = """
8540-8553 2460; 855E-8571 2474; 857C-857E 2776; 8580-8585 2779; 8592-859A 2488;
859F-85AA 2160; 85B3-85BE 2170; 85DB-85F4 249C; 8640 339C; 8641 339F; 8642 339D;
8643 33A0; 8644 33A4; 8646 33A1; 8647 33A5; 8648 339E; 8649 33A2; 864A 338E; 864C 338F;
864D 33C4; 864E-864F 3396; 8650 2113; 8651 3398; 8652 33B3; 8653 33B2; 8654 33B1;
8655 33B0; 8656 2109; 8657 33D4; 8658 33CB; 8659 3390; 865A-865C 3385; 869B 2116;
869C 33CD; 869D 2121; 869F 2664; 86A0 2667; 86A1-86A2 2661; 86A3 2660; 86A4 2663;
86A5-86A6 2665; 86B3 3020; 86B4 260E; 86B5 3004; 86C7 261E; 86C8-86C9 261C; 86CA 261F;
86CB 21C6; 86CC-86CD 21C4; 86CF 21E8; 86D0-86D1 21E6; 86D2 21E9; 8740 3230;
8741-8746 322A; 8747 3240; 8748 3237; 8749-874A 3242; 874B-874C 3239; 874D 3231;
874E 323E; 874F 3234; 8750 3232; 8751 323B; 8752 3236; 8753 3233; 8754 3235;
8755-8756 323C; 8757 323F; 8758 3238; 8793-8798 32A4; 8799 3296; 879A 329D; 879B 3298;
879C 329E; 879E 3299; 879F 3349; 87A0 3322; 87A1 334D; 87A2 3314; 87A3 3316; 87A4 3305;
87A5 3333; 87A6 334E; 87A7 3303; 87A8 3336; 87A9 3318; 87AA 3315; 87AB 3327; 87AC 3351;
87AD 334A; 87AE 3339; 87AF 3357; 87B0 330D; 87B1 3342; 87B2 3323; 87B3 3326; 87B4 333B;
87B5 332B; 87BD 3300; 87BE 331E; 87BF 332A; 87C0 3331; 87C1 3347; 87E5 337E; 87E6 337D;
87E7 337C; 87E8 337B; 87FA 337F; 8840 222E; 8841 221F; 8842 22BF; 8854 301D; 8855 301F;
8868 3094; 886A-886D 30F7
"""

# Big5's kana, Cyrillic and circled numbers in leads C6 and C7 ("first-last U+first" runs).
BIG5_C6_C7 = """
C6A1 30FE; C6A2-C6A3 309D; C6A4 3005; C6A5-C6F7 3041; C6F8-C6FE 30A1; C740-C77E 30A8;
C7A1-C7B0 30E7; C7B1-C7B2 0414; C7B3 0401; C7B4-C7BA 0416; C7BB-C7CD 0423; C7CE 0451;
C7CF-C7E8 0436; C7E9-C7F2 2460; C7F3-C7FC 2474
"""

DEVIATIONS = {
    # JIS X 0212 row 2 cell 23 is the fullwidth tilde, as JIS X 0208 has no such character.
    "JISX0212": {0x2237: 0xFF5E},
    # GB 2312 row 8: six letters that later standards added and Mac text uses.
    "GB2312": {0x283B: 0x0251, 0x283C: 0x1E3F, 0x283D: 0x0144, 0x283E: 0x0148, 0x283F: 0x01F9,
               0x2840: 0x0261},
    # Big5 cells that duplicate others or whose glyphs differ between vendors: no character.
    "Big5": {0xA15A: NONE, 0xA1C3: NONE, 0xA1C5: NONE, 0xA1FE: NONE, 0xA240: NONE, 0xA2CC: NONE,
             0xA2CE: NONE},
}


def runs(text):
    """Cells of a "code[-code] unit" list, as {code: unit}."""
    cells = {}
    for item in text.replace("\n", " ").split(";"):
        item = item.strip()
        if not item:
            continue
        codes, unit = item.split()
        first, _, last = codes.partition("-")
        first = int(first, 16)
        last = int(last, 16) if last else first
        for i, code in enumerate(range(first, last + 1)):
            if (code & 0xFF) == 0x7F:
                sys.exit(f"run {item!r} crosses 7F")
            cells[code] = int(unit, 16) + i
    return cells


def decode(data, codec):
    try:
        s = bytes(data).decode(codec)
    except UnicodeDecodeError:
        return NONE
    return ord(s) if len(s) == 1 and ord(s) < 0x10000 else NONE


def square(codec, rows, prefix=b""):
    """A 94 x 94 table (row 1 up to the last row of rows) from an EUC codec."""
    last = max(rows)
    table = [NONE] * (last * 94)
    for row in rows:
        for cell in range(1, 95):
            table[(row - 1) * 94 + cell - 1] = decode(prefix + bytes([0xA0 + row, 0xA0 + cell]), codec)
    return table


def apply(table, name, index):
    for code, unit in DEVIATIONS.get(name, {}).items():
        table[index(code)] = unit


def kuten(code):
    return ((code >> 8) - 0x21) * 94 + (code & 0xFF) - 0x21


def big5_index(code):
    lead, trail = code >> 8, code & 0xFF
    return (lead - 0xA1) * 157 + (trail - 0x40 if trail < 0x80 else trail - 0x62)


def build():
    tables = {}

    jis0208 = square("euc_jp", list(range(1, 9)) + list(range(16, 85)))
    assert jis0208[kuten(0x2140)] == 0xFF3C
    tables["JISX0208"] = jis0208

    jis0212 = square("euc_jp", [2, 6, 7, 9, 10, 11] + list(range(16, 78)), b"\x8F")
    apply(jis0212, "JISX0212", kuten)
    tables["JISX0212"] = jis0212

    # Indexed by (lead - 0x85) * 188 + the trail's place among 40-7E, 80-FC.
    mac = [NONE] * (4 * 188)
    for code, unit in runs(MAC_JAPANESE_EXTENSION).items():
        lead, trail = code >> 8, code & 0xFF
        mac[(lead - 0x85) * 188 + trail - (0x40 if trail < 0x80 else 0x41)] = unit
    tables["MacJapaneseExtension"] = mac

    gb = square("gb2312", list(range(1, 10)) + list(range(16, 88)))
    apply(gb, "GB2312", kuten)
    tables["GB2312"] = gb

    big5 = [NONE] * (big5_index(0xF9D5) + 1)
    for lead in list(range(0xA1, 0xC8)) + list(range(0xC9, 0xFA)):
        for trail in list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF)):
            i = big5_index(lead << 8 | trail)
            if i < len(big5) and not (lead == 0xC7 and trail > 0xFC):
                big5[i] = decode(bytes([lead, trail]), "big5")
    for code, unit in runs(BIG5_C6_C7).items():
        big5[big5_index(code)] = unit
    apply(big5, "Big5", big5_index)
    tables["Big5"] = big5

    ks = square("cp949", list(range(1, 13)) + list(range(16, 41)) + list(range(42, 94)))
    for cell in range(82, 95):
        ks[11 * 94 + cell - 1] = NONE  # row 12 ends with cell 81
    assert ks[kuten(0x2454)] == 0x3164 and ks[kuten(0x3021)] == 0xAC00
    tables["KSX1001"] = ks
    return tables


ORDER = ["JISX0208", "JISX0212", "MacJapaneseExtension", "GB2312", "Big5", "KSX1001"]


def emit(tables):
    lines = [
        "// Generated by tools/gen-cjk-tables.py from Python's codecs. Do not edit; change the",
        "// generator and run it again.",
        "// The rows stay as the generator writes them.",
        "// clang-format off",
        "",
        '#include "foundation/encodings/CJKTables.h"',
        "",
    ]
    for name in ORDER:
        table = tables[name]
        lines.append(f"const UniChar k{name}[{len(table)}] = {{")
        for i in range(0, len(table), 12):
            lines.append(",".join(f"0x{u:04X}" for u in table[i:i + 12]) + ",")
        lines.append("};")
        lines.append("")
    return "\n".join(lines)


if __name__ == "__main__":
    tables = build()
    with open(OUT, "w", encoding="utf-8") as f:
        f.write(emit(tables))
    for name in ORDER:
        print(f"{name}: {len(tables[name])} cells, {sum(u != NONE for u in tables[name])} characters")
    print(f"wrote {os.path.relpath(OUT, TOP)}")
